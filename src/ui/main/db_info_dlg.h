#pragma once
// "Database Information": the source and target server information in a read-only memo, with
// Copy (the whole text to the clipboard) and Close.
#include <QDialog>
#include <string>

class QPlainTextEdit;

namespace pelmora {

class TDBObjectFactory;

class TDBInfoDlg : public QDialog {
  Q_OBJECT
public:
  // The information of the two kind factories (not owned), read each time the dialog shows.
  TDBInfoDlg(const TDBObjectFactory* source, const TDBObjectFactory* target, QWidget* parent = nullptr);
  // "[Source DB]", the source text and an empty line, then the same for the target; a block only
  // when its text is not empty. Lines end in CR LF.
  static std::string InfoText(const std::string& sourceInfo, const std::string& targetInfo);
  QPlainTextEdit* Memo() const { return memo_; }
  void CopyToClipboard();

protected:
  void showEvent(QShowEvent* event) override;

private:
  const TDBObjectFactory* source_;
  const TDBObjectFactory* target_;
  QPlainTextEdit* memo_;
};

}  // namespace pelmora
