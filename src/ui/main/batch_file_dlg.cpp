/*
 * Builds the batch-file dialog around its own TLogonBatchFileMaker. Choosing a session file lets
 * the maker propose log and script names, which are written back into their boxes while filling_
 * is set. OK and "Create && Schedule Task" both run Create: it copies the trimmed names into the
 * maker and calls CreateBatchFile. OK then reports the maker's message and shows the script; the
 * other button hands the script to ScheduleProgram. The free functions open a script in a text
 * viewer, register the dialog class by name, and show the dialog made by the application's creator
 * (or by a local one).
 */
#include "ui/main/batch_file_dlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app.h"
#include "platform/file_io.h"
#include "platform/global_store.h"
#include "ui/common/file_name_edit.h"
#include "ui/common/guarded.h"
#include "ui/common/message_box.h"
#include "ui/main/scheduled_tasks_dlg.h"
#include "ui/main/viewer_forms.h"

namespace pelmora {

namespace {

// Short conversion helper for the many std::string to QString calls below.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Returns the titled group box and hands back its read-only memo through the reference. The title
// and visibility are set later, by ShowLogons.
QGroupBox* LogonPanel(QWidget* parent, const char* name, QPlainTextEdit*& memo) {
  auto* box = new QGroupBox(parent);
  box->setObjectName(name);
  auto* layout = new QVBoxLayout(box);
  memo = new QPlainTextEdit(box);
  memo->setReadOnly(true);
  memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // A fixed height of 64 pixels keeps both panels small beside the file boxes.
  memo->setFixedHeight(64);
  layout->addWidget(memo);
  return box;
}

}  // namespace

TLogonBatchFileCreateDlg::TLogonBatchFileCreateDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("LogonBatchFileCreateDlg");
  setWindowTitle(TLogonBatchFileMaker::Caption);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  // Captures form and this by reference; it is only called while the constructor runs.
  auto fileBox = [&](TFileNameEdit*& edit, const char* name, const char* label, const QString& filter) {
    edit = new TFileNameEdit(this);
    edit->setObjectName(name);
    edit->setDialogFilter(filter);
    form->addRow(label, edit);
  };
  fileBox(edtSessionFile, "edtSessionFile", "Session File",
          "Session files (*.uld *.ulq *.uls *.ula);;All files (*)");
  fileBox(edtLogFile, "edtLogFile", "Log File", "Log files (*.log);;All files (*)");
  fileBox(edtBatchFile, "edtBatchFile", "Batch File", "Shell scripts (*.sh)");
  layout->addLayout(form);
  grpSource = LogonPanel(this, "grpSource", memSource);
  grpTarget = LogonPanel(this, "grpTarget", memTarget);
  layout->addWidget(grpSource);
  layout->addWidget(grpTarget);
  layout->addStretch();

  auto* buttons = new QDialogButtonBox(this);
  btnOK = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  btnOK->setObjectName("btnOK");
  btnCancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  btnCancel->setObjectName("btnCancel");
  // In Qt button text a single & marks a shortcut key, so "&&" shows one literal ampersand.
  btnSchedule = buttons->addButton("Create && Schedule Task", QDialogButtonBox::ActionRole);
  btnSchedule->setObjectName("btnSchedule");
  connect(btnOK, &QPushButton::clicked, this, [this] { Guarded([this] { OkClick(); }); });
  connect(btnSchedule, &QPushButton::clicked, this, [this] { Guarded([this] { ScheduleClick(); }); });
  // Cancel only rejects; it writes nothing to the maker.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(buttons);

  // A session file chosen here proposes the log and script names next to it.
  connect(edtSessionFile, &TFileNameEdit::fileNameChanged, this, [this](const QString& name) {
    // filling_ is set while SetSessionFile writes the boxes, so a change it makes itself is not
    // handled again here.
    if (!filling_) SetSessionFile(name.toStdString());
  });
  // Filled now and again in ShowModal, because the maker's options can still change through
  // Maker() before the dialog is shown.
  ShowLogons();
  resize(640, 380);
}

void TLogonBatchFileCreateDlg::SetSessionFile(const std::string& fileName) {
  // The maker derives LogFile and BatchFile from the session file; both are read back right after.
  maker_.SetSessionFile(fileName);
  filling_ = true;
  // The session box is rewritten only when its text differs, so a call that comes from its own
  // signal leaves what was typed in place.
  if (edtSessionFile->fileName().toStdString() != fileName) edtSessionFile->setFileName(Q(fileName));
  edtLogFile->setFileName(Q(maker_.LogFile));
  edtBatchFile->setFileName(Q(maker_.BatchFile));
  filling_ = false;
}

