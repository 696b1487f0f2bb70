#pragma once
// "Create Table": a table description as a form (schema, name, a grid of columns and a grid of
// indexes), checked before the table creator of the database kind builds and runs its statements.
// The form can also show those statements ("View SQL") and serve as a read-only view of an
// existing table's structure.
#include <QDialog>
#include <string>
#include <vector>

#include "db/table_info.h"
#include "platform/class_registry.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace pelmora {

class TDBDictionary;
class TSqlMessageForm;
class TTableCreator;

class TCreateTableDlg : public QDialog, public TObject {
  Q_OBJECT
public:
  // Columns of grdColumns and grdIndexes.
  enum { clmFieldName, clmDataType, clmDefaultValue, clmNotNull, clmPK, clmAutoInc };
  enum { clmIndexName, clmColumns, clmIndexType };

  explicit TCreateTableDlg(QWidget* parent = nullptr);
  ~TCreateTableDlg() override;

  // Shows the structure only: OK closes, nothing can be changed.
  void SetViewOnly();
  bool ViewOnly() const { return viewOnly_; }
  // The creator of the database kind (not owned): its data types and what it supports.
  void SetCreator(TTableCreator* creator);
  // The catalogue reader (not owned): the schema list, shown for server databases only.
  void SetDictionary(TDBDictionary* dictionary);
  void SelectSchema(const std::string& name);
  void SetTableName(const std::string& name);
  std::string GetTableName() const;
  // column name = type (not owned); LoadFieldList fills the grid from it.
  void SetFieldList(const TNameValueList* fields) { fieldList_ = fields; }
  void LoadFieldList();
  void LoadTableInfo(const TTableInfo& info);
  void CollectTableInfo(TTableInfo& info) const;
  // Checks the form; the first problem is shown in a message box and false returned.
  bool Validate();
  void PreviewSql();
  // Creates the table and its indexes and shows the outcome with the statements.
  bool RunCreate();
  bool Created() const { return created_; }

  // Components (object names as in the form design).
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QToolButton* btnChangeView;
  QWidget* pnlDesign;
  QWidget* pnlSql;
  QLabel* lblSchema;
  QComboBox* cbbSchema;
  QLineEdit* edtTableName;
  QTabWidget* pcTable;
  QWidget* tsColumns;
  QWidget* tsIndexes;
  QTableWidget* grdColumns;
  QTableWidget* grdIndexes;
  QToolButton* btnInsertColumn;
  QToolButton* btnDeleteColumn;
  QToolButton* btnInsertIndex;
  QToolButton* btnDeleteIndex;
  QPlainTextEdit* synSql;
  TSqlMessageForm& MessageForm() { return *messageForm_; }

  void ShowSqlView();
  void ShowFormView();

private:
  void OKClick();
  void InsertRow(QTableWidget* grid);
  void DeleteRow(QTableWidget* grid, const char* what);
  void AddColumnRow(int row, const std::string& name, const std::string& type, const std::string& defaultValue,
                    bool notNull, bool pk, bool autoInc);
  void AddIndexRow(int row, const std::string& name, const std::string& columns, const std::string& kind);
  void ClearGrids();
  // The names cleaned for the kind and made unique (without case), in order.
  std::vector<std::string> UniqueFieldNames(const std::vector<std::string>& names) const;
  bool Fail(QTableWidget* grid, int row, int column, const std::string& message);
  std::string CellText(QTableWidget* grid, int row, int column) const;
  bool IsChecked(int row, int column) const;

  TSqlMessageForm* messageForm_;
  QStackedLayout* stack_;
  TTableCreator* creator_ = nullptr;
  TDBDictionary* dictionary_ = nullptr;
  const TNameValueList* fieldList_ = nullptr;
  bool viewOnly_ = false;
  bool created_ = false;
  class TComboDelegate* typeDelegate_;
};

}  // namespace pelmora
