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
  auto* form = dynamic_cast<TDBLogonForm*>(factory->GetLogon()->GetLogonForm());
  if (!form) throw EPelmoraError("Cast Error: TDBLogonFormIntf to TDBLogonForm");
  form->setParent(page);
  form->setWindowFlags(Qt::Widget);
  form->SetFormUseMode(TFormUseMode::fumMultiLogon);
  layout->addWidget(form);
  form->setVisible(true);
  pgcDB_->addTab(page, QString::fromStdString(factory->GetDictionary()->GetProviderName() + suffix));
  return form;
}

void TDBToDBLogonForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  sourceForm_->UpdateStatus();
  targetForm_->UpdateStatus();
}

bool TDBToDBLogonForm::ShowLogon() {
  exec();
  return source_->GetLogon()->IsConnected() && target_->GetLogon()->IsConnected();
}

void TDBToDBLogonForm::btConnectClick() {
  if (!source_->GetLogon()->IsConnected()) {
    pgcDB_->setCurrentIndex(0);
    ShowMessage(this, "Please log on to source " + source_->GetDictionary()->GetProviderName(), QMessageBox::Warning);
    return;
  }
  if (!target_->GetLogon()->IsConnected()) {
    pgcDB_->setCurrentIndex(1);
    ShowMessage(this, "Please log on to target " + target_->GetDictionary()->GetProviderName(), QMessageBox::Warning);
    return;
  }
  accept();
}

std::string TDBToDBLogonForm::HelpTopic() const {
  std::string caption = LowerCase(pgcDB_->tabText(pgcDB_->currentIndex()).toStdString());
  for (const char* ending : {" (source)", " (target)"})
    if (caption.ends_with(ending)) caption.resize(caption.size() - std::string(ending).size());
  return caption + "_logon.html";
}

}  // namespace pelmora
