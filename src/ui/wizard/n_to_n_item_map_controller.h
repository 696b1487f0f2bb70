/*
 * Declares the table map controller, which owns its source, destination and fields-config column
 * controllers and passes them the page's model, grid package and change notices.
 */
#pragma once
// The table map of the tables-to-tables wizard: its three column controllers over one grid.
#include <memory>

#include "ui/wizard/data_convert_controller.h"
#include "ui/wizard/item_map_dest_column_controller.h"
#include "ui/wizard/item_map_fileds_config_column_controller.h"
#include "ui/wizard/item_map_source_column_controller.h"

namespace pelmora {

class TNToNItemMapController : public TItemMapController {
public:
  void InitCreated(TFactoryCreateArgs& args) override;
  void SetOptions(TDataConvertModel* model) override;
  void InitUI() override;
  void SourceChanged() override;
  void DestChanged() override;
  void ConvertFinished() override;
  TTableItemMapFiledsConfigColumnController* FieldsConfig() const;

private:
  std::unique_ptr<TTableItemMapSourceColumnController> source_;
  std::unique_ptr<TTableItemMapDestColumnController> dest_;
  // Held as the base type; FieldsConfig casts it to the table version when needed.
  std::unique_ptr<TItemMapFiledsConfigColumnController> fields_;
};

}  // namespace pelmora
