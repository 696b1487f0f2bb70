/*
 * Builds the two-page logon dialog by borrowing each factory's logon form, moving it into a tab
 * page and switching it to multi-logon mode. Ok tries each side not yet connected, source then
 * target, collects their errors, and accepts only when both logons report connected.
 * ConnectRemembered connects the same way without the dialog when every missing side is remembered
 * in full. The destructor detaches the borrowed forms so the dialog's teardown leaves them alive.
 */
#include "ui/logon/db_to_db_logon_form.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "db/object_factory.h"
#include "platform/strings.h"
#include "ui/common/guarded.h"
#include "ui/common/help_window.h"
#include "ui/common/message_box.h"
#include "ui/logon/db_logon_form.h"

namespace pelmora {

TDBToDBLogonForm::TDBToDBLogonForm(TDBObjectFactory* source, TDBObjectFactory* target, QWidget* parent)
    : QDialog(parent), source_(source), target_(target) {
  setObjectName("DBToDBLogonForm");
  pgcDB_ = new QTabWidget(this);
  pgcDB_->setObjectName("pgcDB");
  // Source is embedded first, so tab 0 is the source page and tab 1 the target, which
  // btConnectClick relies on when it picks pages by side index.
  sourceForm_ = Embed(source_, "tsSource", " (Source)");
  targetForm_ = Embed(target_, "tsDest", " (Target)");

  auto* ok = new QPushButton("Ok", this);
  ok->setObjectName("btConnect");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("btCancel");
  auto* help = new QPushButton("Help", this);
  help->setObjectName("btnHelp");
  connect(ok, &QPushButton::clicked, this, [this] { Guarded([this] { btConnectClick(); }); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, [this] { Guarded([this] { ShowHelp(this, HelpTopic()); }); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(help);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pgcDB_);
  layout->addLayout(buttons);
  setWindowTitle("Pelmora Logon");
  setMinimumSize(428, 444);
  resize(428, 444);
}

TDBToDBLogonForm::~TDBToDBLogonForm() {
  // Hiding and then unparenting each form takes it out of the page before Qt deletes the dialog's
  // children; the form's logon keeps it.
  for (TDBLogonForm* form : {sourceForm_, targetForm_}) {
    if (!form) continue;
    form->hide();
    form->setParent(nullptr);
  }
}

TDBLogonForm* TDBToDBLogonForm::Embed(TDBObjectFactory* factory, const char* pageName, const std::string& suffix) {
  auto* page = new QWidget;
  page->setObjectName(pageName);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  // The logon hands out the interface, but embedding needs the QWidget subclass, so the cast is
  // checked.
  auto* form = dynamic_cast<TDBLogonForm*>(factory->GetLogon()->GetLogonForm());
  if (!form) throw EPelmoraError("Cast Error: TDBLogonFormIntf to TDBLogonForm");
  form->setParent(page);
  // Qt::Widget drops any top-level window flags, so the form draws inside the tab instead of as
  // its own window.
  form->setWindowFlags(Qt::Widget);
  form->SetFormUseMode(TFormUseMode::fumMultiLogon);
  layout->addWidget(form);
  form->setVisible(true);
  pgcDB_->addTab(page, QString::fromStdString(factory->GetDictionary()->GetProviderName() + suffix));
  return form;
}

void TDBToDBLogonForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Both pages refresh their status each time the dialog shows, for example after
  // ConnectRemembered connected or failed without it.
  sourceForm_->UpdateStatus();
  targetForm_->UpdateStatus();
}

bool TDBToDBLogonForm::ShowLogon() {
  exec();
  // The dialog's result code is ignored: Cancel after both sides connected still returns true.
  return BothConnected();
}

bool TDBToDBLogonForm::BothConnected() const {
  return source_->GetLogon()->IsConnected() && target_->GetLogon()->IsConnected();
}

void TDBToDBLogonForm::btConnectClick() {
  struct TSide {
    TDBObjectFactory* factory;
    TDBLogonForm* form;
    const char* role;
  };
  const TSide sides[] = {{source_, sourceForm_, "source"}, {target_, targetForm_, "target"}};
  std::string failures;
  int firstFailed = -1;
  for (int i = 0; i < 2; ++i) {
    const TSide& side = sides[i];
    // Connected sides are skipped, so a second Ok retries only the side that failed.
    if (side.factory->GetLogon()->IsConnected()) continue;
    pgcDB_->setCurrentIndex(i);
    try {
      // A failed input check stops at once, leaving that page in front with its own warning and
      // the other side untried.
      if (!side.form->ConnectClick()) return;  // the page said what its input lacks
    } catch (const std::exception& e) {
      if (firstFailed < 0) firstFailed = i;
      // Errors are joined by a blank line, each one as "Cannot log on to source <provider>:
      // <error>".
      failures += std::string(failures.empty() ? "" : "\n\n") + "Cannot log on to " + side.role + " " +
                  side.factory->GetDictionary()->GetProviderName() + ": " + e.what();
    }
  }
  // Also covers a ConnectClick that returned true without the logon being connected; then no error
  // text exists and the generic prompt appears over the first page.
  if (firstFailed >= 0 || !BothConnected()) {
    pgcDB_->setCurrentIndex(firstFailed >= 0 ? firstFailed : 0);
    ShowMessage(this, failures.empty() ? "Please log on to both databases" : failures, QMessageBox::Warning);
    return;
  }
  accept();
}

bool TDBToDBLogonForm::ConnectRemembered() {
  for (auto [factory, form] : {std::pair{source_, sourceForm_}, std::pair{target_, targetForm_}})
    if (!factory->GetLogon()->IsConnected() && !form->RememberedInFull()) return false;
  for (auto [factory, form] : {std::pair{source_, sourceForm_}, std::pair{target_, targetForm_}}) {
    if (factory->GetLogon()->IsConnected()) continue;
    try {
      // The result is ignored; a failed input check leaves that side unconnected, and
      // BothConnected then answers false.
      form->ConnectClick();
    } catch (const std::exception&) {
      // shown on the form's page: the dialog comes up with it
    }
  }
  return BothConnected();
}

std::string TDBToDBLogonForm::HelpTopic() const {
  // The topic follows the current tab's caption without its side suffix, for example "Name
  // (Source)" lowercases to "name (source)" and gives "name_logon.html".
  std::string caption = LowerCase(pgcDB_->tabText(pgcDB_->currentIndex()).toStdString());
  for (const char* ending : {" (source)", " (target)"})
    if (caption.ends_with(ending)) caption.resize(caption.size() - std::string(ending).size());
  return caption + "_logon.html";
}

}  // namespace pelmora
