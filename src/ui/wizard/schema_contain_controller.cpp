/*
 * Joins the target schema area and the import type area of the tables-to-tables target into one
 * controller. SetOptions hands each child its part of the contain options. InitUI binds each child
 * to its half of the page package, copies the page's starting values back into the options and
 * then refreshes them. Only schema changes are forwarded to ViewChanged; no OnChange handler is
 * set for the batch child here.
 */
#include "ui/wizard/schema_contain_controller.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTableWidget>

#include "db/db_dictionary.h"
#include "db/object_factory.h"
#include "session/dest_options.h"
#include "session/source_options.h"
#include "ui/wizard/dest_batch_db_controller.h"
#include "ui/wizard/dest_schema_controller.h"

namespace pelmora {

void TSchemaContainUIPackage::Bind(QWidget* owner) {
  SchemaPackage.Bind(owner);
  BatchPackage.Bind(owner);
}

TSchemaContainController::TSchemaContainController()
    : schema_(std::make_unique<TDestSchemaController>()), batch_(std::make_unique<TDestBatchDBController>()) {
  SubControllers = {schema_.get(), batch_.get()};
  schema_->OnChange = [this](QObject* sender) { ViewChanged(sender); };
}

void TSchemaContainController::SetOptions(TDataConvertModel* model) {
  TDestSetContainController::SetOptions(model);
  auto& contain = CheckedCast<TSchemaContainOptions>(model, "TDataConvertModel", "TSchemaContainOptions");
  schema_->SetOptions(contain.DestSchemaOptions());
  batch_->SetOptions(contain.BatchOptions());
}

void TSchemaContainController::InitUI() {
  auto& package = CheckedCast<TSchemaContainUIPackage>(UIPackage, "TPartUIPackage", "TSchemaContainUIPackage");
  schema_->BindUIPackage(&package.SchemaPackage);
  batch_->BindUIPackage(&package.BatchPackage);
  // The options start from the page's schema and import type.
  schema_->SaveOptions();
  batch_->SaveOptions();
  // Refresh runs only when options are attached.
  if (Options) Options->Refresh();
}

}  // namespace pelmora
