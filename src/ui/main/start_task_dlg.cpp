/*
 * Builds the start-a-task dialog from the kSessionKinds table. Each kind gets three controls: a
 * wizard link, a saved-session link, and a recent-files button with its own menu. Every control
 * calls Choose, which stores a TStartTaskChoice and accepts the dialog. ShowStartTaskDlg copies
 * that choice out and destroys the dialog before acting on it. It passes the choice to the
 * caller's handler, or falls back to the plain action when the handler is empty.
 */
#include "ui/main/start_task_dlg.h"

#include <QCheckBox>
#include <QCommandLinkButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/app_settings.h"
#include "session/recent_file_list.h"
#include "ui/common/guarded.h"
#include "ui/common/wizard_starter.h"

namespace pelmora {

// The wizards under the names the File menu gives them.
const TSessionKind kSessionKinds[4] = {
    {"TableToTable", "Table To Table", "TableSessions", "uld", "Table To Table Session File (*.uld)"},
    {"QueryToTable", "Query To Table", "QuerySessions", "ulq", "Query To Table Session File (*.ulq)"},
    {"TableSetToTableSet", "Tables To Tables", "AllSessions", "ula", "Tables To Tables Session File (*.ula)"},
    {"TableSetToTable", "Similar Tables To 1 Table", "SimilarTablesSessions", "uls",
     "Similar Tables To 1 Table Session File (*.uls)"},
};

namespace {

// An unknown convert type gives nullptr, and the OpenSession fallback then does nothing.
const TSessionKind* KindOf(const std::string& convertType) {
  for (const TSessionKind& k : kSessionKinds)
    if (convertType == k.ConvertType) return &k;
  return nullptr;
}

}  // namespace

TStartTaskDlg::TStartTaskDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("StartTaskDlg");
  setWindowTitle("Start a task - Pelmora");
  auto* layout = new QVBoxLayout(this);
  auto* groups = new QHBoxLayout();
  auto* wizardGroup = new QGroupBox("Wizard", this);
  wizardGroup->setObjectName("grpWizard");
  auto* wizardLayout = new QVBoxLayout(wizardGroup);
  auto* sessionGroup = new QGroupBox("Open Saved Session", this);
  sessionGroup->setObjectName("grpSession");
  auto* sessionLayout = new QGridLayout(sessionGroup);
  const QIcon wizardIcon = style()->standardIcon(QStyle::SP_ArrowForward);
  const QIcon sessionIcon = style()->standardIcon(QStyle::SP_DialogOpenButton);

  for (int i = 0; i < 4; ++i) {
    const TSessionKind& kind = kSessionKinds[i];
    lnkWizards[i] = new QCommandLinkButton(kind.Caption, wizardGroup);
    lnkWizards[i]->setObjectName(QString("lnkWizard%1").arg(i));
    lnkWizards[i]->setIcon(wizardIcon);
    wizardLayout->addWidget(lnkWizards[i]);
    connect(lnkWizards[i], &QCommandLinkButton::clicked, this,
            [this, &kind] { Choose({TStartTaskChoice::TAction::Wizard, kind.ConvertType, {}}); });

    lnkSessions[i] = new QCommandLinkButton(kind.Caption, sessionGroup);
    lnkSessions[i]->setObjectName(QString("lnkSession%1").arg(i));
    lnkSessions[i]->setIcon(sessionIcon);
    sessionLayout->addWidget(lnkSessions[i], i, 0);
    connect(lnkSessions[i], &QCommandLinkButton::clicked, this,
            [this, &kind] { Choose({TStartTaskChoice::TAction::OpenSession, kind.ConvertType, {}}); });

    // The arrow button opens the menu of recent files; pressing the button itself does what the
    // link does.
    btnRecent[i] = new QToolButton(sessionGroup);
    btnRecent[i]->setObjectName(QString("btnRecent%1").arg(i));
    btnRecent[i]->setText("...");
    btnRecent[i]->setPopupMode(QToolButton::MenuButtonPopup);
    mnuRecent[i] = new QMenu(btnRecent[i]);
    mnuRecent[i]->setObjectName(QString("mnuRecent%1").arg(i));
    // Recent files are read once, when the dialog is built. The menu does not change while the
    // dialog is open.
    TRecentFileList recent;
    recent.SetKey(std::string("Software\\Korvalen\\Pelmora\\") + kind.MruSubKey);
    for (const std::string& file : recent.Files()) {
      // No accelerators: an "&" in a file name is shown, not taken as a shortcut.
      QAction* item = mnuRecent[i]->addAction(QString::fromStdString(file).replace("&", "&&"));
      // The data keeps the real path. The text has every "&" doubled.
      item->setData(QString::fromStdString(file));
      connect(item, &QAction::triggered, this,
              [this, file] { Choose({TStartTaskChoice::TAction::OpenFile, {}, file}); });
    }
    btnRecent[i]->setMenu(mnuRecent[i]);
    connect(btnRecent[i], &QToolButton::clicked, this,
            [this, &kind] { Choose({TStartTaskChoice::TAction::OpenSession, kind.ConvertType, {}}); });
    sessionLayout->addWidget(btnRecent[i], i, 1, Qt::AlignVCenter);
  }
  groups->addWidget(wizardGroup);
  groups->addWidget(sessionGroup);
  layout->addLayout(groups);

