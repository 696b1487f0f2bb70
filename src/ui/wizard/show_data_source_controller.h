#pragma once
// A table or query source with the sample grid "grdData" under it, and the mapper that
// fills that grid from the source options' columns and sample rows.
#include <memory>
#include <string>

#include "ui/wizard/data_convert_controller.h"
#include "ui/wizard/source_ui_package.h"

class QTableWidget;

namespace pelmora {

// The inner source package and the optional sample grid "grdData".
class TShowDataSourceUIPackage : public TSourceUIPackage {
public:
  void InitCreated(TFactoryCreateArgs& args) override;
  void Bind(QWidget* owner) override;
  TPartUIPackage* Inner() const { return inner_.get(); }
  QTableWidget* grdData = nullptr;

private:
  std::unique_ptr<TPartUIPackage> inner_;
};

// Fills the sample grid of a source page from the source options' columns and sample rows.
class TSourceDataGridMapper {
public:
  void SetGrid(QTableWidget* grid) { grid_ = grid; }
  void SetSourceOptions(TSourceOptions* options) { options_ = options; }
  void Refill();

private:
  QTableWidget* grid_ = nullptr;
  TSourceOptions* options_ = nullptr;
};

// The table or query source with the sample grid under it.
class TShowDataSourceController : public TSourceController {
public:
  void InitCreated(TFactoryCreateArgs& args) override;
  void SetOptions(TDataConvertModel* model) override;
  void InitUI() override;
  void SelectSourceItem(const std::string& name) override;
  TSourceDataGridMapper& GridMapper() { return mapper_; }

private:
  std::unique_ptr<TSourceController> inner_;
  TSourceDataGridMapper mapper_;
};

}  // namespace pelmora
