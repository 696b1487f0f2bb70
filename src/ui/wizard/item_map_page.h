#pragma once
// The table map page of the tables-to-tables wizard: one row per chosen source table with the
// target table it goes into (an existing one or "To Be Created") and a Fields cell that opens the
// Map Fields dialog for the pair. Three column controllers share the grid and the item map options.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/wizard/data_convert_controller.h"

class QAbstractButton;
class QTableWidget;

namespace pelmora {

class TNToNItemMapOptions;
class TTableItemMapDestColumnOptions;
class TTableCreator;
class TTableFieldMapController;
class TFieldMapUIPackage;
class TMapFieldsDlg;
struct TItemMapItem;

class TItemMapUIPackage : public TItemMapPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  QTableWidget* grdTables = nullptr;
  QAbstractButton* btnSelectAll = nullptr;
  QAbstractButton* btnSelectNone = nullptr;
};

// Grid columns of the table map.
enum TItemMapColumn { imcInclude = 0, imcSource = 1, imcTarget = 2, imcFields = 3, imcResult = 4, imcRows = 5 };

class TItemMapSourceColumnView : public TDataConvertView {
public:
  explicit TItemMapSourceColumnView(TItemMapUIPackage& package) : p_(package) {}
  virtual void InitColumns() = 0;

protected:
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

class TItemMapFiledsConfigColumnView : public TDataConvertView {
public:
  explicit TItemMapFiledsConfigColumnView(TItemMapUIPackage& package);
  std::function<void(int row)> OnConfigFields;

private:
  TItemMapUIPackage& p_;
};

// Map Fields for one table pair: the dialog with a column map bound to it.
class TFieldsMapper {
public:
  TFieldsMapper();
  ~TFieldsMapper();
  // Keeps the column-map controller (not owned) and binds it to the dialog.
  void SetController(TTableFieldMapController* controller);
  void SetOptions(TSourceOptions* source, TSessionDestOptions* dest);
  // Shows the dialog modally for the source table; true when closed with OK.
  bool Execute(const std::string& sourceName, const std::string& storedMap);
  void AutoMapItem();
  std::string GetMapString() const;
  TMapFieldsDlg& Dialog() { return *dialog_; }

private:
  std::unique_ptr<TMapFieldsDlg> dialog_;
  std::unique_ptr<TFieldMapUIPackage> package_;
  TTableFieldMapController* controller_ = nullptr;
  TSourceOptions* source_ = nullptr;
  TSessionDestOptions* dest_ = nullptr;
  std::string sourceName_;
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
  TTableItemMapSourceColumnView& SourceView() { return static_cast<TTableItemMapSourceColumnView&>(*View); }

private:
  TNToNItemMapOptions* map_ = nullptr;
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

class TNToNItemMapController : public TItemMapController {
public:
  void InitCreated(TFactoryCreateArgs& args) override;
  void SetOptions(TDataConvertModel* model) override;
  void InitUI() override;
  void SourceChanged() override;
  void DestChanged() override;
  void ConvertFinished() override;
  TTableItemMapFiledsConfigColumnController* FieldsConfig() const;

private:
  std::unique_ptr<TTableItemMapSourceColumnController> source_;
  std::unique_ptr<TTableItemMapDestColumnController> dest_;
  std::unique_ptr<TItemMapFiledsConfigColumnController> fields_;
};

}  // namespace pelmora
