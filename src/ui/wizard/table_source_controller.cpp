/*
 * Implements the table source of TableToTable as a schema and a table sub-controller over one
 * TTableSourceOptions. Schema changes go straight to the table controller. Table changes set the
 * source's item name and title, then are reported upward. SelectSourceItem sets the same name and
 * title and selects the table in the view.
 */
#include "ui/wizard/table_source_controller.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "db/db_dictionary.h"
#include "platform/strings.h"
#include "session/source_options.h"
#include "ui/common/busy_cursor.h"
#include "ui/wizard/source_schema_controller.h"
#include "ui/wizard/source_table_controller.h"

namespace pelmora {

void TTableSourceUIPackage::Bind(QWidget* owner) {
  SchemaPackage.Bind(owner);
  TablePackage.Bind(owner);
}

TTableSourceController::TTableSourceController()
    : schema_(std::make_unique<TSourceSchemaController>()), table_(std::make_unique<TSourceTableController>()) {
  SubControllers = {schema_.get(), table_.get()};
  schema_->OnChange = [this](QObject*) {
    if (schema_->SchemaOptions) table_->SchemaChanged(*schema_->SchemaOptions);
  };
  table_->OnChange = [this](QObject* sender) { TableChanged(sender); };
}

void TTableSourceController::SetOptions(TDataConvertModel* model) {
  TSourceController::SetOptions(model);
  tableSource_ = &CheckedCast<TTableSourceOptions>(model, "TDataConvertModel", "TTableSourceOptions");
  schema_->SetOptions(&tableSource_->SchemaOptions);
  table_->SetOptions(&tableSource_->TableOptions);
}

void TTableSourceController::InitUI() {
  auto& package = CheckedCast<TTableSourceUIPackage>(UIPackage, "TPartUIPackage", "TTableSourceUIPackage");
  schema_->BindUIPackage(&package.SchemaPackage);
  table_->BindUIPackage(&package.TablePackage);
  // The table list follows the schema the page starts with.
  if (schema_->View) {
    // SaveOptions fills SchemaOptions from the view, so SchemaChanged reads the page's starting
    // schema.
    schema_->SaveOptions();
    table_->SchemaChanged(*schema_->SchemaOptions);
  }
}

void TTableSourceController::TableChanged(QObject* sender) {
  if (tableSource_) {
    tableSource_->ItemName = tableSource_->TableOptions.SourceTable;
    tableSource_->ItemTitle = tableSource_->TableOptions.SourceTable;
  }
  TBusyCursor busy;  // the source re-reads its columns and sample rows
  DoChange(sender);
}

void TTableSourceController::SelectSourceItem(const std::string& name) {
  if (tableSource_) {
    tableSource_->ItemName = name;
    tableSource_->ItemTitle = name;
  }
  // The name and title are set here directly because selecting through the view uses
  // setCurrentIndex, which does not emit activated, so TableChanged is not reached.
  table_->SelectTable(name);
}

}  // namespace pelmora
