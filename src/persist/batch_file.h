#pragma once
// Batch files: a shell script that runs one saved session from the command line. Making one also
// stores the current logons of both databases in the session file ("SourceDB"/"TargetDB"), so the
// script needs no password on its command line.
//
// The "Create Batch File" dialog is a window class of the user interface. Everything it does
// besides showing controls lives in TLogonBatchFileMaker, which the dialog owns and calls; the core
// creates the dialog by its registered class name and sees it only through
// TLogonBatchFileCreateDlgIntf.
#include <memory>
#include <string>

#include "platform/class_registry.h"

namespace pelmora {

class TDBLogonOption;

class TBatchOptions : public TObject {
public:
  // Name of the command-line parameter that carries the session file.
  std::string Kind = "session";
  std::string SessionFile, LogFile, BatchFile;
  std::string ErrorMessage;  // of the last failed Validate
  // The program the script starts; empty means the running executable.
  std::string ExeName;

  // The three file names are given; the first failure sets ErrorMessage and gives false.
  virtual bool Validate();
  // Writes the script (an existing file is replaced) and sets its run bits. Raises EPelmoraError
  // when it cannot be written.
  virtual void CreateFiles();

  // Full path of the program the script starts.
  std::string GetExeName() const;
  // The script: "#!/bin/sh" and one exec line with the program, two blanks, Kind="session file"
  // and logfile="log file"; LF line ends. File names are made absolute (the script runs from cron
  // or another folder) and escaped for double quotes.
  std::string GetBatchText() const;
};

class TLogonBatchOptions : public TBatchOptions {
public:
  // Not owned; either may be null.
  TDBLogonOption* SourceLogonOption = nullptr;
  TDBLogonOption* TargetLogonOption = nullptr;

  // The logon options' own checks first (source, then target), then the file names.
  bool Validate() override;
  // Saves the source logon into the session file's section "SourceDB" and the target's into
  // "TargetDB" (other sections and keys stay), then writes the script.
  void CreateFiles() override;
};

// The dialog's logic: its three file-name boxes, the proposals made from the session file, the two
// logon panels and what its "OK" and "Create && Schedule Task" buttons create.
class TLogonBatchFileMaker {
public:
  static constexpr const char* Caption = "Create Batch File";
  static constexpr const char* BatchFileFilter = "Shell scripts (*.sh)|*.sh";
  static constexpr const char* BatchFileDefaultExt = "sh";

  TLogonBatchOptions Options;
  // The contents of the boxes "Session File", "Log File" and "Batch File".
  std::string SessionFile, LogFile, BatchFile;
  // Set by a successful CreateBatchFile: "File " + batch file + " Created.".
  std::string Message;

  void SetLogonOptions(TDBLogonOption* source, TDBLogonOption* target);
  // Fills "Session File" and proposes the other two names.
  void SetSessionFile(const std::string& fileName);

  // The session file with its extension replaced by ext (".log", ".sh"); a file without an
  // extension gets ext appended. Never equal to the session file name.
  static std::string ProposeFileName(const std::string& sessionFile, const std::string& ext);

  // Panel titles: the option's title + " (Source DB)" / " (Target DB)"; "" without an option.
  std::string SourceTitle() const;
  std::string TargetTitle() const;
  // The option's command-line text with the password hidden; "" without an option.
  std::string SourceCmdLineText() const;
  std::string TargetCmdLineText() const;
  // The value of the first password="..." parameter replaced by six asterisks.
  static std::string HidePassword(const std::string& cmdLineText);

  // "OK" and "Create && Schedule Task": copies the boxes into the options and validates them;
  // on failure Options.ErrorMessage says why, nothing is written and the result is false.
  // Otherwise creates the files, sets Message and returns true. Write errors raise.
  bool CreateBatchFile();
};

// What the core needs of the dialog (the user interface registers the class under
// LogonBatchFileCreateDlgClassName).
class TLogonBatchFileCreateDlgIntf : public TObject {
public:
  virtual TLogonBatchFileMaker& Maker() = 0;
  // SetSessionFile of the maker, shown in the boxes.
  virtual void SetSessionFile(const std::string& fileName) = 0;
  // Modal; true after "OK" or "Create && Schedule Task", false after "Cancel".
  virtual bool ShowModal() = 0;
};

class TBatchFileCreator : public TObject {
public:
  static constexpr const char* LogonBatchFileCreateDlgClassName =
      "ULogonBatchFileCreateDlg.TLogonBatchFileCreateDlg";
  // A new dialog, not yet shown.
  virtual std::unique_ptr<TLogonBatchFileCreateDlgIntf> NewDialog();
  // A new dialog shown modally and freed; its result.
  bool ShowDialog();
  // The same, with the session file filled in first.
  bool ShowDialogFor(const std::string& sessionFile);
};

class TLogonBatchFileCreator : public TBatchFileCreator {
public:
  // Not owned: the logon options of the application's kind factories.
  TDBLogonOption* SourceLogonOption = nullptr;
  TDBLogonOption* TargetLogonOption = nullptr;

  // A dialog whose batch options receive the two logon options.
  std::unique_ptr<TLogonBatchFileCreateDlgIntf> NewDialog() override;
};

}  // namespace pelmora
