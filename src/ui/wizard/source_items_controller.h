/*
 * Declares the package, view and controller of the include grid; the view holds the package by
 * reference, so the package has to outlive it.
 */
#pragma once
// The grid of source tables to include, with Select All and Select None.
#include <string>
#include <vector>

#include "ui/wizard/data_convert_controller.h"

class QAbstractButton;
class QTableWidget;

namespace pelmora {

class TSourceItemsOptions;

class TSourceItemsUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  QTableWidget* grdTableList = nullptr;  // "grdTableList", else "grdCollectionList"; optional
  QAbstractButton* btnSelectAll = nullptr;
  QAbstractButton* btnSelectNone = nullptr;
};

class TSourceItemsView : public TDataConvertView {
public:
  explicit TSourceItemsView(TSourceItemsUIPackage& package);
  void FillItems(const std::vector<std::string>& names);
  void CheckItems(const std::vector<std::string>& names);
  std::vector<std::string> GetCheckedItems() const;
  bool CheckInput() override;
  QTableWidget* Grid() const { return p_.grdTableList; }

private:
  TSourceItemsUIPackage& p_;
};

class TSourceItemsController : public TDataConvertController {
public:
  void SetOptions(TDataConvertModel* model) override;
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  void FillItems(const std::vector<std::string>& names);
  // Valid only once CreateView has made View; the cast relies on CreateView making a
  // TSourceItemsView.
  TSourceItemsView& ItemsView() { return static_cast<TSourceItemsView&>(*View); }
  // Null until SetOptions; the load, save and fill steps skip their work while it is.
  TSourceItemsOptions* ItemsOptions = nullptr;
};

}  // namespace pelmora
