#pragma once
// What the wizard tests share: stand-ins for the source, target, column-map, preview and table-map
// areas (their real pages are built elsewhere; the stand-ins record what the wizard asks of them),
// the session object factory published in the global store, and a closer for message boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "log/error_report.h"
#include "persist/session_object_factory.h"
#include "platform/global_store.h"
#include "ui/wizard/data_convert_controller.h"

namespace pelmora::test {

// Calls recorded by the stand-ins, as "Role.Operation[:detail]".
std::vector<std::string>& StandInCalls();
// What each stand-in controller's CheckOptions answers, by role ("SourceSet", "DestSet",
// "FieldMap", "ItemMap"); true when not set.
std::map<std::string, bool>& StandInValid();
// Registers the stand-ins under the names the session object factory creates.
void RegisterStandIns();

// The product's session object factory in the global store, and the wizard classes registered.
class TWizardFactoryScope {
public:
  TWizardFactoryScope();
  ~TWizardFactoryScope();
  std::unique_ptr<TDBToDBSessionObjectFactory> factory;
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
