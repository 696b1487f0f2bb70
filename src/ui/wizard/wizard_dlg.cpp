#include "ui/wizard/wizard_dlg.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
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
  buttons_->addStretch(1);
  right->addWidget(pnlBottom);
  root->addLayout(right, 1);

  btnBack = AddButton("btnBack", "Back");
  btnNext = AddButton("btnNext", "Next");
  btnCancel = AddButton("btnCancel", "Cancel");
  btnNext->setDefault(true);
  connect(btnBack, &QPushButton::clicked, this, [this] {
    if (OnBack) OnBack(this);
  });
  connect(btnNext, &QPushButton::clicked, this, [this] {
    if (OnNext) OnNext(this);
  });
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
    if (i != index) font.setPointSize(font.pointSize() - 1);
    item->setFont(font);
  }
  StepImage->setCurrentRow(index);
  if (index >= 0 && index < static_cast<int>(steps.size())) setWindowTitle(QString::fromStdString(steps[index].first));
}

void TWizardDlg::HideBack() { btnBack->setVisible(false); }

void TWizardDlg::closeEvent(QCloseEvent* event) {
  event->accept();
  if (OnClose) OnClose(this);
}

void TSummaryDlg::ShowSummary(TConvertSession& session) {
  if (auto* memo = findChild<QPlainTextEdit*>("memSummary"))
    memo->setPlainText(QString::fromStdString(session.GetDescription()));
}

TConvertDlg::TConvertDlg(const QString& name, QWidget* parent) : TWizardDlg(name, parent) {
  delete btnNext;
  delete btnCancel;
  btnNext = nullptr;
  btnCancel = nullptr;
  btnStop = AddButton("btnStop", "Stop");
  btnClose = AddButton("btnClose", "Close");
  btnSaveConfig = AddButton("btnSaveConfig", "Save Session");
  btnView = AddButton("btnView", "View");
  btnStop->setEnabled(false);
  btnView->setEnabled(false);
  btnClose->setToolTip("Close wizard and see import results");
  btnClose->setDefault(true);
  connect(btnStop, &QPushButton::clicked, this, &TConvertDlg::StopClick);
  connect(btnClose, &QPushButton::clicked, this, &TConvertDlg::CloseClick);
  connect(btnSaveConfig, &QPushButton::clicked, this, [this] {
    if (OnSaveSession) OnSaveSession(this);
  });
  connect(btnView, &QPushButton::clicked, this, [this] {
    if (OnView) OnView(this);
  });
}

void TConvertDlg::BeginConvert() {
  converting_ = true;
  for (QPushButton* b : {btnBack, btnClose, btnSaveConfig, btnView}) b->setEnabled(false);
  btnStop->setEnabled(true);
  btnStop->setFocus();
}

void TConvertDlg::EndConvert() {
  converting_ = false;
  for (QPushButton* b : {btnBack, btnClose, btnSaveConfig, btnView}) b->setEnabled(true);
  btnStop->setEnabled(false);
  btnClose->setFocus();
}

void TConvertDlg::StopClick() {
  if (OnStop) OnStop(this);
  if (auto* memo = findChild<QPlainTextEdit*>("memOutput")) memo->appendPlainText("Stopped");
  btnClose->setEnabled(true);
}

void TConvertDlg::CloseClick() {
  if (converting_) return;  // a Close pressed after Stop waits for the loop to end
  if (OnCanClose && !OnCanClose(this)) return;
  closeApproved_ = true;
  close();
  closeApproved_ = false;
}

void TConvertDlg::reject() {
  if (btnClose->isEnabled()) CloseClick();
}

void TConvertDlg::closeEvent(QCloseEvent* event) {
  // A run on the call stack must end before its page goes; the window's own close button asks
  // like Close does, while closing a hidden page (the wizard closing all) asks nothing.
  if (converting_ || (!closeApproved_ && isVisible() && OnCanClose && !OnCanClose(this))) {
    event->ignore();
    return;
  }
  TWizardDlg::closeEvent(event);
}

QTableWidget* NewGrid(QWidget* parent, const char* name, const std::vector<TGridColumn>& columns) {
  auto* grid = new QTableWidget(0, static_cast<int>(columns.size()), parent);
  grid->setObjectName(name);
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    auto* header = new QTableWidgetItem(columns[i].Header);
    header->setData(Qt::UserRole, QString(columns[i].Name));
    header->setData(Qt::UserRole + 1, QString(columns[i].Kind));
    grid->setHorizontalHeaderItem(i, header);
  }
  grid->verticalHeader()->setDefaultSectionSize(22);
  grid->verticalHeader()->setVisible(false);
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->horizontalHeader()->setMinimumSectionSize(48);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setAlternatingRowColors(true);
  return grid;
}

QTableWidget* NewDataGrid(QWidget* parent, const char* name) {
  auto* grid = new QTableWidget(parent);
  grid->setObjectName(name);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->setDefaultSectionSize(22);
  grid->setAlternatingRowColors(true);
  return grid;
}

int GridColumn(QTableWidget* grid, const QString& columnName) {
  for (int i = 0; i < grid->columnCount(); ++i)
    if (const QTableWidgetItem* h = grid->horizontalHeaderItem(i); h && h->data(Qt::UserRole).toString() == columnName)
      return i;
  return -1;
}

}  // namespace pelmora
