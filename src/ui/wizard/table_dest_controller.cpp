/*
 * Implements the one-table target as a pair of sub-controllers, schema and table, over one
 * TTableDestOptions. A schema change is passed straight to the table controller rather than
 * reported upward. Only table changes reach the owner through ViewChanged. Source changes and data
 * viewing are forwarded to the table controller.
 */
#include "ui/wizard/table_dest_controller.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

#include "db/db_dictionary.h"
#include "db/object_factory.h"
#include "session/dest_options.h"
#include "session/source_options.h"
#include "ui/main/create_table_command.h"
#include "ui/main/view_data_form.h"
#include "ui/wizard/dest_schema_controller.h"
#include "ui/wizard/dest_table_controller.h"

namespace pelmora {

void TTableDestUIPackage::Bind(QWidget* owner) {
  SchemaPackage.Bind(owner);
  TablePackage.Bind(owner);
}

TTableDestController::TTableDestController()
    : schema_(std::make_unique<TDestSchemaController>()), table_(std::make_unique<TDestTableController>()) {
  SubControllers = {schema_.get(), table_.get()};
  schema_->OnChange = [this](QObject*) {
    // The guard is needed because SchemaOptions stays null until SetOptions runs.
    if (schema_->SchemaOptions) table_->SchemaChanged(*schema_->SchemaOptions);
  };
  table_->OnChange = [this](QObject* sender) { ViewChanged(sender); };
}

void TTableDestController::SetOptions(TDataConvertModel* model) {
  TDestController::SetOptions(model);
  tableDest_ = &CheckedCast<TTableDestOptions>(model, "TDataConvertModel", "TTableDestOptions");
  schema_->SetOptions(tableDest_->SchemaOptions());
  table_->SetOptions(tableDest_->TableOptions());
}

void TTableDestController::InitUI() {
  auto& package = CheckedCast<TTableDestUIPackage>(UIPackage, "TPartUIPackage", "TTableDestUIPackage");
  schema_->BindUIPackage(&package.SchemaPackage);
  table_->BindUIPackage(&package.TablePackage);
  table_->SetSourceOptionsForView(SourceOptions);
  // The options start from the schema the page shows, so the first table read is the page's.
  if (schema_->View) {
    schema_->SaveOptions();
    table_->SchemaChanged(*schema_->SchemaOptions);
  }
}

void TTableDestController::SaveOptions() {
  // The table options keep a copy of the page's schema.
  if (tableDest_ && schema_->View) tableDest_->SetSchema(schema_->SchemaView().GetSchema());
}

void TTableDestController::SourceChanged() {
  // The table controller receives the current SourceOptions before it is told the source changed.
  table_->SetSourceOptionsForView(SourceOptions);
  table_->SourceChanged();
}

void TTableDestController::ViewData() { table_->ViewData(); }

}  // namespace pelmora
