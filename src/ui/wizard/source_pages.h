/*
 * Each page part has three layers: a package of control pointers, a view that holds the package by
 * reference, and a controller that owns the view in View and points at its options type. Call
 * SetOptions to cast the model, then CreateView to build the view from UIPackage; LoadOptions and
 * SaveOptions only act once both View and the options pointer are set. The table-source and
 * schema-choice controllers own a schema controller plus a table or items controller through
 * unique_ptr. The show-data and set controllers own one inner controller the same way. Packages
 * nest by value in the same pattern.
 */
#pragma once
// The source side of the wizards: the table or query page of the one-to-one kinds with its sample
// grid, and the schema-and-tables page of the two set kinds. Packages find the controls, views
// fill and read them from the source catalogue, controllers copy them to and from the session's
// source options.
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "ui/wizard/data_convert_controller.h"

// Forward declarations are enough because only pointers to these Qt classes are held.
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTableWidget;

namespace pelmora {

// Only pointers and references to these are held, so their full definitions live in the
// implementation files.
class TDBDictionary;
class TSourceSchemaOptions;
class TSourceTableOptions;
class TTableSourceOptions;
class TSourceQueryOptions;
class TQuerySourceOptions;
class TSourceItemsOptions;
class TSchemaChoiceOptions;
class TNItemSourceSetOptions;

// ---------------------------------------------------------------------------------------------
// Packages

class TSourceSchemaUIPackage : public TPartUIPackage {
public:
  // Looks up the label, combo and checkbox with FindRequired, so none of the three is optional.
  void Bind(QWidget* owner) override;
  QLabel* lblSourceSchema = nullptr;
  QComboBox* cbbSourceSchema = nullptr;
  QCheckBox* chkShowViews = nullptr;
};

class TSourceTableUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  QLabel* lblSourceTable = nullptr;
  QComboBox* cbbSourceTable = nullptr;
  QAbstractButton* btnShowSourceTableData = nullptr;  // optional
};

// A source page area; it carries the set type it serves.
class TSourceUIPackage : public TPartUIPackage, public TFactoryCreatedObject {
public:
  void InitCreated(TFactoryCreateArgs& args) override;
  // Starts as the one-to-one set type.
  std::string SetType = "SetType1To1";
};

class TTableSourceUIPackage : public TSourceUIPackage {
public:
  void Bind(QWidget* owner) override;
  // The sub-packages are held by value, so views that keep references to them stay valid as long
  // as this package lives.
  TSourceSchemaUIPackage SchemaPackage;
  TSourceTableUIPackage TablePackage;
};

class TSourceQueryUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  QPlainTextEdit* edtSql = nullptr;
  QAbstractButton* btnGetFields = nullptr;  // optional
  QAbstractButton* btnRun = nullptr;        // optional
};

class TQuerySourceUIPackage : public TSourceUIPackage {
public:
  void Bind(QWidget* owner) override;
  TSourceQueryUIPackage QueryPackage;
};

// The inner source package and the optional sample grid "grdData".
class TShowDataSourceUIPackage : public TSourceUIPackage {
public:
  void InitCreated(TFactoryCreateArgs& args) override;
  void Bind(QWidget* owner) override;
  // Returns a non-owning pointer that is null while inner_ is unset.
  TPartUIPackage* Inner() const { return inner_.get(); }
  QTableWidget* grdData = nullptr;

private:
  // Owns the table or query package that sits above the grid.
  std::unique_ptr<TPartUIPackage> inner_;
};

class TSourceItemsUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  QTableWidget* grdTableList = nullptr;  // "grdTableList", else "grdCollectionList"; optional
  QAbstractButton* btnSelectAll = nullptr;
  QAbstractButton* btnSelectNone = nullptr;
};

class TSchemaChoiceUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  TSourceSchemaUIPackage SchemaPackage;
  TSourceItemsUIPackage ItemsPackage;
};

// The source area of the set kinds: the set-choice package of the item type.
class TNItemSourceSetUIPackage : public TSourceUIPackage {
public:
  void InitCreated(TFactoryCreateArgs& args) override;
  void Bind(QWidget* owner) override;
  TPartUIPackage* ChoicePackage() const { return choice_.get(); }
  std::string ItemType;

private:
  // Owns the choice package that ChoicePackage hands out without ownership.
  std::unique_ptr<TPartUIPackage> choice_;
};

// ---------------------------------------------------------------------------------------------
// Views

class TSourceSchemaView : public TDataConvertView {
public:
  explicit TSourceSchemaView(TSourceSchemaUIPackage& package);
  std::string GetSchema() const;
  void SelectSchema(const std::string& name);
  bool GetShowViews() const;
  void SetShowViews(bool flag);
  bool CheckInput() override;

private:
  TSourceSchemaUIPackage& p_;
  // Taken from the source side's dictionary in the constructor. It may be null, and then the
  // schema combo stays unfilled.
  TDBDictionary* dictionary_;
  // Holds the schema text last reported as a change, so the same text is not reported twice.
  QString notified_;
};

