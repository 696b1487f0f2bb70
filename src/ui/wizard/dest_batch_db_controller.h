#pragma once
// The import type of the tables-to-tables kind (radio group "rgConvertType"): its package,
// view and controller.
#include <string>

#include "ui/wizard/data_convert_controller.h"

class QGroupBox;

namespace pelmora {

class TDestBatchDBOptions;

class TDestBatchDBUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  QGroupBox* rgConvertType = nullptr;
};

class TDestBatchDBView : public TDataConvertView {
public:
  explicit TDestBatchDBView(TDestBatchDBUIPackage& package);
  std::string GetImportType() const;
  void SelectImportType(const std::string& text);

private:
  TDestBatchDBUIPackage& p_;
};

class TDestBatchDBController : public TDataConvertController {
public:
  void SetOptions(TDataConvertModel* model) override;
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  TDestBatchDBOptions* BatchOptions = nullptr;
};

}  // namespace pelmora
