#pragma once
// Modal message boxes of the window mode. Each is a real QMessageBox shown with exec(), a
// top-level window with the object name "MessageBox": whoever drives the window (a user, a test
// from a timer) answers it by pressing one of its buttons.
#include <QMessageBox>
#include <exception>
#include <string>

namespace pelmora {

// Shows text with an OK button.
void ShowMessage(QWidget* parent, const std::string& text, QMessageBox::Icon icon = QMessageBox::Information,
                 const std::string& title = "Pelmora");
// Asks with OK and Cancel (Cancel the default); true when OK was pressed.
bool ConfirmOkCancel(QWidget* parent, const std::string& text, const std::string& title = "Confirm");
// Asks with Yes and No (No the default); true when Yes was pressed.
bool ConfirmYesNo(QWidget* parent, const std::string& text, const std::string& title = "Confirm");

// Hands an exception caught in a slot to the application's exception event (logged and shown);
// exceptions must not travel through Qt's signal delivery.
void ReportException(const std::exception& e);

// Runs fn, reporting any exception it raises. For slots and event handlers.
template <class Fn>
void Guarded(Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    ReportException(e);
  }
}

}  // namespace pelmora
