/*
 * Declares the schema area in three layers: a package holding the label, the schema combo box and
 * the Show Views check box; a view that reads and sets the schema and flag through that package;
 * and a controller that owns the view and points at its TSourceSchemaOptions.
 */
#pragma once
// The source schema box with Show Views: its package, view and controller.
#include <QString>
#include <string>

#include "ui/wizard/data_convert_controller.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace pelmora {

class TDBDictionary;
class TSourceSchemaOptions;

class TSourceSchemaUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  QLabel* lblSourceSchema = nullptr;
  QComboBox* cbbSourceSchema = nullptr;
  QCheckBox* chkShowViews = nullptr;
};

class TSourceSchemaView : public TDataConvertView {
public:
  explicit TSourceSchemaView(TSourceSchemaUIPackage& package);
  std::string GetSchema() const;
  void SelectSchema(const std::string& name);
  bool GetShowViews() const;
  void SetShowViews(bool flag);
  bool CheckInput() override;

private:
  TSourceSchemaUIPackage& p_;
  TDBDictionary* dictionary_;
  QString notified_;
};

class TSourceSchemaController : public TDataConvertController {
public:
  void SetOptions(TDataConvertModel* model) override;
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  // This is an unchecked downcast, valid only while View is non-null and holds a
  // TSourceSchemaView.
  TSourceSchemaView& SchemaView() { return static_cast<TSourceSchemaView&>(*View); }
  TSourceSchemaOptions* SchemaOptions = nullptr;
};

}  // namespace pelmora
