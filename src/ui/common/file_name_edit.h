#pragma once
// A file name box with a browse button. fileNameChanged fires for every change of the name, the
// program's own included.
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace pelmora {

class TFileNameEdit : public QWidget {
  Q_OBJECT
public:
  explicit TFileNameEdit(QWidget* parent = nullptr);

  QString fileName() const;
  void setFileName(const QString& name);
  // Without typing the name is only chosen with the browse button.
  void setAcceptsTyping(bool accepts);
  void setDialogFilter(const QString& filter) { filter_ = filter; }
  QLineEdit* lineEdit() const { return edit_; }
  QToolButton* browseButton() const { return browse_; }

signals:
  void fileNameChanged(const QString& name);

private:
  void Browse();

  QLineEdit* edit_;
  QToolButton* browse_;
  QString filter_;
};

}  // namespace pelmora