void TLogonBatchFileCreateDlg::ShowLogons() {
  auto show = [](QGroupBox* box, QPlainTextEdit* memo, const std::string& title, const std::string& text) {
    // An empty title hides the whole panel; with no target logon, for example, only the source
    // panel shows.
    box->setVisible(!title.empty());
    box->setTitle(Q(title));
    memo->setPlainText(Q(text));
  };
  show(grpSource, memSource, maker_.SourceTitle(), maker_.SourceCmdLineText());
  show(grpTarget, memTarget, maker_.TargetTitle(), maker_.TargetCmdLineText());
}

bool TLogonBatchFileCreateDlg::ShowModal() {
  // setParent alone would turn the dialog into a child widget; adding Qt::Dialog keeps it a
  // separate window, centred over the active one.
  if (!parentWidget() && QApplication::activeWindow())
    setParent(QApplication::activeWindow(), windowFlags() | Qt::Dialog);
  ShowLogons();
  return exec() == QDialog::Accepted;
}

bool TLogonBatchFileCreateDlg::Create() {
  // Trimmed names are what the maker checks and uses, not the raw box texts.
  maker_.SessionFile = edtSessionFile->fileName().trimmed().toStdString();
  maker_.LogFile = edtLogFile->fileName().trimmed().toStdString();
  maker_.BatchFile = edtBatchFile->fileName().trimmed().toStdString();
  if (maker_.CreateBatchFile()) return true;
  ShowMessage(this, maker_.Options.ErrorMessage, QMessageBox::Warning, TLogonBatchFileMaker::Caption);
  // Focus goes to the first empty box in order: with a session file but no log file, the log box
  // gets it; with all three filled, the batch box.
  TFileNameEdit* culprit = maker_.SessionFile.empty() ? edtSessionFile
                           : maker_.LogFile.empty()   ? edtLogFile
                                                      : edtBatchFile;
  culprit->setFocus();
  return false;
}

void TLogonBatchFileCreateDlg::OkClick() {
  if (!Create()) return;
  ShowMessage(this, maker_.Message, QMessageBox::Information, TLogonBatchFileMaker::Caption);
  // The viewer is a temporary: it is destroyed as soon as its exec returns, before the dialog is
  // accepted.
  NewScriptViewer(this, maker_.BatchFile)->exec();
  accept();
}

void TLogonBatchFileCreateDlg::ScheduleClick() {
  if (!Create()) return;
  // The schedule gets the batch file from the maker's Options, as CreateBatchFile left it.
  ScheduleProgram(this, maker_.Options.BatchFile);
  accept();
}

std::unique_ptr<TTextViewerForm> NewScriptViewer(QWidget* parent, const std::string& fileName) {
  auto viewer = std::make_unique<TTextViewerForm>(parent);
  viewer->setWindowTitle(Q(fileName));
  // An unreadable or missing file gives an empty viewer, not an error.
  const QString text = Q(ReadWholeFile(fileName).value_or(""));
  viewer->memLog->setPlainText(text);
  // The one command line is read whole, not scrolled: wrapped, at a blank where it can be.
  viewer->memLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  viewer->memLog->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  viewer->memLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewer->resize(900, 240);
  return viewer;
}

void RegisterBatchFileDlgClass() {
  // The core can then create this dialog by the class name it knows, through TBatchFileCreator.
  TRttiUtil::RegisterClassType<TLogonBatchFileCreateDlg>(TBatchFileCreator::LogonBatchFileCreateDlgClassName);
}

bool ShowCreateBatchFileDlg(QWidget* parent, const std::string& sessionFile) {
  // Used when the application is not a TConvertApp or has no creator of its own.
  TLogonBatchFileCreator fallback;  // no logons to store
  TLogonBatchFileCreator* creator = &fallback;
  if (auto* app = dynamic_cast<TConvertApp*>(GlobalStore().App); app && app->LogonBatchFileCreator())
    creator = app->LogonBatchFileCreator();
  std::unique_ptr<TLogonBatchFileCreateDlgIntf> dialog = creator->NewDialog();
  // Reparented only when the dialog is a QWidget and a parent was given; Qt::Dialog keeps it a
  // separate window.
  if (auto* widget = dynamic_cast<QWidget*>(dialog.get()); widget && parent)
    widget->setParent(parent, widget->windowFlags() | Qt::Dialog);
  // An empty name leaves the file boxes as the dialog made them.
  if (!sessionFile.empty()) dialog->SetSessionFile(sessionFile);
  return dialog->ShowModal();
}

}  // namespace pelmora
