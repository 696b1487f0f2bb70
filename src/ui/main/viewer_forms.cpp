/*
 * Three small modal viewers: an SQL message box, a plain text viewer and a log viewer. They share
 * two helpers. CloseButton adds a Close button that rejects the dialog. ReadOnlyMemo gives a
 * read-only fixed-pitch text pane named "memLog". Each form fills its widgets through a setter
 * before being shown with exec.
 */
#include "ui/main/viewer_forms.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "log/debug_helper.h"
#include "ui/main/sql_highlighter.h"

namespace pelmora {

namespace {

// The button has the reject role, so both Close and the Escape key end exec() through reject.
QDialogButtonBox* CloseButton(QDialog* dialog) {
  auto* box = new QDialogButtonBox(dialog);
  QPushButton* close = box->addButton("Close", QDialogButtonBox::RejectRole);
  close->setObjectName("btnClose");
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return box;
}

QPlainTextEdit* ReadOnlyMemo(QWidget* parent, bool wrap) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName("memLog");
  memo->setReadOnly(true);
  // Only the log viewer wraps. The text viewer keeps long lines and adds a horizontal scroll bar
  // instead.
  memo->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  return memo;
}

}  // namespace

TSqlMessageForm::TSqlMessageForm(QWidget* parent) : QDialog(parent) {
  setObjectName("SqlMessageForm");
  setWindowTitle("Sql Message");
  auto* layout = new QVBoxLayout(this);
  txtMessage = new QLabel(this);
  txtMessage->setObjectName("txtMessage");
  // The message area has a fixed height above the SQL, and the editor takes the remaining space.
  txtMessage->setFixedHeight(89);
  txtMessage->setWordWrap(true);
  txtMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The message text can be selected with the mouse, for copying an error.
  txtMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
  edtSql = NewSqlEditor(this, "edtSql");
  // The SQL is shown highlighted but read-only.
  edtSql->setReadOnly(true);
  layout->addWidget(txtMessage);
  layout->addWidget(edtSql, 1);
  layout->addWidget(CloseButton(this));
  resize(600, 420);
}

void TSqlMessageForm::SetSql(const std::string& text) { edtSql->setPlainText(QString::fromStdString(text)); }

void TSqlMessageForm::SetMessage(const std::string& text, bool isError) {
  txtMessage->setText(QString::fromStdString(text));
  QPalette p = txtMessage->palette();
  // The colour is set on every call, so a later non-error message turns the text back to black.
  p.setColor(QPalette::WindowText, isError ? Qt::red : Qt::black);
  txtMessage->setPalette(p);
}

TTextViewerForm::TTextViewerForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TextViewerForm");
  setWindowTitle("Text");
  auto* layout = new QVBoxLayout(this);
  memLog = ReadOnlyMemo(this, false);
  memLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(memLog);
  layout->addWidget(CloseButton(this));
  resize(640, 440);
}

void TTextViewerForm::SetText(const std::string& text) { memLog->setPlainText(QString::fromStdString(text)); }

// Blocks until the user closes the window.
void TTextViewerForm::ShowText(const std::string& text) {
  SetText(text);
  exec();
}

TLogViewerForm::TLogViewerForm(QWidget* parent) : QDialog(parent) {
  setObjectName("LogViewerForm");
  setWindowTitle("Log");
  auto* layout = new QVBoxLayout(this);
  memLog = ReadOnlyMemo(this, true);
  layout->addWidget(memLog);
  layout->addWidget(CloseButton(this));
  resize(720, 480);
}

// The log is read once, when this is called. The window does not follow later log lines.
void TLogViewerForm::LoadLog() { memLog->setPlainText(QString::fromStdString(TDebugHelper::GetLogText())); }

// The form lives on the stack and is destroyed when the modal window closes.
void ShowLogViewer(QWidget* parent) {
  TLogViewerForm form(parent);
  form.LoadLog();
  form.exec();
}

}  // namespace pelmora