class TSourceTableView : public TDataConvertView {
public:
  explicit TSourceTableView(TSourceTableUIPackage& package);
  std::string GetTableName() const;
  void SetSchema(const std::string& name);
  void SetShowViews(bool flag);
  bool GetShowViews() const { return showViews_; }
  void SelectTable(const std::string& name);
  bool CheckInput() override;

private:
  void FillTables();
  TSourceTableUIPackage& p_;
  TDBDictionary* dictionary_;
  std::string schema_;
  bool showViews_ = false;
  QString notified_;  // the table text last reported as a change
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

class TSourceItemsView : public TDataConvertView {
public:
  explicit TSourceItemsView(TSourceItemsUIPackage& package);
  void FillItems(const std::vector<std::string>& names);
  void CheckItems(const std::vector<std::string>& names);
  std::vector<std::string> GetCheckedItems() const;
  bool CheckInput() override;
  // May be null, because the package finds the grid as optional.
  QTableWidget* Grid() const { return p_.grdTableList; }

private:
  TSourceItemsUIPackage& p_;
};

// ---------------------------------------------------------------------------------------------
// Controllers

class TSourceSchemaController : public TDataConvertController {
public:
  void SetOptions(TDataConvertModel* model) override;
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  // Casts *View without a check, so it needs CreateView to have run first.
  TSourceSchemaView& SchemaView() { return static_cast<TSourceSchemaView&>(*View); }
  TSourceSchemaOptions* SchemaOptions = nullptr;
};

class TSourceTableController : public TDataConvertController {
public:
  void SetOptions(TDataConvertModel* model) override;
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  void SchemaChanged(TSourceSchemaOptions& schemaOptions);
  void SelectTable(const std::string& name);
  TSourceTableView& TableView() { return static_cast<TSourceTableView&>(*View); }
  TSourceTableOptions* TableOptions = nullptr;
};

class TTableSourceController : public TSourceController {
public:
  TTableSourceController();
  void SetOptions(TDataConvertModel* model) override;
  void InitUI() override;
  void SelectSourceItem(const std::string& name) override;

private:
  void TableChanged(QObject* sender);
  TTableSourceOptions* tableSource_ = nullptr;
  // Owns the schema and table sub-controllers.
  std::unique_ptr<TSourceSchemaController> schema_;
  std::unique_ptr<TSourceTableController> table_;
};

class TSourceQueryController : public TDataConvertController {
public:
  void SetOptions(TDataConvertModel* model) override;
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  TSourceQueryOptions* QueryOptions = nullptr;
};

class TQuerySourceController : public TSourceController {
public:
  TQuerySourceController();
  void SetOptions(TDataConvertModel* model) override;
  void InitUI() override;
  // A query source has no named item to pick, so the call is ignored.
  void SelectSourceItem(const std::string&) override {}

private:
  std::unique_ptr<TSourceQueryController> query_;
};

// Fills the sample grid of a source page from the source options' columns and sample rows.
class TSourceDataGridMapper {
public:
  // The grid and options pointers are not owned and stay null until they are set.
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
  // Returns the member mapper itself, so settings made through it persist on this controller.
  TSourceDataGridMapper& GridMapper() { return mapper_; }

private:
  // Owns the wrapped table or query source controller.
  std::unique_ptr<TSourceController> inner_;
  TSourceDataGridMapper mapper_;
};

class TSourceItemsController : public TDataConvertController {
public:
  void SetOptions(TDataConvertModel* model) override;
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  void FillItems(const std::vector<std::string>& names);
  TSourceItemsView& ItemsView() { return static_cast<TSourceItemsView&>(*View); }
  TSourceItemsOptions* ItemsOptions = nullptr;
};

class TSchemaChoiceController : public TDataConvertController {
public:
  TSchemaChoiceController();
  void SetOptions(TDataConvertModel* model) override;
  void InitUI() override;

private:
  void FillItemGrid();
  void SchemaChanged(QObject* sender);
  TSchemaChoiceOptions* choice_ = nullptr;
  std::unique_ptr<TSourceSchemaController> schema_;
  std::unique_ptr<TSourceItemsController> items_;
};

class T1ItemSourceSetController : public TSourceSetController {
public:
  void InitCreated(TFactoryCreateArgs& args) override;
  void SetOptions(TDataConvertModel* model) override;
  void InitUI() override;
  // Returns a non-owning pointer to the owned child source controller.
  TSourceController* Source() const { return child_.get(); }

private:
  std::unique_ptr<TSourceController> child_;
};

class TNItemSourceSetController : public TSourceSetController {
public:
  void InitCreated(TFactoryCreateArgs& args) override;
  void SetOptions(TDataConvertModel* model) override;
  void InitUI() override;
  void ApplyChoice();

private:
  // Is typed as the plain controller base, which can also hold TSchemaChoiceController, since that
  // type is not a source controller.
  std::unique_ptr<TDataConvertController> child_;
};

}  // namespace pelmora
