#pragma once
// The Fields column of the table map: a click opens Map Fields for the row's table pair.
#include <functional>
#include <memory>
#include <string>

#include "ui/wizard/data_convert_controller.h"
#include "ui/wizard/fields_mapper.h"
#include "ui/wizard/item_map_ui_package.h"

class QTableWidget;

namespace pelmora {

class TNToNItemMapOptions;
class TTableItemMapDestColumnOptions;
class TTableFieldMapController;

class TItemMapFiledsConfigColumnView : public TDataConvertView {
public:
  explicit TItemMapFiledsConfigColumnView(TItemMapUIPackage& package);
  std::function<void(int row)> OnConfigFields;

private:
  TItemMapUIPackage& p_;
};

class TItemMapFiledsConfigColumnController : public TDataConvertController {
public:
  virtual void ItemsChanged() {}
};

class TTableItemMapFiledsConfigColumnController : public TItemMapFiledsConfigColumnController {
public:
  TTableItemMapFiledsConfigColumnController();
  ~TTableItemMapFiledsConfigColumnController() override;
  void SetOptions(TDataConvertModel* model) override;
  void CreateView() override;
  void LoadOptions() override;
  bool CheckOptions() override;
  void ItemsChanged() override;
  TFieldsMapper& Mapper() { return *mapper_; }
  // Opens Map Fields for the row (what a click on its Fields cell does).
  void ConfigFields(int row);

private:
  void SelectPair(int row);
  void StoreRow(int row);
  void AutoConfigRow(int row);
  bool HasExistingTarget(int row) const;
  std::string SourceName(int row) const;
  std::string TargetName(int row) const;
  QTableWidget* Grid() const;
  TSourceOptions* CurrentSource() const;
  TSessionDestOptions* CurrentDest() const;

  TNToNItemMapOptions* map_ = nullptr;
  TTableItemMapDestColumnOptions* destColumns_ = nullptr;
  std::unique_ptr<TTableFieldMapController> fieldMap_;
  std::unique_ptr<TFieldsMapper> mapper_;
};

}  // namespace pelmora
