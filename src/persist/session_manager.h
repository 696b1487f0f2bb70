#pragma once
// The session store around the session object factory: asks whether a changed session is to be
// saved, saves it through the "Save Session" dialog and optionally goes on to batch-file creation.
// Questions and dialogs reach the user through TSessionUserDialogs, which the window implements;
// THeadlessSessionUserDialogs answers from a script (tests, command line).
#include <deque>
#include <string>
#include <vector>

namespace pelmora {

class TTaskSession;
class TLogonBatchFileCreator;

// The logic of the modal "Save Session" dialog: a label "Session File", a file name box with a
// browse button (filter and default extension of the session kind), a description label and the
// buttons "OK", "Cancel" and "Save && Make Batch File". The window's dialog shows these texts and
// calls Accept when OK or the batch button is pressed; it closes only when Accept answers true,
// else it shows ErrorMessage and keeps the focus on the file name.
class TSessionSaveDlg {
 public:
  explicit TSessionSaveDlg(TTaskSession& session);

  static constexpr const char* Caption = "Save Session";
  static constexpr const char* FileLabel = "Session File";
  static constexpr const char* BatchButtonCaption = "Save && Make Batch File";

  // "Save Session (" + the session caption with every CR LF turned into two spaces + ")".
  std::string Description() const;
  const std::string& FileFilter() const;
  const std::string& DefaultExt() const;
  // The name the file box starts with: the session's file.
  std::string InitialFileName() const;

  // Completes the entered name, creates the file when it is missing and saves the session to it.
  // False with ErrorMessage set when the dialog is to stay open.
  bool Accept(const std::string& enteredName, bool makeBatchFile);

  // The completed name: a bare name gets "_" for spaces and the documents folder "Pelmora", a name
  // without an extension the kind's default one. Raises with the dialog's message for an empty
  // name.
  std::string CompleteFileName(const std::string& enteredName) const;

  std::string ErrorMessage;
  std::string FileName;        // the file saved to, once accepted
  bool MakeBatchFile = false;  // the batch button closed the dialog

 private:
  TTaskSession& session_;
};

class TSessionUserDialogs {
 public:
  virtual ~TSessionUserDialogs();
  // A Yes/No confirmation; true for "Yes".
  virtual bool Confirm(const std::string& text) = 0;
  // Shows the save dialog modally; true when OK or the batch button closed it (Accept succeeded).
  virtual bool ExecuteSaveDialog(TSessionSaveDlg& dialog) = 0;
  // Opens the batch-file dialog for a saved session file.
  virtual void ShowBatchFileDialog(TLogonBatchFileCreator* creator, const std::string& sessionFile) = 0;
};

// Answers from a script: Confirm takes the next of ConfirmAnswers ("No" when none is left); the
// save dialog tries SaveAttempts in order until one is accepted or one cancels (or none is left).
class THeadlessSessionUserDialogs : public TSessionUserDialogs {
 public:
  enum class TButton { OK, SaveAndMakeBatchFile, Cancel };
  struct TSaveAttempt {
    std::string FileName;
    TButton Button = TButton::OK;
  };

  std::deque<bool> ConfirmAnswers;
  std::deque<TSaveAttempt> SaveAttempts;

  // What was shown: the confirmation texts, the dialog's messages and descriptions, the batch
  // files asked for.
  std::vector<std::string> Questions;
  std::vector<std::string> Messages;
  std::vector<std::string> SaveDescriptions;
  std::vector<std::string> BatchFileRequests;

  bool Confirm(const std::string& text) override;
  bool ExecuteSaveDialog(TSessionSaveDlg& dialog) override;
  void ShowBatchFileDialog(TLogonBatchFileCreator* creator, const std::string& sessionFile) override;
};

// A short-lived object for one question or one save.
class TSessionSaver {
 public:
  TSessionSaver(TTaskSession* session, TSessionUserDialogs& dialogs);

  TTaskSession* Session;       // not owned
  bool MakeBatchFile = false;  // the user chose "Save && Make Batch File"

  // True when the session is not blank, is modified and the user answers "Yes" to
  // "Save changed session now?" + CR LF + the session's caption.
  bool AskSaveChanges();
  // Shows the save dialog; true when the session's file exists afterwards.
  bool SaveSession();

 private:
  TSessionUserDialogs& dialogs_;
};

class TSessionManager {
 public:
  explicit TSessionManager(TLogonBatchFileCreator* creator = nullptr) : LogonBatchFileCreator(creator) {}

  TLogonBatchFileCreator* LogonBatchFileCreator;  // not owned

  // The window hands in its dialogs; until then (and on the command line) every question is
  // answered "No" and every save dialog cancelled.
  void SetUserDialogs(TSessionUserDialogs* dialogs) { dialogs_ = dialogs; }
  TSessionUserDialogs& UserDialogs();

  bool AskSaveChanges(TTaskSession* session);
  // Saves through the dialog; when the file exists afterwards and the batch button was chosen,
  // opens the batch-file dialog for it.
  bool SaveSession(TTaskSession* session);

 private:
  TSessionUserDialogs* dialogs_ = nullptr;  // not owned
  THeadlessSessionUserDialogs declining_;
};

// What the save-and-load agent asks of the wizard's form mapper.
class TSessionFormMapper {
 public:
  virtual ~TSessionFormMapper();
  virtual void FormToSession() = 0;
  virtual void SessionToForm() = 0;
  virtual bool Validate() = 0;
};

// Used by the wizard windows: closing, saving and loading a session through its pages.
class TConvertSessionSaveLoadAgent {
 public:
  TConvertSessionSaveLoadAgent(TTaskSession* session, TSessionFormMapper* formMapper,
                               TSessionManager* manager);

  TTaskSession* Session;  // not owned

  // True when the window may close: nothing to save, or the pages are valid and the session was
  // saved. Any error is logged and swallowed; one before the pages are validated allows closing.
  bool CloseQuery();
  // False when a page is invalid; otherwise the pages go into the session and it is saved.
  bool Save();
  void Load(const std::string& fileName);

 private:
  TSessionFormMapper* formMapper_;  // not owned
  TSessionManager* manager_;        // not owned
};

}  // namespace pelmora
