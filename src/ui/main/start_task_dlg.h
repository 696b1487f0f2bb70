#pragma once
// The start-a-task dialog ("Start a task - Pelmora"): starts one of the four wizards or opens a
// saved session, by kind through a file dialog or straight from the kind's recent files; "Do not
// show on start" is saved at once. The dialog records the choice and closes; the caller hands it
// to the main window.
#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QCommandLinkButton;
class QMenu;
class QToolButton;

namespace pelmora {

// One of the four session kinds, in the dialog's order.
struct TSessionKind {
  const char* ConvertType;  // "TableToTable", ...
  const char* Caption;      // "Table To Table", ... (the File menu's names)
  const char* MruSubKey;    // below "Software\Korvalen\Pelmora\"
  const char* Extension;
  const char* Filter;
};
extern const TSessionKind kSessionKinds[4];

struct TStartTaskChoice {
  enum class TAction { None, Wizard, OpenSession, OpenFile };
  TAction Action = TAction::None;
  std::string ConvertType;  // Wizard, OpenSession
  std::string FileName;     // OpenFile
};

class TStartTaskDlg : public QDialog {
  Q_OBJECT
public:
  explicit TStartTaskDlg(QWidget* parent = nullptr);
  const TStartTaskChoice& Choice() const { return choice_; }

  QCommandLinkButton* lnkWizards[4];
  QCommandLinkButton* lnkSessions[4];
  QToolButton* btnRecent[4];
  QMenu* mnuRecent[4];
  QCheckBox* chkNotShow;

private:
  void Choose(TStartTaskChoice choice);
  TStartTaskChoice choice_;
};

// What the main window does with a choice; an empty handler does the plain thing: a new wizard,
// a file dialog with the kind's filter and the session in its wizard, the file in its wizard.
struct TStartTaskHandlers {
  std::function<void(const std::string& convertType)> StartWizard;
  std::function<void(const std::string& convertType)> OpenSession;
  std::function<void(const std::string& fileName)> OpenFile;
};

// Shows the dialog modally and carries out the choice.
void ShowStartTaskDlg(QWidget* parent, const TStartTaskHandlers& handlers = {});
// The same, when the setting asks for it and it has not yet been shown over this window.
void ShowStartTaskDlgOnce(QWidget* mainWindow, const TStartTaskHandlers& handlers = {});

}  // namespace pelmora
