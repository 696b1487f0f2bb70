/*
 * Builds the shared wizard frame in code: a fixed-width step list on the left and, on the right,
 * the page's work panel above a button row. Back and Next forward to the optional OnBack and
 * OnNext callbacks. Cancel, Escape and the title-bar close all end in closeEvent, which reports
 * through OnClose.
 */
#include "ui/wizard/wizard_dlg.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "session/convert_session.h"

namespace pelmora {

TWizardDlg::TWizardDlg(const QString& name, QWidget* parent) : QDialog(parent) {
  setObjectName(name);
  setWindowTitle("Wizard Dlg");
  resize(624, 442);
  setMinimumSize(560, 400);
  setSizeGripEnabled(true);

  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  StepImage = new QListWidget(this);
  StepImage->setObjectName("wimg1");
  StepImage->setFixedWidth(137);
  // Disabled and unfocusable, so the user cannot move the highlighted step; only SetSteps changes
  // it.
  StepImage->setEnabled(false);
  StepImage->setFocusPolicy(Qt::NoFocus);
  StepImage->setFrameShape(QFrame::NoFrame);
  StepImage->setWordWrap(true);
  StepImage->setStyleSheet(
      "QListWidget { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #24507f, stop:1 #10304f);"
      " color: white; padding: 12px 0px 0px 8px; }"
      "QListWidget::item { color: white; padding: 6px 2px; }"
      "QListWidget::item:selected { background: rgba(255, 255, 255, 40); color: white; }");
  QFont stepFont("Tahoma");
  stepFont.setPointSize(11);
  StepImage->setFont(stepFont);
  root->addWidget(StepImage);

  auto* right = new QVBoxLayout();
  right->setContentsMargins(10, 10, 10, 8);
  pnlWork = new QWidget(this);
  pnlWork->setObjectName("pnlWork");
  right->addWidget(pnlWork, 1);
  pnlBottom = new QWidget(this);
  pnlBottom->setObjectName("pnlBottom");
  buttons_ = new QHBoxLayout(pnlBottom);
  buttons_->setContentsMargins(0, 6, 0, 0);
  // The stretch goes in first, so the buttons added after it sit at the right edge in the order
  // Back, Next, Cancel.
  buttons_->addStretch(1);
  right->addWidget(pnlBottom);
  root->addLayout(right, 1);

  btnBack = AddButton("btnBack", "Back");
  btnNext = AddButton("btnNext", "Next");
  btnCancel = AddButton("btnCancel", "Cancel");
  // Next is the only default button, because AddButton turns auto-default off for all three, so
  // Enter advances the page.
  btnNext->setDefault(true);
  connect(btnBack, &QPushButton::clicked, this, [this] {
    if (OnBack) OnBack(this);
  });
  connect(btnNext, &QPushButton::clicked, this, [this] {
    if (OnNext) OnNext(this);
  });
  // Routed through close so Cancel takes the same path as Escape and the title-bar button, ending
  // in OnClose.
  connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
}

QPushButton* TWizardDlg::AddButton(const char* name, const char* caption) {
  auto* button = new QPushButton(caption, pnlBottom);
  button->setObjectName(name);
  button->setAutoDefault(false);
  button->setMinimumWidth(84);
  buttons_->addWidget(button);
  return button;
}

void TWizardDlg::SetSteps(const TWizardSteps& steps, int index) {
  StepImage->clear();
  for (int i = 0; i < static_cast<int>(steps.size()); ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(steps[i].first + "\n" + steps[i].second), StepImage);
    QFont font = StepImage->font();
    font.setBold(i == index);
    // Only the current step keeps the full size: with the 11-point list font and index 1, the
    // second step is 11-point bold and every other step is 10-point regular.
    if (i != index) font.setPointSize(font.pointSize() - 1);
    item->setFont(font);
  }
  StepImage->setCurrentRow(index);
  // An index outside the list still clears and refills the list, but leaves the previous window
  // title in place.
  if (index >= 0 && index < static_cast<int>(steps.size())) setWindowTitle(QString::fromStdString(steps[index].first));
}

void TWizardDlg::HideBack() { btnBack->setVisible(false); }

void TWizardDlg::closeEvent(QCloseEvent* event) {
  // The close is accepted before OnClose runs, so the callback cannot keep the window open.
  event->accept();
  if (OnClose) OnClose(this);
}

}  // namespace pelmora
