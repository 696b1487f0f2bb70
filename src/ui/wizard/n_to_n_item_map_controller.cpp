/*
 * Creates the three column controllers of the table map through the wizard object factory,
 * choosing each by the convert type's source or destination type, and lists them as
 * sub-controllers. SetOptions and InitUI hand the model and the grid package to each of them. The
 * change notices are then forwarded in a fixed order, so the source rows exist before the
 * destination and fields columns react to them.
 */
#include "ui/wizard/n_to_n_item_map_controller.h"

#include <QTableWidget>

#include "db/object_factory.h"
#include "schema/table_creator.h"
#include "session/column_map_options.h"
#include "session/convert_type_options.h"
#include "session/dest_options.h"
#include "session/fields_map_string.h"
#include "session/item_map_options.h"
#include "session/source_options.h"
#include "session/source_set_options.h"
#include "ui/wizard/field_map.h"
#include "ui/wizard/item_map_dest_column_controller.h"
#include "ui/wizard/item_map_fileds_config_column_controller.h"
#include "ui/wizard/item_map_source_column_controller.h"
#include "ui/wizard/item_map_ui_package.h"

namespace pelmora {

void TNToNItemMapController::InitCreated(TFactoryCreateArgs& args) {
  TItemMapController::InitCreated(args);
  TConvertSessionObjectFactory& factory = WizardObjectFactory();
  // Without convert type options, both types default to "TableSet".
  const std::string sourceType = args.ConvertTypeOptions ? args.ConvertTypeOptions->SourceType : "TableSet";
  const std::string destType = args.ConvertTypeOptions ? args.ConvertTypeOptions->DestType : "TableSet";
  // The source and destination controllers are held as their table versions, which SourceChanged
  // and DestChanged call directly.
  source_ = TakeAs<TTableItemMapSourceColumnController>(factory.NewItemMapSourceColumnController(sourceType),
                                                        "TItemMapSourceColumnController");
  dest_ = TakeAs<TTableItemMapDestColumnController>(factory.NewItemMapDestColumnController(destType),
                                                    "TItemMapDestColumnController");
  // The fields controller is held as the base type; FieldsConfig gets the table version back by
  // dynamic_cast and returns nullptr if the factory made another kind.
  fields_ = TakeAs<TItemMapFiledsConfigColumnController>(factory.NewItemMapFiledsConfigColumnController(destType),
                                                         "TItemMapFiledsConfigColumnController");
  // This order, source, destination, fields, is the order in which SetOptions and BindUIPackage
  // visit the children.
  SubControllers = {source_.get(), dest_.get(), fields_.get()};
}

void TNToNItemMapController::SetOptions(TDataConvertModel* model) {
  TItemMapController::SetOptions(model);
  // The result is discarded; the cast only checks that the model is the item map options before
  // any child sees it.
  CheckedCast<TNToNItemMapOptions>(model, "TDataConvertModel", "TNToNItemMapOptions");
  for (TDataConvertController* child : SubControllers) child->SetOptions(model);
}

void TNToNItemMapController::InitUI() {
  auto& package = CheckedCast<TItemMapUIPackage>(UIPackage, "TPartUIPackage", "TItemMapUIPackage");
  // Every child is bound to the same package, then the package is told which grid column holds
  // source, result, rows and target.
  for (TDataConvertController* child : SubControllers) child->BindUIPackage(&package);
  package.ColumnConfig.SourceItemColumn = imcSource;
  package.ColumnConfig.ResultColumn = imcResult;
  package.ColumnConfig.RowsColumn = imcRows;
  package.ColumnConfig.TargetItemColumn = imcTarget;
}

void TNToNItemMapController::SourceChanged() {
  // The source rows are rebuilt first, so the destination and fields columns work on the new rows.
  source_->FillFromSourceSet();
  dest_->SourceChanged();
  fields_->ItemsChanged();
}

void TNToNItemMapController::DestChanged() {
  // The fields column follows the destination column, since the target names may just have
  // changed.
  dest_->DestChanged();
  fields_->ItemsChanged();
}

// Only the destination column is told that a conversion has finished.
void TNToNItemMapController::ConvertFinished() { dest_->ConvertFinished(); }

TTableItemMapFiledsConfigColumnController* TNToNItemMapController::FieldsConfig() const {
  return dynamic_cast<TTableItemMapFiledsConfigColumnController*>(fields_.get());
}

}  // namespace pelmora
