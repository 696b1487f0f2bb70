/*
 * Declares the target side in three layers: UI packages hold the widgets looked up by name on a
 * page, views fill and read those widgets from the target dictionary, and controllers copy between
 * a view and one options object. A controller's SetOptions casts the model to its options type and
 * CreateView wraps its package in a view. LoadOptions and SaveOptions then move values each way.
 * The set controllers own their children through unique_ptr and pass options, source changes and
 * data viewing down to them.
 */
#pragma once
// The target side of the wizards: the schema, table, load type and update key of the kinds that
// write into one table, and the schema and import type of the tables-to-tables kind. Lists come
// from the target catalogue; the controllers copy the page to and from the destination options.
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "ui/wizard/data_convert_controller.h"

class QAbstractButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QTableWidget;

namespace pelmora {

class TDBDictionary;
class TDestTableCreator;
class TDestSchemaOptions;
class TDestTableOptions;
class TTableDestOptions;
class TDestBatchDBOptions;
class TSchemaContainOptions;

// The schema label and box are required; the table grid may be left null by Bind, so any code
// reaching it checks first.
class TDestSchemaUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  QLabel* lblDestSchema = nullptr;
  QComboBox* cbbDestSchema = nullptr;
  QTableWidget* grdTableList = nullptr;  // optional
};

// The two show-table buttons may stay null after Bind; the other widgets are required.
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

// Embeds the schema and table packages by value, so their widget pointers live exactly as long as
// this package.
class TTableDestUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  TDestSchemaUIPackage SchemaPackage;
  TDestTableUIPackage TablePackage;
};

class TDestBatchDBUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  QGroupBox* rgConvertType = nullptr;
};

class TSchemaContainUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  TDestSchemaUIPackage SchemaPackage;
  TDestBatchDBUIPackage BatchPackage;
};

// Made by the object factory: InitCreated records the item type and takes ownership of an inner
// package. Bind only passes through to that inner package and does nothing when there is none.
class TNItemDestSetUIPackage : public TPartUIPackage, public TFactoryCreatedObject {
public:
  void InitCreated(TFactoryCreateArgs& args) override;
  void Bind(QWidget* owner) override;
  TPartUIPackage* ContainPackage() const { return contain_.get(); }
  std::string ItemType;

private:
  std::unique_ptr<TPartUIPackage> contain_;
};

// ---------------------------------------------------------------------------------------------

class TDestSchemaView : public TDataConvertView {
public:
  explicit TDestSchemaView(TDestSchemaUIPackage& package);
  std::string GetSchema() const;
  void SelectSchema(const std::string& name);

private:
  void FillTableGrid();
  // Refers to the package, which must outlive the view.
  TDestSchemaUIPackage& p_;
  // May be null when there is no target side; every use checks it.
  TDBDictionary* dictionary_;
};

class TDestTableView : public TDataConvertView {
public:
  explicit TDestTableView(TDestTableUIPackage& package);
  ~TDestTableView() override;
  std::string GetTableName() const;
  // Refills the table list only when the name differs from the current schema_.
  void SetSchema(const std::string& name);
  const std::string& Schema() const { return schema_; }
  void SelectTable(const std::string& name);
  // Raises OnChange only when the name matched a table.
  void SelectTableAndNotify(const std::string& name);
  std::string GetLoadType() const;
  void SelectLoadType(const std::string& name);
  std::string GetUpdateKey() const;
  void SelectUpdateKey(const std::string& name);
  // Not owned; New Table does nothing while this is null.
  void SetSourceOptions(TSourceOptions* sourceOptions) { sourceOptions_ = sourceOptions; }
  bool CheckInput() override;
  void RefreshTables();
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

class TDestBatchDBView : public TDataConvertView {
public:
  explicit TDestBatchDBView(TDestBatchDBUIPackage& package);
  std::string GetImportType() const;
  void SelectImportType(const std::string& text);

private:
  TDestBatchDBUIPackage& p_;
};

// ---------------------------------------------------------------------------------------------

class TDestSchemaController : public TDataConvertController {
public:
  void SetOptions(TDataConvertModel* model) override;
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  // Valid only after CreateView has set View.
  TDestSchemaView& SchemaView() { return static_cast<TDestSchemaView&>(*View); }
  // Set by SetOptions and not owned; LoadOptions and SaveOptions do nothing while it is null.
  TDestSchemaOptions* SchemaOptions = nullptr;
};

class TDestTableController : public TDestController {
public:
  void SetOptions(TDataConvertModel* model) override;
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  void SourceChanged() override;
  void ViewData() override;
  // Copies the new schema into the options even when no view exists, and into the view when one
  // does.
  void SchemaChanged(TDestSchemaOptions& schemaOptions);
  void SetSourceOptionsForView(TSourceOptions* sourceOptions);
  TDestTableView& TableView() { return static_cast<TDestTableView&>(*View); }
  TDestTableOptions* TableOptions = nullptr;
};

class TTableDestController : public TDestController {
public:
  TTableDestController();
  void SetOptions(TDataConvertModel* model) override;
  void InitUI() override;
  void SaveOptions() override;
  void SourceChanged() override;
  void ViewData() override;
  TTableDestOptions* TableDest() const { return tableDest_; }
  // Dereferences table_, so it must have been created first.
  TDestTableController& Table() { return *table_; }

private:
  TTableDestOptions* tableDest_ = nullptr;
  std::unique_ptr<TDestSchemaController> schema_;
  std::unique_ptr<TDestTableController> table_;
};

class TDestBatchDBController : public TDataConvertController {
public:
  void SetOptions(TDataConvertModel* model) override;
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  TDestBatchDBOptions* BatchOptions = nullptr;
};

class TDestSetContainController : public TDataConvertController {
public:
  // The default ignores the source; containers that care override it.
  virtual void SourceChanged(TSourceOptions* sourceOptions) { (void)sourceOptions; }
};

class TSchemaContainController : public TDestSetContainController {
public:
  TSchemaContainController();
  void SetOptions(TDataConvertModel* model) override;
  void InitUI() override;

private:
  std::unique_ptr<TDestSchemaController> schema_;
  std::unique_ptr<TDestBatchDBController> batch_;
};

class T1ItemDestSetController : public TDestSetController {
public:
  void InitCreated(TFactoryCreateArgs& args) override;
  void SetOptions(TDataConvertModel* model) override;
  void SetSourceSetOptions(TSourceSetOptions* sourceSetOptions) override;
  void InitUI() override;
  void SourceChanged() override;
  void ViewData() override;
  // Null until InitCreated has built the child.
  TDestController* Dest() const { return child_.get(); }

private:
  std::unique_ptr<TDestController> child_;
};

class TNItemDestSetController : public TDestSetController {
public:
  void InitCreated(TFactoryCreateArgs& args) override;
  void SetOptions(TDataConvertModel* model) override;
  void InitUI() override;
  void SourceChanged() override;
  void ViewData() override;

private:
  std::unique_ptr<TDestSetContainController> child_;
  std::unique_ptr<TDestController> aside_;  // serves ViewData: the current (last written) table
};

}  // namespace pelmora
