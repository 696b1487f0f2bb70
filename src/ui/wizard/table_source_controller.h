/*
 * Declares the TableToTable source: a package that binds the schema and table packages against one
 * owner widget, and a controller that owns both sub-controllers and keeps the TTableSourceOptions
 * given in SetOptions.
 */
#pragma once
// The table source of "TableToTable": the schema and table areas together.
#include <memory>
#include <string>

#include "ui/wizard/data_convert_controller.h"
#include "ui/wizard/source_schema_controller.h"
#include "ui/wizard/source_table_controller.h"
#include "ui/wizard/source_ui_package.h"

namespace pelmora {

class TTableSourceOptions;

class TTableSourceUIPackage : public TSourceUIPackage {
public:
  void Bind(QWidget* owner) override;
  TSourceSchemaUIPackage SchemaPackage;
  TSourceTableUIPackage TablePackage;
};

class TTableSourceController : public TSourceController {
public:
  TTableSourceController();
  void SetOptions(TDataConvertModel* model) override;
  void InitUI() override;
  void SelectSourceItem(const std::string& name) override;

private:
  // Handles change events from the table sub-controller.
  void TableChanged(QObject* sender);
  TTableSourceOptions* tableSource_ = nullptr;
  std::unique_ptr<TSourceSchemaController> schema_;
  std::unique_ptr<TSourceTableController> table_;
};

}  // namespace pelmora
