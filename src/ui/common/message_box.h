#pragma once
// Modal message boxes of the window mode, every one made here. Each is a real QMessageBox shown
// with exec(), a top-level window with the object name "MessageBox" (unless told otherwise):
// whoever drives the window (a user, a test from a timer) answers it by pressing one of its buttons.
#include <QMessageBox>
#include <string>

namespace pelmora {

// Shows text with an OK button, over the parent or else the active window.
void ShowMessage(QWidget* parent, const std::string& text, QMessageBox::Icon icon = QMessageBox::Information,
                 const std::string& title = "Pelmora", const char* objectName = "MessageBox");
// Asks with OK and Cancel (Cancel the default); true when OK was pressed.
bool ConfirmOkCancel(QWidget* parent, const std::string& text, const std::string& title = "Confirm");
// Asks with Yes and No (No the default); true when Yes was pressed.
bool ConfirmYesNo(QWidget* parent, const std::string& text, const std::string& title = "Confirm");

}  // namespace pelmora
