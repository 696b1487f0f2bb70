#pragma once
// The schema-and-tables choice of the set kinds: a schema box over the grid of its tables.
#include <memory>

#include "ui/wizard/data_convert_controller.h"
#include "ui/wizard/source_items_controller.h"
#include "ui/wizard/source_schema_controller.h"

namespace pelmora {

class TSchemaChoiceOptions;

class TSchemaChoiceUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  TSourceSchemaUIPackage SchemaPackage;
  TSourceItemsUIPackage ItemsPackage;
};

class TSchemaChoiceController : public TDataConvertController {
public:
  TSchemaChoiceController();
  void SetOptions(TDataConvertModel* model) override;
  void InitUI() override;

private:
  void FillItemGrid();
  void SchemaChanged(QObject* sender);
  TSchemaChoiceOptions* choice_ = nullptr;
  std::unique_ptr<TSourceSchemaController> schema_;
  std::unique_ptr<TSourceItemsController> items_;
};

}  // namespace pelmora
