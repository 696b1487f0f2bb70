/*
 * Shows the source and target database information in a read-only memo. On each show the text is
 * rebuilt from the two factories through InfoText, and Copy puts the memo text on the clipboard.
 * The text has CR LF line ends outside the memo and plain newlines inside it.
 */
#include "ui/main/db_info_dlg.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/app.h"

namespace pelmora {

TDBInfoDlg::TDBInfoDlg(const TDBObjectFactory* source, const TDBObjectFactory* target, QWidget* parent)
    : QDialog(parent), source_(source), target_(target) {
  setObjectName("DBInfoDlg");
  setWindowTitle("Database Information");
  auto* tabs = new QTabWidget(this);
  memo_ = new QPlainTextEdit;
  memo_->setObjectName("memInfo");
  memo_->setReadOnly(true);
  tabs->addTab(memo_, " Info");
  auto* copy = new QPushButton("Copy", this);
  copy->setObjectName("btnCopy");
  auto* close = new QPushButton("Close", this);
  close->setObjectName("btnClose");
  close->setDefault(true);
  connect(copy, &QPushButton::clicked, this, &TDBInfoDlg::CopyToClipboard);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(copy);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs);
  layout->addLayout(buttons);
  resize(480, 320);
}

std::string TDBInfoDlg::InfoText(const std::string& sourceInfo, const std::string& targetInfo) {
  std::string text;
  // With source "v1" and an empty target the text is "[Source DB]\r\nv1\r\n\r\n". An empty block
  // is left out, so two empty inputs give an empty string.
  if (!sourceInfo.empty()) text += "[Source DB]\r\n" + sourceInfo + "\r\n\r\n";
  if (!targetInfo.empty()) text += "[Target DB]\r\n" + targetInfo + "\r\n\r\n";
  return text;
}

void TDBInfoDlg::showEvent(QShowEvent* event) {
  const std::string text = InfoText(TDBConvertApp::DBInfoOf(source_), TDBConvertApp::DBInfoOf(target_));
  // The memo shows lines; the clipboard gets them with CR LF, as the text was built.
  memo_->setPlainText(QString::fromStdString(text).replace("\r\n", "\n"));
  QDialog::showEvent(event);
}

void TDBInfoDlg::CopyToClipboard() {
  // Turns the memo's newlines back into CR LF, matching the text InfoText built.
  QGuiApplication::clipboard()->setText(memo_->toPlainText().replace("\n", "\r\n"));
}

}  // namespace pelmora
