#pragma once
// The small modal windows around the SQL window: a statement with its message (TSqlMessageForm),
// a long value or a created script (TTextViewerForm) and the debug log (TLogViewerForm).
#include <QDialog>
#include <string>

#include "platform/class_registry.h"

class QLabel;
class QPlainTextEdit;

namespace pelmora {

// "Sql Message": a message (red for an error) above the statement it is about.
class TSqlMessageForm : public QDialog, public TObject {
  Q_OBJECT
public:
  explicit TSqlMessageForm(QWidget* parent = nullptr);
  void SetSql(const std::string& text);
  void SetMessage(const std::string& text, bool isError);
  QLabel* txtMessage;
  QPlainTextEdit* edtSql;
};

// "Text": a read-only text with both scroll bars.
class TTextViewerForm : public QDialog, public TObject {
  Q_OBJECT
public:
  explicit TTextViewerForm(QWidget* parent = nullptr);
  // Shows the text and the window, modally.
  void ShowText(const std::string& text);
  void SetText(const std::string& text);
  QPlainTextEdit* memLog;
};

// "Log": the debug memory log.
class TLogViewerForm : public QDialog, public TObject {
  Q_OBJECT
public:
  explicit TLogViewerForm(QWidget* parent = nullptr);
  void LoadLog();
  QPlainTextEdit* memLog;
};

// Modal log viewer with the debug log loaded (the main window's "Show Log").
void ShowLogViewer(QWidget* parent = nullptr);

}  // namespace pelmora
