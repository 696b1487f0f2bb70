#pragma once
// The target column of the table map: the target table of each source table, mapped
// automatically or chosen, and each row's result after a run.
#include <memory>
#include <string>
#include <vector>

#include "ui/wizard/data_convert_controller.h"
#include "ui/wizard/item_map_ui_package.h"

namespace pelmora {

class TNToNItemMapOptions;
class TTableCreator;
struct TItemMapItem;

class TItemMapDestColumnView : public TDataConvertView {
public:
  explicit TItemMapDestColumnView(TItemMapUIPackage& package) : p_(package) {}
  virtual void InitColumns() = 0;

protected:
  TItemMapUIPackage& p_;
};

class TTableItemMapDestColumnView : public TItemMapDestColumnView {
public:
  explicit TTableItemMapDestColumnView(TItemMapUIPackage& package);
  ~TTableItemMapDestColumnView() override;
  void InitColumns() override;
  void SetTargetList(const std::vector<std::string>& names);
  void AutoMap();
  std::string GetTargetName(int row) const;
  void SetTargetName(int row, const std::string& name);
  void LoadItems(const std::vector<TItemMapItem>& items);
  void SaveItems(std::vector<TItemMapItem>& items) const;
  bool CheckInput() override;

private:
  std::unique_ptr<TTableCreator> creator_;  // the target's name rules, for the automatic map
};

class TItemMapDestColumnController : public TDataConvertController {
public:
  virtual void SourceChanged() {}
  virtual void DestChanged() {}
  virtual void ConvertFinished() {}
};

class TTableItemMapDestColumnController : public TItemMapDestColumnController {
public:
  void SetOptions(TDataConvertModel* model) override;
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  void SourceChanged() override;
  void DestChanged() override;
  void ConvertFinished() override;
  TTableItemMapDestColumnView& DestView() { return static_cast<TTableItemMapDestColumnView&>(*View); }

private:
  TNToNItemMapOptions* map_ = nullptr;
};

}  // namespace pelmora
