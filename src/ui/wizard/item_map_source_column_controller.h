/*
 * Declares the abstract source-column view over the item map package, the table version that
 * fills, ticks and reads the grid's source cells, and the controller that binds that view to the
 * item map options.
 */
#pragma once
// The source column of the table map: which source tables are included.
#include <string>
#include <vector>

#include "ui/wizard/data_convert_controller.h"
#include "ui/wizard/item_map_ui_package.h"

namespace pelmora {

class TNToNItemMapOptions;

class TItemMapSourceColumnView : public TDataConvertView {
public:
  explicit TItemMapSourceColumnView(TItemMapUIPackage& package) : p_(package) {}
  virtual void InitColumns() = 0;

protected:
  // A reference to the package: the view does not own it, so the package must outlive the view.
  TItemMapUIPackage& p_;
};

class TTableItemMapSourceColumnView : public TItemMapSourceColumnView {
public:
  explicit TTableItemMapSourceColumnView(TItemMapUIPackage& package);
  void InitColumns() override;
  void FillSourceItems(const std::vector<std::string>& names);
  void CheckSourceItems(const std::vector<std::string>& names);
  std::vector<std::string> GetCheckedSourceItems() const;
  std::string GetSourceName(int row) const;
  bool CheckInput() override;
};

class TItemMapSourceColumnController : public TDataConvertController {
public:
  virtual void SourceChanged() {}
};

class TTableItemMapSourceColumnController : public TItemMapSourceColumnController {
public:
  void SetOptions(TDataConvertModel* model) override;
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  void FillFromSourceSet();
  // The cast is unchecked and is valid only after CreateView has set View.
  TTableItemMapSourceColumnView& SourceView() { return static_cast<TTableItemMapSourceColumnView&>(*View); }

private:
  // Set by SetOptions; it is null until then, and the load, save and fill calls check it.
  TNToNItemMapOptions* map_ = nullptr;
};

}  // namespace pelmora
