#pragma once
// The run options of the summary page: which rows to convert ("All", or "Part" with a row count
// and rows to skip), how many erroneous rows to allow, and the log file.
#include <string>

#include "ui/wizard/data_convert_controller.h"

class QComboBox;
class QLabel;
class QSpinBox;

namespace pelmora {

class TFileNameEdit;
class TConvertRowsSelectOptions;
class TConvertMiscOptions;

class TConvertRowsSelectUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  QComboBox* cbbConvertRows = nullptr;
  QSpinBox* edtConvertRows = nullptr;
  QSpinBox* edtSkipRows = nullptr;
  QLabel* lblSkipRows = nullptr;
};

class TConvertRowsSelectView : public TDataConvertView {
public:
  explicit TConvertRowsSelectView(TConvertRowsSelectUIPackage& package);
  // Shows the row-count and skip boxes for "Part".
  void ShowPartControls(bool show);

  QComboBox* cbbConvertRows;
  QSpinBox* edtConvertRows;
  QSpinBox* edtSkipRows;
  QLabel* lblSkipRows;
};

class TConvertRowsSelectController : public TDataConvertController {
public:
  void CreateView() override;
  void SaveOptions() override;
  void LoadOptions() override;
  void SetOptions(TDataConvertModel* model) override;
  TConvertRowsSelectView& RowsView() { return static_cast<TConvertRowsSelectView&>(*View); }

private:
  TConvertRowsSelectOptions* rowsOptions_ = nullptr;
};

class TConvertMiscUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  QSpinBox* edtErrorsToAllow = nullptr;
  TFileNameEdit* edtLogFile = nullptr;
};

// Without a view: it keeps the two controls itself.
class TConvertMiscController : public TDataConvertController {
public:
  void CreateView() override;
  void SaveOptions() override;
  void LoadOptions() override;
  void SetOptions(TDataConvertModel* model) override;

  // The proposed log file: the application data folder, today's date as yyyymmdd, ".log".
  static std::string DefaultLogFile();

private:
  // A name that cannot be written is reported and cleared.
  void CheckLogFile();

  TConvertMiscUIPackage* package_ = nullptr;
  TConvertMiscOptions* miscOptions_ = nullptr;
};

}  // namespace pelmora
