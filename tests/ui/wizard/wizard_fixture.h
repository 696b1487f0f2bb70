#pragma once
// What the wizard tests share: the session object factory published in the global store with the
// real pages registered, stand-ins for the page areas that record what the view configuration asks
// of them (for the test of its wiring), and a closer for message boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "log/error_report.h"
#include "persist/session_object_factory.h"
#include "platform/global_store.h"
#include "ui/wizard/convert_wizard.h"
#include "ui/wizard/data_convert_controller.h"
#include "ui/wizard/wizard_dlg.h"

namespace pelmora::test {

// Calls recorded by the stand-ins, as "Role.Operation[:detail]".
std::vector<std::string>& StandInCalls();
// What each stand-in controller's CheckOptions answers, by role ("SourceSet", "DestSet",
// "FieldMap", "ItemMap"); true when not set.
std::map<std::string, bool>& StandInValid();
// Registers the stand-ins under the names the session object factory creates.
void RegisterStandIns();

// The product's session object factory in the global store, and the wizard classes registered;
// with standIns, the page areas are the recording stand-ins while the scope lives.
class TWizardFactoryScope {
public:
  explicit TWizardFactoryScope(bool standIns = false);
  ~TWizardFactoryScope();
  std::unique_ptr<TDBToDBSessionObjectFactory> factory;

private:
  bool standIns_;
};

// Presses a button of every message box that shows up while it lives, keeping the texts. The
// button is the one given (when the box has it), else the box's default or first button.
class TMessageBoxCloser {
public:
  explicit TMessageBoxCloser(QMessageBox::StandardButton answer = QMessageBox::NoButton);
  std::vector<std::string> Texts;

private:
  QTimer timer_;
  QMessageBox::StandardButton answer_;
};

// Errors that reach the application's error handling, kept instead of shown.
class TErrorReports {
public:
  TErrorReports();
  ~TErrorReports();
  std::vector<std::string> Messages;

private:
  TErrorReportHandler previous_;
};

// The one page of the wizard that is shown (a failure when two are), or nullptr.
TWizardDlg* VisiblePage(TConvertWizard& wizard);
// Runs actions once the wizard's pages are up (start shows them), then makes sure the wizard ends.
void Drive(TConvertWizard& wizard, const std::function<void()>& start, const std::function<void()>& actions);

QStringList Items(QComboBox* box);
// Picks an item with the arrow keys, as a user does with the keyboard.
void Choose(QComboBox* box, const QString& text);

// Runs events until the condition holds or the time is up; answers the condition.
template <class Fn>
bool WaitFor(Fn condition, int milliseconds = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > milliseconds) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace pelmora::test
