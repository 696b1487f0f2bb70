/*
 * Wraps a modal QMessageBox in one helper, Ask. The public functions use it for a plain notice and
 * for two kinds of confirmation.
 */
#include "ui/common/message_box.h"

#include <QApplication>

namespace pelmora {

namespace {

int Ask(QWidget* parent, QMessageBox::Icon icon, const std::string& title, const std::string& text,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
        const char* objectName = "MessageBox") {
  // With no parent given, the application's active window is used, which may itself be null.
  QMessageBox box(icon, QString::fromStdString(title), QString::fromStdString(text), buttons,
                  parent ? parent : QApplication::activeWindow());
  box.setObjectName(objectName);
  box.setDefaultButton(defaultButton);
  // exec blocks until the box closes and answers the button that closed it.
  return box.exec();
}

}  // namespace

void ShowMessage(QWidget* parent, const std::string& text, QMessageBox::Icon icon, const std::string& title,
                 const char* objectName) {
  Ask(parent, icon, title, text, QMessageBox::Ok, QMessageBox::Ok, objectName);
}

bool ConfirmOkCancel(QWidget* parent, const std::string& text, const std::string& title) {
  // Cancel is the default button, and any answer other than Ok counts as a refusal.
  return Ask(parent, QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel,
             QMessageBox::Cancel) == QMessageBox::Ok;
}

bool ConfirmYesNo(QWidget* parent, const std::string& text, const std::string& title) {
  // No is the default button, so only an explicit Yes confirms.
  return Ask(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

}  // namespace pelmora
