#pragma once
// The column map of the target page and of the Map Fields dialog (one row per source column: include,
// source column, target column, date or number format, NULLIF) and the preview grid of the summary
// page (the sample rows under the mapped target names, unmapped columns hidden).
#include <functional>
#include <string>
#include <vector>

#include "ui/wizard/data_convert_controller.h"

class QAbstractButton;
class QCheckBox;
class QTableWidget;

namespace pelmora {

class TTableDestOptions;

class TFieldMapUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  QCheckBox* cbMapColumns = nullptr;  // optional
  QTableWidget* grdFields = nullptr;
  QAbstractButton* btnSelectAll = nullptr;
  QAbstractButton* btnSelectNone = nullptr;
};

class TFieldMapView : public TDataConvertView {
public:
  explicit TFieldMapView(TFieldMapUIPackage& package);

  bool CheckInput() override;
  virtual void AfterFormatsSet() {}
  virtual std::string GetTargetField(int row) const = 0;
  virtual void SetTargetField(int row, const std::string& name) = 0;
  virtual bool GetFlag(int) const { return false; }
  virtual void SetFlag(int, bool) {}

  int RowCount() const;
  virtual void SetRowCount(int n);
  int SelectedRow() const;
  bool GetInclude(int row) const;
  void SetInclude(int row, bool value);
  std::string GetSourceField(int row) const;
  void SetSourceField(int row, const std::string& name);
  std::string GetFormat(int row) const;
  void SetFormat(int row, const std::string& text);
  std::string GetNullIf(int row) const;
  void SetNullIf(int row, const std::string& text);
  void ClearRow(int row);
  void MapRow(int row, const std::string& name);
  void SetFormats(const std::vector<std::string>& list);
  bool GetMapColumns() const;
  void SetMapColumns(bool value);
  QTableWidget* Grid() const { return p_.grdFields; }

protected:
  TFieldMapUIPackage& p_;

private:
  void ShowMap(bool show);
  bool formatsHidden_ = false;
};

class TTableFieldMapView : public TFieldMapView {
public:
  explicit TTableFieldMapView(TFieldMapUIPackage& package);
  std::string GetTargetField(int row) const override;
  void SetTargetField(int row, const std::string& name) override;
  void SetRowCount(int n) override;
  void SetTargetList(const std::vector<std::string>& list);

  // The user picked a target in the list column of the row.
  std::function<void(int column, int row)> OnTargetChanged;
};

class TTableFieldMapController : public TFieldMapController {
public:
  void CreateView() override;
  void SetDestOptions(TSessionDestOptions* destOptions) override;
  void FillSourceFields() override;
  void FillDestFields() override;
  void SourceChanged() override;
  void DestChanged() override;
  bool CheckOptions() override;
  void SaveOptions() override;
  void LoadOptions() override;

  // The date format of source column row for the target field (the destination's matcher).
  std::string DetectDateFormat(const std::string& targetField, int row);
  void AutoMap();
  // The whole grid as a field-map string, and back.
  std::string GetFieldMapString() const;
  void SetFieldMapString(const std::string& text);
  TTableFieldMapView& MapView() { return static_cast<TTableFieldMapView&>(*View); }

private:
  // Each included row's date format readable for its target column; a message naming the row otherwise.
  bool CheckDateFormats();
  void TargetChanged(int column, int row);
  void GiveFormats();
  TTableDestOptions* tableDest_ = nullptr;
};

class TGridPreviewUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  QTableWidget* grdPreview = nullptr;
};

class TGridPreviewController : public TPreviewController {
public:
  void CreateView() override;
  void LoadOptions() override;
  void SelectColumn(int index) override;
  void SourceChanged() override;
  void FieldMapChanged() override;

private:
  void Reset();
  void Data();
  void Headers();
  void Hide();
  void Widen(int column, const std::string& text);
  QTableWidget* grid_ = nullptr;
};

}  // namespace pelmora
