/*
 * Declares the schema part's package, view and controller. The view fills the box from the target
 * dictionary, and the controller copies the chosen text into TDestSchemaOptions::DestSchema and
 * back.
 */
#pragma once
// The target schema box (with the optional grid of its tables): its package, view and
// controller.
#include <string>

#include "ui/wizard/data_convert_controller.h"

class QComboBox;
class QLabel;
class QTableWidget;

namespace pelmora {

class TDBDictionary;
class TDestSchemaOptions;

class TDestSchemaUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  QLabel* lblDestSchema = nullptr;
  QComboBox* cbbDestSchema = nullptr;
  QTableWidget* grdTableList = nullptr;  // optional
};

class TDestSchemaView : public TDataConvertView {
public:
  explicit TDestSchemaView(TDestSchemaUIPackage& package);
  std::string GetSchema() const;
  void SelectSchema(const std::string& name);

private:
  void FillTableGrid();
  TDestSchemaUIPackage& p_;
  TDBDictionary* dictionary_;
};

class TDestSchemaController : public TDataConvertController {
public:
  void SetOptions(TDataConvertModel* model) override;
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  // Valid only after CreateView has set View.
  TDestSchemaView& SchemaView() { return static_cast<TDestSchemaView&>(*View); }
  TDestSchemaOptions* SchemaOptions = nullptr;
};

}  // namespace pelmora
