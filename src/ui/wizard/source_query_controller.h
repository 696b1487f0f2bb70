/*
 * The view refers to its package by reference, so the package must outlive the view. QueryOptions
 * stays null until SetOptions casts the model, and the load and save methods skip their work until
 * then.
 */
#pragma once
// The source query text: its package, view and controller.
#include <string>

#include "ui/wizard/data_convert_controller.h"

class QAbstractButton;
class QPlainTextEdit;

namespace pelmora {

class TSourceQueryOptions;

class TSourceQueryUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  QPlainTextEdit* edtSql = nullptr;
  QAbstractButton* btnGetFields = nullptr;  // optional
  QAbstractButton* btnRun = nullptr;        // optional
};

class TSourceQueryView : public TDataConvertView {
public:
  explicit TSourceQueryView(TSourceQueryUIPackage& package);
  std::string GetSql() const;
  void SetSql(const std::string& text);
  bool CheckInput() override;

private:
  TSourceQueryUIPackage& p_;
};

class TSourceQueryController : public TDataConvertController {
public:
  void SetOptions(TDataConvertModel* model) override;
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  TSourceQueryOptions* QueryOptions = nullptr;
};

}  // namespace pelmora
