/*
 * Declares the query source's UI package, which holds only the query part bound from the same
 * owner widget, and its controller.
 */
#pragma once
// The query source of "QueryToTable".
#include <memory>
#include <string>

#include "ui/wizard/data_convert_controller.h"
#include "ui/wizard/source_query_controller.h"
#include "ui/wizard/source_ui_package.h"

namespace pelmora {

class TQuerySourceUIPackage : public TSourceUIPackage {
public:
  void Bind(QWidget* owner) override;
  TSourceQueryUIPackage QueryPackage;
};

class TQuerySourceController : public TSourceController {
public:
  TQuerySourceController();
  void SetOptions(TDataConvertModel* model) override;
  void InitUI() override;
  // A query has no source items to pick, so the selection is ignored.
  void SelectSourceItem(const std::string&) override {}

private:
  std::unique_ptr<TSourceQueryController> query_;
};

}  // namespace pelmora
