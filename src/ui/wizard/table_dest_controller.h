/*
 * Declares the one-table target: a package that binds both the schema and table packages against
 * one owner widget, and a controller that owns a schema and a table sub-controller and keeps the
 * TTableDestOptions given in SetOptions.
 */
#pragma once
// The target of the one-table kinds: the schema and table areas together.
#include <memory>

#include "ui/wizard/data_convert_controller.h"
#include "ui/wizard/dest_schema_controller.h"
#include "ui/wizard/dest_table_controller.h"

namespace pelmora {

class TTableDestOptions;

class TTableDestUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  TDestSchemaUIPackage SchemaPackage;
  TDestTableUIPackage TablePackage;
};

class TTableDestController : public TDestController {
public:
  TTableDestController();
  void SetOptions(TDataConvertModel* model) override;
  void InitUI() override;
  void SaveOptions() override;
  void SourceChanged() override;
  void ViewData() override;
  TTableDestOptions* TableDest() const { return tableDest_; }
  TDestTableController& Table() { return *table_; }

private:
  // Null until SetOptions runs.
  TTableDestOptions* tableDest_ = nullptr;
  std::unique_ptr<TDestSchemaController> schema_;
  std::unique_ptr<TDestTableController> table_;
};

}  // namespace pelmora
