/*
 * Builds a line edit with a browse tool button beside it. The edit's text is the file name, and
 * its textChanged is relayed as fileNameChanged, so names set by code or by the dialog also
 * signal.
 */
#include "ui/common/file_name_edit.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace pelmora {

TFileNameEdit::TFileNameEdit(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  edit_ = new QLineEdit(this);
  browse_ = new QToolButton(this);
  browse_->setText("...");
  browse_->setToolTip("Browse");
  layout->addWidget(edit_, 1);
  layout->addWidget(browse_);
  // Focus given to the widget goes to the line edit.
  setFocusProxy(edit_);
  connect(edit_, &QLineEdit::textChanged, this, &TFileNameEdit::fileNameChanged);
  connect(browse_, &QToolButton::clicked, this, &TFileNameEdit::Browse);
}

QString TFileNameEdit::fileName() const { return edit_->text(); }
void TFileNameEdit::setFileName(const QString& name) { edit_->setText(name); }
void TFileNameEdit::setAcceptsTyping(bool accepts) { edit_->setReadOnly(!accepts); }

void TFileNameEdit::Browse() {
  // A save dialog without overwrite confirmation lets an existing or new file be picked. A
  // cancelled dialog returns an empty name, which leaves the current name unchanged.
  QString chosen = QFileDialog::getSaveFileName(this, "Select File", fileName(), filter_, nullptr,
                                                QFileDialog::DontConfirmOverwrite);
  if (!chosen.isEmpty()) setFileName(chosen);
}

}  // namespace pelmora
