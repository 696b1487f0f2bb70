// Program entry: the single application object runs and the process ends.
#include <malloc.h>

#include <exception>
#include <iostream>

#include "app/app.h"
#include "app/command_line.h"
#include "platform/error.h"
#ifdef PELMORA_WITH_UI
#include "ui/window_class_init.h"
#endif

int main(int argc, char** argv) {
  using namespace pelmora;
  // Blocks of a megabyte and more are mapped and given back when freed. Left to itself, glibc
  // raises that threshold after the first large value is freed and keeps the later ones resident
  // long after their rows are written.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  TApp::SetCommandLine(argc, argv);
  // --help and --version answer before anything starts: no logon, no log.
  if (std::optional<int> code = RunInfoOption(TApp::Params(), std::cout)) return *code;
  try {
    InitializeProgram();
#ifdef PELMORA_WITH_UI
    RegisterUIClasses();
    if (TApp::Params().empty()) InstallStartupErrorReport();
#endif
    return TPelmora::Instance().Run();
  } catch (const ESilentAbort&) {
    // Start-up failed and its message has been shown; nothing ran, so this is no success.
    return TApp::StartupFailedExitCode;
  } catch (const std::exception& e) {
    TApp::ApplicationException(e);
    return TApp::StartupFailedExitCode;
  }
}
