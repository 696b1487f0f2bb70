#include "ui/main/qt_gui_application.h"

#include <QApplication>
#include <QEventLoop>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/app.h"
#include "db/object_factory.h"
#include "log/error_report.h"
#include "platform/error.h"
#include "platform/global_store.h"
#include "ui/common/help_window.h"
#include "ui/common/message_box.h"
#include "ui/logon/logon_form_class_init.h"
#include "ui/main/main_form.h"

namespace pelmora {

namespace {

// Exceptions must not cross Qt's event loop: every event is delivered inside a guard that hands
// the exception to the application's exception event, and the loop goes on.
class TPelmoraQApplication : public QApplication {
public:
  TPelmoraQApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const ESilentAbort&) {
      return false;  // ends the operation quietly
    } catch (const std::exception& e) {
      TApp::ApplicationException(e);
    } catch (...) {
      TApp::ApplicationException(EPelmoraError("Unknown exception"));
    }
    return false;
  }
};

// The error-report dialog: a modal message with the text (the report form itself is periphery).
void ShowErrorMessageBox(const std::string& message) {
  ShowMessage(nullptr, message, QMessageBox::Critical, "Error Message", "ErrorMessage");
}

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return false;
}

}  // namespace

void InstallStartupErrorReport() {
  SetErrorReportHandler([](const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    if (!QApplication::instance()) {
      if (!HasDisplay()) return;
      // Lives until the process ends: the program is about to stop anyway.
      static std::unique_ptr<QApplication> app;
      app = std::make_unique<TPelmoraQApplication>(TApp::Argc(), TApp::Argv());
    }
    ShowErrorMessageBox(message);
  });
}

void TQtGUIApplication::Run(TApp&) {
  // A test (or a host) may already have made the application object; use it then.
  std::unique_ptr<QApplication> own;
  if (!QApplication::instance()) own = std::make_unique<TPelmoraQApplication>(TApp::Argc(), TApp::Argv());
  QApplication::setApplicationName("Pelmora");
  QApplication::setApplicationDisplayName("Pelmora");

  TErrorReportHandler previous = SetErrorReportHandler(ShowErrorMessageBox);
  struct RestoreHandler {
    TErrorReportHandler& previous;
    ~RestoreHandler() { SetErrorReportHandler(std::move(previous)); }
  } restore{previous};

  InstallLogonDialogs();
  struct Cleanup {
    ~Cleanup() {
      RemoveLogonDialogs();
      CloseHelp();
      // The logon forms are windows: they go while the window library is still up.
      for (TDBObjectFactory* f : {GlobalStore().SourceObjectFactory, GlobalStore().TargetObjectFactory})
        if (f) f->GetLogon()->FreeLogonForm();
    }
  } cleanup;

  TMainForm form;
  QEventLoop loop;
  QObject::connect(&form, &TMainForm::closed, &loop, &QEventLoop::quit);
  form.show();
  loop.exec();
}

}  // namespace pelmora
