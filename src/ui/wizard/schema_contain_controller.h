/*
 * Declares the UI package and controller of the tables-to-tables target, plus the base for
 * target-set controllers, whose SourceChanged hook ignores the new source options unless a
 * subclass overrides it.
 */
#pragma once
// The target of the tables-to-tables kind: the schema and import type areas together.
#include <memory>

#include "ui/wizard/data_convert_controller.h"
#include "ui/wizard/dest_batch_db_controller.h"
#include "ui/wizard/dest_schema_controller.h"

namespace pelmora {

class TSchemaContainUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  TDestSchemaUIPackage SchemaPackage;
  TDestBatchDBUIPackage BatchPackage;
};

class TDestSetContainController : public TDataConvertController {
public:
  // The default does nothing, so any target-set controller can be told of a source change without
  // knowing its kind.
  virtual void SourceChanged(TSourceOptions* sourceOptions) { (void)sourceOptions; }
};

class TSchemaContainController : public TDestSetContainController {
public:
  TSchemaContainController();
  void SetOptions(TDataConvertModel* model) override;
  void InitUI() override;

private:
  std::unique_ptr<TDestSchemaController> schema_;
  std::unique_ptr<TDestBatchDBController> batch_;
};

}  // namespace pelmora
