/*
 * Couples a source schema controller with a source items grid, so that picking a schema refills
 * the grid with that schema's tables. Options reach both children through SetOptions and widgets
 * through InitUI. Both methods end by filling the grid, so whichever runs last finds both the
 * options and a view in place. A schema change refreshes the table list held in the schema options
 * and refills the grid. An items change is passed straight on to ViewChanged.
 */
#include "ui/wizard/schema_choice_controller.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

#include "db/db_dictionary.h"
#include "platform/strings.h"
#include "session/source_options.h"
#include "session/source_set_options.h"
#include "ui/common/busy_cursor.h"
#include "ui/wizard/source_items_controller.h"
#include "ui/wizard/source_schema_controller.h"

namespace pelmora {

void TSchemaChoiceUIPackage::Bind(QWidget* owner) {
  SchemaPackage.Bind(owner);
  ItemsPackage.Bind(owner);
}

TSchemaChoiceController::TSchemaChoiceController()
    : schema_(std::make_unique<TSourceSchemaController>()), items_(std::make_unique<TSourceItemsController>()) {
  SubControllers = {schema_.get(), items_.get()};
  schema_->OnChange = [this](QObject* sender) { SchemaChanged(sender); };
  items_->OnChange = [this](QObject* sender) { ViewChanged(sender); };
}

void TSchemaChoiceController::SetOptions(TDataConvertModel* model) {
  TDataConvertController::SetOptions(model);
  choice_ = &CheckedCast<TSchemaChoiceOptions>(model, "TDataConvertModel", "TSchemaChoiceOptions");
  schema_->SetOptions(&choice_->SchemaOptions);
  items_->SetOptions(&choice_->ItemsOptions);
  FillItemGrid();
}

void TSchemaChoiceController::InitUI() {
  auto& package = CheckedCast<TSchemaChoiceUIPackage>(UIPackage, "TPartUIPackage", "TSchemaChoiceUIPackage");
  schema_->BindUIPackage(&package.SchemaPackage);
  items_->BindUIPackage(&package.ItemsPackage);
  FillItemGrid();
}

void TSchemaChoiceController::FillItemGrid() {
  // All three are needed: options to read the tables from, a bound package and an items view;
  // until then the call does nothing.
  if (choice_ && UIPackage && items_->View) items_->FillItems(choice_->SchemaOptions.Tables);
}

void TSchemaChoiceController::SchemaChanged(QObject*) {
  if (!choice_) return;
  TBusyCursor busy;
  choice_->SchemaOptions.RefreshTables();
  items_->FillItems(choice_->SchemaOptions.Tables);
}

}  // namespace pelmora
