/*
 * Saves a task session through a save dialog whose questions reach the user by a
 * TSessionUserDialogs implementation. TSessionManager builds a short-lived TSessionSaver for each
 * question or save. It hands the saver the window's dialogs or, when none were set, a built-in
 * THeadlessSessionUserDialogs whose empty scripts answer No and cancel. TSessionSaveDlg completes
 * the entered name, checks that the file can be created and saves the session.
 * TConvertSessionSaveLoadAgent copies a wizard's pages into the session before asking and saving.
 */
#include "persist/session_manager.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "log/log.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "session/task_session.h"

namespace fs = std::filesystem;

namespace pelmora {

// ---------------------------------------------------------------------------------------------
// Save dialog.

TSessionSaveDlg::TSessionSaveDlg(TTaskSession& session) : session_(session) {}

std::string TSessionSaveDlg::Description() const {
  return "Save Session (" + ReplaceAll(session_.GetCaption(), "\r\n", "  ") + ")";
}

const std::string& TSessionSaveDlg::FileFilter() const { return session_.FileFilter; }
const std::string& TSessionSaveDlg::DefaultExt() const { return session_.DefaultExt; }
std::string TSessionSaveDlg::InitialFileName() const { return session_.FileName; }

std::string TSessionSaveDlg::CompleteFileName(const std::string& enteredName) const {
  // A bare name lands in the documents folder: "my report" with DefaultExt "x" becomes
  // <Documents>/Pelmora/my_report.x, while a name with a folder keeps its spaces.
  std::string name = Trim(enteredName);
  if (name.empty()) throw EPelmoraError("Please choose/enter Sessoin file.");
  fs::path path(name);
  if (!path.has_parent_path()) {
    fs::path folder = fs::path(DocumentsFolder()) / "Pelmora";
    // create_directories throws on failure, and Accept turns that into ErrorMessage like any other
    // exception.
    fs::create_directories(folder);
    path = folder / ReplaceAll(name, " ", "_");
  }
  // has_extension looks only at the last component, so "a.b" keeps its name and gets no default
  // extension.
  if (!path.has_extension() && !session_.DefaultExt.empty()) path += "." + session_.DefaultExt;
  return path.string();
}

bool TSessionSaveDlg::Accept(const std::string& enteredName, bool makeBatchFile) {
  ErrorMessage.clear();
  try {
    std::string name = CompleteFileName(enteredName);
    std::error_code ec;
    // With the error_code overload a failed check counts as missing, and the probe below then
    // reports the problem.
    if (!fs::exists(name, ec)) {
      // Creating the file first tells a folder the user may not write to before anything is lost.
      std::ofstream probe(name, std::ios::binary);
      if (probe) probe << "\r\n";
      // This is checked after the write, so both a failed open and a failed write give the errno
      // message.
      if (!probe) {
        ErrorMessage = "Can not create Session file \"" + name + "\": " + std::strerror(errno) +
                       ", please select another file.";
        return false;
      }
    }
    // FileName and MakeBatchFile are set only after SaveToFile returns; if it throws, they keep
    // their earlier values.
    session_.SaveToFile(name);
    FileName = name;
    MakeBatchFile = makeBatchFile;
    return true;
  } catch (const std::exception& e) {
    ErrorMessage = e.what();
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// User dialogs.

TSessionUserDialogs::~TSessionUserDialogs() = default;

bool THeadlessSessionUserDialogs::Confirm(const std::string& text) {
  Questions.push_back(text);
  // The question is recorded before this check, so an unanswered one still appears in Questions.
  if (ConfirmAnswers.empty()) return false;
  bool answer = ConfirmAnswers.front();
  ConfirmAnswers.pop_front();
  return answer;
}

bool THeadlessSessionUserDialogs::ExecuteSaveDialog(TSessionSaveDlg& dialog) {
  SaveDescriptions.push_back(dialog.Description());
  // A rejected attempt leaves its message in Messages and the next one is tried; running out
  // counts as a cancel.
  while (!SaveAttempts.empty()) {
    TSaveAttempt attempt = SaveAttempts.front();
    SaveAttempts.pop_front();
    if (attempt.Button == TButton::Cancel) return false;
    if (dialog.Accept(attempt.FileName, attempt.Button == TButton::SaveAndMakeBatchFile)) return true;
    Messages.push_back(dialog.ErrorMessage);
  }
  return false;
}

void THeadlessSessionUserDialogs::ShowBatchFileDialog(TLogonBatchFileCreator*,
                                                      const std::string& sessionFile) {
  BatchFileRequests.push_back(sessionFile);
}

// ---------------------------------------------------------------------------------------------
// Saver and manager.

TSessionSaver::TSessionSaver(TTaskSession* session, TSessionUserDialogs& dialogs)
    : Session(session), dialogs_(dialogs) {
  if (!Session) throw EPelmoraError("TSessionSaver: no session");
}

bool TSessionSaver::AskSaveChanges() {
  // A blank or unmodified session is never asked about, so callers read false as nothing to save.
  if (Session->IsBlank() || !Session->IsModified()) return false;
  return dialogs_.Confirm("Save changed session now?\r\n" + Session->GetCaption());
}

bool TSessionSaver::SaveSession() {
  TSessionSaveDlg dialog(*Session);
  if (dialogs_.ExecuteSaveDialog(dialog)) MakeBatchFile = dialog.MakeBatchFile;
  std::error_code ec;
  // The answer comes from the session's FileName after the dialog, not from what the dialog
  // returned, so a cancelled dialog over an already existing file still gives true.
  return !Session->FileName.empty() && fs::exists(Session->FileName, ec);
}

TSessionUserDialogs& TSessionManager::UserDialogs() { return dialogs_ ? *dialogs_ : declining_; }

bool TSessionManager::AskSaveChanges(TTaskSession* session) {
  TSessionSaver saver(session, UserDialogs());
  return saver.AskSaveChanges();
}

bool TSessionManager::SaveSession(TTaskSession* session) {
  TSessionSaver saver(session, UserDialogs());
  bool exists = saver.SaveSession();
  if (exists && saver.MakeBatchFile)
    UserDialogs().ShowBatchFileDialog(LogonBatchFileCreator, session->FileName);
  return exists;
}

// ---------------------------------------------------------------------------------------------
// Save-and-load agent.

TSessionFormMapper::~TSessionFormMapper() = default;

TConvertSessionSaveLoadAgent::TConvertSessionSaveLoadAgent(TTaskSession* session,
                                                           TSessionFormMapper* formMapper,
                                                           TSessionManager* manager)
    : Session(session), formMapper_(formMapper), manager_(manager) {}

bool TConvertSessionSaveLoadAgent::CloseQuery() {
  bool validating = false;
  try {
    // The pages go into the session first, so IsModified and the question see the user's latest
    // edits.
    formMapper_->FormToSession();
    if (!manager_->AskSaveChanges(Session)) return true;
    validating = true;
    if (!formMapper_->Validate()) return false;
    // The user asked for the save: a cancelled or failed save keeps the window (and the changes)
    // open instead of dropping them.
    return manager_->SaveSession(Session);
  } catch (const std::exception& e) {
    TLog::GetLogger()->Error(std::string("TConvertSessionSaveLoadAgent.CloseQuery, ") + e.what());
    // Errors from copying the form or asking let the window close; errors from validating or
    // saving keep it open.
    return !validating;
  }
}

bool TConvertSessionSaveLoadAgent::Save() {
  // Unlike CloseQuery, Save validates before FormToSession, so an invalid page stops the call
  // before anything is copied.
  if (!formMapper_->Validate()) return false;
  formMapper_->FormToSession();
  return manager_->SaveSession(Session);
}

void TConvertSessionSaveLoadAgent::Load(const std::string& fileName) {
  // The session is loaded before SessionToForm so the pages show the file's values.
  Session->LoadFromFile(fileName);
  formMapper_->SessionToForm();
}

}  // namespace pelmora
