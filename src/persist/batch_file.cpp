#include "persist/batch_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "db/logon_option.h"
#include "platform/error.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace pelmora {

namespace {

std::string AbsolutePath(const std::string& fileName) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(fileName, ec);
  return ec ? fileName : p.lexically_normal().string();
}

// A script that cannot be run is no batch file: give it the run bit wherever it can be read.
void SetRunBits(const std::string& fileName) {
  struct stat st {};
  if (stat(fileName.c_str(), &st) != 0 ||
      chmod(fileName.c_str(), st.st_mode | ((st.st_mode & 0444) >> 2)) != 0)
    throw EPelmoraError("Cannot make " + fileName + " executable: " + std::strerror(errno));
}

}  // namespace

// ---- TBatchOptions ---------------------------------------------------------------------------

bool TBatchOptions::Validate() {
  ErrorMessage.clear();
  if (SessionFile.empty())
    ErrorMessage = "Please enter sessoin file name.";
  else if (LogFile.empty())
    ErrorMessage = "Please enter log file name.";
  else if (BatchFile.empty())
    ErrorMessage = "Please enter batch file name.";
  return ErrorMessage.empty();
}

std::string TBatchOptions::GetExeName() const { return ExeName.empty() ? ExecutablePath() : ExeName; }

std::string TBatchOptions::GetBatchText() const {
  auto quoted = [](const std::string& v) { return "\"" + ShellDoubleQuoteEscape(v) + "\""; };
  // exec hands the program's exit code to whoever runs the script (cron, another script).
  return "#!/bin/sh\nexec " + quoted(GetExeName()) + "  " + Kind + "=" + quoted(AbsolutePath(SessionFile)) +
         " logfile=" + quoted(AbsolutePath(LogFile)) + "\n";
}

void TBatchOptions::CreateFiles() {
  WriteFileAtomically(BatchFile, GetBatchText());
  SetRunBits(BatchFile);
}

// ---- TLogonBatchOptions ----------------------------------------------------------------------

bool TLogonBatchOptions::Validate() {
  ErrorMessage.clear();
  for (TDBLogonOption* option : {SourceLogonOption, TargetLogonOption}) {
    if (option && !option->Validate()) {
      ErrorMessage = option->ErrorMessage;
      return false;
    }
  }
  return TBatchOptions::Validate();
}

void TLogonBatchOptions::CreateFiles() {
  if (SourceLogonOption) SourceLogonOption->SaveToIni(SessionFile, "SourceDB");
  if (TargetLogonOption) TargetLogonOption->SaveToIni(SessionFile, "TargetDB");
  TBatchOptions::CreateFiles();
}

// ---- TLogonBatchFileMaker --------------------------------------------------------------------

void TLogonBatchFileMaker::SetLogonOptions(TDBLogonOption* source, TDBLogonOption* target) {
  Options.SourceLogonOption = source;
  Options.TargetLogonOption = target;
}

void TLogonBatchFileMaker::SetSessionFile(const std::string& fileName) {
  SessionFile = fileName;
  LogFile = ProposeFileName(fileName, ".log");
  BatchFile = ProposeFileName(fileName, "." + std::string(BatchFileDefaultExt));
}

std::string TLogonBatchFileMaker::ProposeFileName(const std::string& sessionFile, const std::string& ext) {
  // Only the file name's own extension is replaced: the same letters in a folder name (a folder
  // "x.uld/") must not move the proposal into another folder.
  size_t nameStart = sessionFile.find_last_of('/');
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  size_t dot = sessionFile.find_last_of('.');
  std::string proposal = dot != std::string::npos && dot > nameStart ? sessionFile.substr(0, dot) + ext
                                                                       : sessionFile + ext;
  // A session file that already ends in ext would otherwise be proposed as its own log or script.
  if (proposal == sessionFile) proposal += ext;
  return proposal;
}

std::string TLogonBatchFileMaker::SourceTitle() const {
  return Options.SourceLogonOption ? Options.SourceLogonOption->GetTitle() + " (Source DB)" : "";
}

std::string TLogonBatchFileMaker::TargetTitle() const {
  return Options.TargetLogonOption ? Options.TargetLogonOption->GetTitle() + " (Target DB)" : "";
}

std::string TLogonBatchFileMaker::SourceCmdLineText() const {
  return Options.SourceLogonOption ? HidePassword(Options.SourceLogonOption->GetCmdLineText()) : "";
}

std::string TLogonBatchFileMaker::TargetCmdLineText() const {
  return Options.TargetLogonOption ? HidePassword(Options.TargetLogonOption->GetCmdLineText()) : "";
}

std::string TLogonBatchFileMaker::HidePassword(const std::string& cmdLineText) {
  const std::string marker = "password=\"";
  size_t pos = PosText(marker, cmdLineText);
  if (pos == std::string::npos) return cmdLineText;
  size_t start = pos + marker.size();
  // The value is escaped for the shell: a quote inside the password is written \" and does not end
  // the value (stopping there would show the rest of the password).
  size_t end = start;
  while (end < cmdLineText.size() && cmdLineText[end] != '"') end += cmdLineText[end] == '\\' ? 2 : 1;
  end = std::min(end, cmdLineText.size());
  return cmdLineText.substr(0, start) + "******" + cmdLineText.substr(end);
}

bool TLogonBatchFileMaker::CreateBatchFile() {
  Message.clear();
  Options.SessionFile = SessionFile;
  Options.LogFile = LogFile;
  Options.BatchFile = BatchFile;
  if (!Options.Validate()) return false;
  Options.CreateFiles();
  Message = "File " + BatchFile + " Created.";
  return true;
}

// ---- creators --------------------------------------------------------------------------------

std::unique_ptr<TLogonBatchFileCreateDlgIntf> TBatchFileCreator::NewDialog() {
  return TRttiUtil::CreateAs<TLogonBatchFileCreateDlgIntf>(LogonBatchFileCreateDlgClassName,
                                                           "TLogonBatchFileCreateDlg", "TComponent");
}

bool TBatchFileCreator::ShowDialog() { return NewDialog()->ShowModal(); }

bool TBatchFileCreator::ShowDialogFor(const std::string& sessionFile) {
  std::unique_ptr<TLogonBatchFileCreateDlgIntf> dialog = NewDialog();
  dialog->SetSessionFile(sessionFile);
  return dialog->ShowModal();
}

std::unique_ptr<TLogonBatchFileCreateDlgIntf> TLogonBatchFileCreator::NewDialog() {
  std::unique_ptr<TLogonBatchFileCreateDlgIntf> dialog = TBatchFileCreator::NewDialog();
  dialog->Maker().SetLogonOptions(SourceLogonOption, TargetLogonOption);
  return dialog;
}

}  // namespace pelmora
