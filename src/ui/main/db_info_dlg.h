#pragma once
// "Database Information": the source and target server information in a read-only memo, with
// Copy (the whole text to the clipboard) and Close.
#include <QDialog>
#include <string>

class QPlainTextEdit;

namespace pelmora {

class TDBInfoDlg : public QDialog {
  Q_OBJECT
public:
  explicit TDBInfoDlg(QWidget* parent = nullptr);
  // "[Source DB]", the source text and an empty line, then the same for the target; a block only
  // when its text is not empty. Lines end in CR LF.
  static std::string InfoText(const std::string& sourceInfo, const std::string& targetInfo);
  QPlainTextEdit* Memo() const { return memo_; }
  void CopyToClipboard();

protected:
  void showEvent(QShowEvent* event) override;

private:
  QPlainTextEdit* memo_;
};

}  // namespace pelmora