  auto* bottom = new QHBoxLayout();
  chkNotShow = new QCheckBox("Do not show on start", this);
  chkNotShow->setObjectName("chkNotShow");
  // The box shows the inverse of the setting.
  chkNotShow->setChecked(!TAppSettings::ShowStartTaskDialog);
  connect(chkNotShow, &QCheckBox::toggled, this, [](bool notShow) {
    Guarded([notShow] {
      // Each toggle writes the setting and saves it at once, whether or not a task is chosen.
      TAppSettings::ShowStartTaskDialog = !notShow;
      TAppSettings::Save();
    });
  });
  bottom->addWidget(chkNotShow);
  auto* buttons = new QDialogButtonBox(this);
  // Close rejects without calling Choose, so the choice stays None and ShowStartTaskDlg does
  // nothing.
  buttons->addButton("Close", QDialogButtonBox::RejectRole)->setObjectName("btnClose");
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  bottom->addWidget(buttons);
  layout->addLayout(bottom);
}

// Accepting ends exec() in ShowStartTaskDlg.
void TStartTaskDlg::Choose(TStartTaskChoice choice) {
  choice_ = std::move(choice);
  accept();
}

void ShowStartTaskDlg(QWidget* parent, const TStartTaskHandlers& handlers) {
  TStartTaskChoice choice;
  {
    // The dialog lives only in this block, so it is gone before a wizard or file dialog opens. The
    // choice is copied out first.
    TStartTaskDlg dialog(parent);
    dialog.exec();
    choice = dialog.Choice();
  }
  using A = TStartTaskChoice::TAction;
  switch (choice.Action) {
    case A::None:
      break;
    case A::Wizard:
      if (handlers.StartWizard)
        handlers.StartWizard(choice.ConvertType);
      else
        RunWizard(choice.ConvertType);
      break;
    case A::OpenSession:
      if (handlers.OpenSession) {
        handlers.OpenSession(choice.ConvertType);
      } else if (const TSessionKind* kind = KindOf(choice.ConvertType)) {
        // The dialog is filtered to the kind's session files. An empty result means the user
        // cancelled.
        QString file = QFileDialog::getOpenFileName(parent, "Open", QString(), kind->Filter);
        if (!file.isEmpty()) OpenSessionWizard(file.toStdString());
      }
      break;
    case A::OpenFile:
      if (handlers.OpenFile)
        handlers.OpenFile(choice.FileName);
      else
        OpenSessionWizard(choice.FileName);
      break;
  }
}

void ShowStartTaskDlgOnce(QWidget* mainWindow, const TStartTaskHandlers& handlers) {
  // A dynamic property on the main window marks it as already shown, so a second call for the same
  // window returns early.
  static const char* const shown = "startTaskDialogShown";
  // With no main window there is no mark, so the dialog shows on every call while the setting is
  // on.
  if (!TAppSettings::ShowStartTaskDialog || (mainWindow && mainWindow->property(shown).toBool())) return;
  if (mainWindow) mainWindow->setProperty(shown, true);
  ShowStartTaskDlg(mainWindow, handlers);
}

}  // namespace pelmora
