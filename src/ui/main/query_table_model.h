#pragma once
// The item model of a result grid: rows of a data-access query read on demand (FetchRows at a
// time, canFetchMore/fetchMore), values as the fields' texts, bytes shown as upper-case hex.
// When the result can be written back (TQueryUpdateTarget), cells can be edited and rows inserted
// or deleted; the changes are kept until ApplyUpdates writes them in one transaction.
#include <QAbstractTableModel>
#include <optional>
#include <string>
#include <vector>

#include "platform/field_type.h"

namespace pelmora {

class TDBDictionary;
class TUniConnection;
class TUniQuery;

// The table a result reads and how its rows are found again.
struct TQueryUpdateTarget {
  std::string QualifiedTable;            // quoted, ready for statements
  std::vector<std::string> ColumnNames;  // quoted table column (or the rowid's name) of each result column
  std::vector<int> KeyColumns;           // result columns that find a row
  int RowIdColumn = -1;                  // result column of the SQLite rowid added for editing, or -1
};

// What a statement needs to become editable, found before it runs.
struct TEditablePlan {
  std::string Schema, Table;             // as the catalogue names them
  bool Qualified = false;                 // the statement names the schema
  std::vector<std::string> TableColumns;  // catalogue order
  std::vector<std::string> KeyColumns;    // primary key; empty when the rowid finds rows
  std::string RowIdName;                  // SQLite rowid alias used, when KeyColumns is empty
  std::string Sql;                        // the statement to run (with the rowid in front when used)
};

// Decides whether a statement's result can be edited: a plain select of columns (or *) of one
// table, with a primary key or, in SQLite, a rowid. Otherwise nullopt and reason says why.
std::optional<TEditablePlan> PlanEditableSelect(TDBDictionary& dictionary, const std::string& sql,
                                                std::string& reason);
// Binds the plan to an opened result: every key column must be among the result's columns.
std::optional<TQueryUpdateTarget> BindEditablePlan(TDBDictionary& dictionary, const TEditablePlan& plan,
                                                   TUniQuery& query, std::string& reason);

// Upper-case hexadecimal, two digits per byte, no separators.
std::string HexText(const std::string& bytes);

class TQueryTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit TQueryTableModel(QObject* parent = nullptr);

  // Shows the open query's result (not owned), reading its first FetchRows rows; nullptr clears.
  // The query must stay open while attached; Detach before it is closed or reused.
  void Attach(TUniQuery* query, std::optional<TQueryUpdateTarget> target = std::nullopt);
  void Detach();
  TUniQuery* Query() const { return query_; }
  // With true (set before Attach), the query is closed after each page it gives and opened again
  // at the next page with the rows read so far skipped by the database: a SQLite result then
  // holds no read transaction (which keeps writers out of the file) while it is only shown.
  // Only for statements that read: the statement runs again for each page.
  void SetReleaseBetweenPages(bool value) { releaseBetweenPages_ = value; }
  bool Editable() const { return target_.has_value(); }

  // Reads the rest of the result.
  void FetchAll();

  // Visible column c: its label, kind and whether it is bytes or memo.
  QString Label(int column) const;
  TFieldType Kind(int column) const;
  bool IsBytesColumn(int column) const;
  bool IsMemoColumn(int column) const;
  bool IsNull(int row, int column) const;
  // The value as text: the field's text, bytes as hex, NULL empty.
  std::string Text(int row, int column) const;

  // Editing (only when Editable). Insert puts an empty row before row (at the end for rowCount).
  void InsertRecord(int row);
  void DeleteRecord(int row);  // marks the row; ApplyUpdates deletes it
  bool IsDeleted(int row) const;
  bool HasChanges() const;
  void CancelUpdates();
  // Writes the pending changes in one transaction on connection; on an error everything is
  // rolled back, the changes stay pending and the error is raised.
  void ApplyUpdates(TUniConnection& connection);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

signals:
  void changesPending(bool pending);

private:
  struct Cell {
    bool null = true;
    std::string text;  // raw bytes for byte columns
    bool operator==(const Cell&) const = default;
  };
  enum class RowState { Clean, Modified, Inserted, Deleted };
  struct Row {
    std::vector<Cell> cells, original;
    RowState state = RowState::Clean;
  };
  struct Column {
    int field = 0;  // index in the query's fields
    QString label;
    TFieldType kind = ftUnknown;
  };

  void ReadRows(int count);
  void NotifyPending();
  // Closes the query after a page when pages are read apart; more_ says whether rows remain.
  void LetGo();
  // Reads the next page (toTheEnd: every row left) and announces its rows.
  void FetchPage(bool toTheEnd);
  // Opens the query again at the first row not read yet (pages read apart).
  void Reopen();

  TUniQuery* query_ = nullptr;
  std::optional<TQueryUpdateTarget> target_;
  std::vector<Column> columns_;
  std::vector<Row> rows_;
  int fieldCount_ = 0;
  std::vector<TFieldType> fieldKinds_;  // of every field, the hidden rowid included
  bool pending_ = false;
  bool releaseBetweenPages_ = false;
  bool more_ = false;         // closed between pages with rows left
  int rowsRead_ = 0;          // rows read from the result (inserted rows not counted)
  std::string statement_;     // the statement as first opened
};

}  // namespace pelmora
