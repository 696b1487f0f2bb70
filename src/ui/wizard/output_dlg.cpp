/*
 * The output page of a convert run: progress rows, a read-only output pane and, once a run ends,
 * the rejected-rows files and the log with buttons to open them. BeginConvert hides the widgets
 * from the last run. EndConvert scans the output text for the rejected-rows marker, shows the
 * paths it finds, and gives Open Rejected Rows and Open Folder a menu with one entry per file when
 * there are two or more. When a button has no menu, OpenChosen opens the first file or its folder.
 */
#include "ui/wizard/output_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <filesystem>

#include "ui/common/desktop_opener.h"
#include "ui/wizard/convert_dlg.h"
#include "ui/wizard/page_controls.h"

namespace pelmora {

// The plain page has no batch progress row.
TOutputDlg::TOutputDlg(QWidget* parent) : TOutputDlg("OutputDlg", false, parent) {}

TOutputDlg::TOutputDlg(const QString& name, bool withBatch, QWidget* parent) : TConvertDlg(name, parent) {
  auto* layout = new QGridLayout(pnlWork);
  layout->setContentsMargins(0, 0, 0, 0);
  int row = 0;
  // Each call adds three layout rows: the notice across both columns, the bar with its percent
  // label, and the message across both. With a batch row, the batch group uses rows 0–2, the
  // convert group 3–5, the "Output" label row 6 and the pane row 7.
  auto addProgress = [&](const char* notify, const char* bar, const char* percent, const char* message) {
    auto* notifyLabel = NewLabel(pnlWork, notify, "");
    notifyLabel->setWordWrap(true);
    layout->addWidget(notifyLabel, row++, 0, 1, 2);
    auto* progress = new QProgressBar(pnlWork);
    progress->setObjectName(bar);
    progress->setTextVisible(false);
    progress->setValue(0);
    auto* percentLabel = NewLabel(pnlWork, percent, "");
    percentLabel->setMinimumWidth(48);
    percentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(progress, row, 0);
    layout->addWidget(percentLabel, row++, 1);
    auto* messageLabel = NewLabel(pnlWork, message, "");
    messageLabel->setWordWrap(true);
    messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(messageLabel, row++, 0, 1, 2);
  };
  // The batch group comes only with withBatch, which is what TOutputAllDlg passes.
  if (withBatch) addProgress("lblBatchNotify", "pbBatch", "lblBatchPercent", "lblBatchMessage");
  addProgress("lblNotify", "pbConvert", "lblPercent", "lblMessage");
  layout->addWidget(NewLabel(pnlWork, "lbl1", "Output"), row++, 0, 1, 2);
  auto* output = new QPlainTextEdit(pnlWork);
  output->setObjectName("memOutput");
  output->setReadOnly(true);
  // Long lines (a rejected-rows file deep in folders, a server's message) wrap instead of going
  // past the pane's edge; a path without spaces breaks anywhere.
  output->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  output->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->addWidget(output, row, 0, 1, 2);
  // The output pane's row takes all the extra height.
  layout->setRowStretch(row++, 1);
  layout->setColumnStretch(0, 1);

  // After a run: where its rejected rows and its log are, and buttons to open them.
  lblRunFiles = NewLabel(pnlWork, "lblRunFiles", "");
  lblRunFiles->setWordWrap(true);
  lblRunFiles->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Hidden until EndConvert finds a rejected-rows file.
  lblRunFiles->hide();
  layout->addWidget(lblRunFiles, row++, 0, 1, 2);
  auto* buttons = new QHBoxLayout();
  auto addButton = [&](const char* name, const char* text, const char* tip) {
    auto* button = new QPushButton(text, pnlWork);
    button->setObjectName(name);
    button->setToolTip(tip);
    // Every button starts hidden; EndConvert decides which ones to show.
    button->hide();
    buttons->addWidget(button);
    return button;
  };
  btnOpenRejected = addButton("btnOpenRejected", "Open Rejected Rows",
                              "Open the file of the rows the target refused (the log says why each was refused)");
  btnOpenFolder = addButton("btnOpenFolder", "Open Folder", "Open the folder of the rejected-rows file");
  btnOpenLog = addButton("btnOpenLog", "Open Log", "Open the run's log: each refused row with the reason");
  buttons->addStretch(1);
  layout->addLayout(buttons, row, 0, 1, 2);
  connect(btnOpenRejected, &QPushButton::clicked, this, [this] { OpenChosen(btnOpenRejected, false); });
  connect(btnOpenFolder, &QPushButton::clicked, this, [this] { OpenChosen(btnOpenFolder, true); });
  // Open Log always opens LogFile directly and never has a menu.
  connect(btnOpenLog, &QPushButton::clicked, this, [this] { OpenWithDesktop(this, LogFile); });
}

void TOutputDlg::BeginConvert() {
  // The last run's files and buttons are hidden before the base class starts the new run.
  for (QWidget* w : std::initializer_list<QWidget*>{lblRunFiles, btnOpenRejected, btnOpenFolder, btnOpenLog}) w->hide();
  TConvertDlg::BeginConvert();
}

std::vector<std::string> TOutputDlg::RejectedRowsFiles() const {
  // The run names each item's file in its output as "Please see the Bad File: <path>.".
  static const QString marker = "Please see the Bad File: ";
  std::vector<std::string> files;
  const auto* output = findChild<QPlainTextEdit*>("memOutput");
  // The marker may appear anywhere in a line; the path is the rest of the line with one trailing
  // period dropped. For example, "Please see the Bad File: out/orders.bad." gives
  // "out/orders.bad".
  for (const QString& line : output->toPlainText().split('\n')) {
    const qsizetype at = line.indexOf(marker);
    if (at < 0) continue;
    QString path = line.mid(at + marker.size());
    if (path.endsWith('.')) path.chop(1);
    const std::string file = path.toStdString();
    // A path named more than once is kept once, in the order it was first seen.
    if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
  }
  return files;
}

void TOutputDlg::EndConvert() {
  TConvertDlg::EndConvert();
  const std::vector<std::string> files = RejectedRowsFiles();
  // The log counts only when it has a name and exists on disk.
  const bool hasLog = !LogFile.empty() && std::filesystem::exists(LogFile);
  QString text;
  for (const std::string& file : files) text += "Rejected rows: " + QString::fromStdString(file) + "\n";
  // The log line is added only when there are rejected files, and the label is shown only then as
  // well; Open Log can still appear on its own.
  if (!files.empty() && hasLog) text += "Why each row was refused: the log " + QString::fromStdString(LogFile);
  lblRunFiles->setText(text.trimmed());
  lblRunFiles->setVisible(!files.empty());
  btnOpenRejected->setVisible(!files.empty());
  btnOpenFolder->setVisible(!files.empty());
  btnOpenLog->setVisible(hasLog);
  // Several items with rejected rows: the buttons offer each file.
  for (QPushButton* button : {btnOpenRejected, btnOpenFolder}) {
    // Each run's menu is deleted before a new one is built, so menus never pile up. With fewer
    // than two files the button keeps no menu, and a click goes to OpenChosen.
    delete button->menu();
    button->setMenu(nullptr);
    if (files.size() < 2) continue;
    auto* menu = new QMenu(button);
    const bool folder = button == btnOpenFolder;
    for (const std::string& file : files) {
      // Folder entries use each file's parent folder, so two files in one folder give two entries
      // with the same path.
      const std::string path = folder ? std::filesystem::path(file).parent_path().string() : file;
      menu->addAction(QString::fromStdString(path), this, [this, path] { OpenWithDesktop(this, path); });
    }
    button->setMenu(menu);
  }
}

void TOutputDlg::OpenChosen(QPushButton* button, bool folder) {
  // With a menu, the file is picked from its entries, so the click itself opens nothing.
  if (button->menu()) return;  // the menu's entries open
  // The output is read again here rather than kept from EndConvert.
  const std::vector<std::string> files = RejectedRowsFiles();
  if (files.empty()) return;
  OpenWithDesktop(this, folder ? std::filesystem::path(files.front()).parent_path().string() : files.front());
}

// The all-items page adds the batch progress group above the convert group.
TOutputAllDlg::TOutputAllDlg(QWidget* parent) : TOutputDlg("OutputAllDlg", true, parent) {}

}  // namespace pelmora
