/*
 * Declares the target table part's package, view and controller. The package holds widgets found
 * by name, and the view fills them from the target dictionary and owns the create-table dialog.
 * The controller copies the view's state into TDestTableOptions and back.
 */
#pragma once
// The target table with its load type and update key, New Table and the table list's refresh:
// its package, view and controller.
#include <memory>
#include <string>

#include "ui/wizard/data_convert_controller.h"

class QAbstractButton;
class QComboBox;
class QLabel;

namespace pelmora {

class TDBDictionary;
class TDestTableCreator;
class TDestSchemaOptions;
class TDestTableOptions;

class TDestTableUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  QComboBox* cbbDestTable = nullptr;
  QAbstractButton* btnNewTable = nullptr;
  QAbstractButton* btnRefreshTables = nullptr;
  QComboBox* cbbLoadType = nullptr;
  QLabel* lblUpdateKey = nullptr;
  QComboBox* cbbUpdateKey = nullptr;
  QAbstractButton* btnShowTableData = nullptr;   // optional
  QAbstractButton* btnShowTableCount = nullptr;  // optional
};

class TDestTableView : public TDataConvertView {
public:
  explicit TDestTableView(TDestTableUIPackage& package);
  // Defaulted in the source file, where the forward-declared creator type is complete.
  ~TDestTableView() override;
  std::string GetTableName() const;
  void SetSchema(const std::string& name);
  // The schema the table list was last filled for; it starts as the dictionary's current schema.
  const std::string& Schema() const { return schema_; }
  void SelectTable(const std::string& name);
  void SelectTableAndNotify(const std::string& name);
  std::string GetLoadType() const;
  void SelectLoadType(const std::string& name);
  std::string GetUpdateKey() const;
  void SelectUpdateKey(const std::string& name);
  // Not owned; New Table does nothing while it is null.
  void SetSourceOptions(TSourceOptions* sourceOptions) { sourceOptions_ = sourceOptions; }
  bool CheckInput() override;
  void RefreshTables();
  // Null when there was no target side at construction, and New Table is then disabled.
  TDestTableCreator* Creator() const { return creator_.get(); }

private:
  void FillTables();
  void ReloadUpdateKeys();
  void ShowUpdateKey();
  void NewTable();
  TDestTableUIPackage& p_;
  TDBDictionary* dictionary_;
  std::string schema_;
  TSourceOptions* sourceOptions_ = nullptr;
  std::unique_ptr<TDestTableCreator> creator_;  // New Table: the create-table dialog for the source
};

class TDestTableController : public TDestController {
public:
  void SetOptions(TDataConvertModel* model) override;
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  void SourceChanged() override;
  void ViewData() override;
  void SchemaChanged(TDestSchemaOptions& schemaOptions);
  void SetSourceOptionsForView(TSourceOptions* sourceOptions);
  // Valid only after CreateView has set View.
  TDestTableView& TableView() { return static_cast<TDestTableView&>(*View); }
  // Set by SetOptions and not owned. Load, save and ViewData do nothing while it is null.
  TDestTableOptions* TableOptions = nullptr;
};

}  // namespace pelmora
