/*
 * Turns a select statement into an editable result and serves that result to Qt views.
 * PlanEditableSelect reads the statement's tokens before it runs and checks the catalogue for one
 * table and a way to find its rows. BindEditablePlan then maps the opened query's fields onto that
 * table's columns. TQueryTableModel copies rows from the query page by page into rows_, each row
 * holding its current cells, its cells as read, and a state. Edits change only rows_ until
 * ApplyUpdates writes deletes, updates and inserts in one transaction and marks every row clean;
 * CancelUpdates restores the read cells instead.
 */
#include "ui/main/query_table_model.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <algorithm>
#include <cctype>
#include <climits>

#include "db/db_dictionary.h"
#include "db/dialect_helper.h"
#include "platform/error.h"
#include "platform/strings.h"
#include "platform/uni_connection.h"
#include "platform/uni_query.h"
#include "ui/common/guarded.h"

namespace pelmora {

namespace {

// ---- reading a select statement --------------------------------------------------------------

struct Token {
  // Literal is a single-quoted string; Quoted is a name in double quotes, backquotes or brackets;
  // Other is one character that starts no other token.
  enum Kind { Word, Quoted, Literal, Other } kind;
  std::string text;  // a word as written, a quoted name without its quotes, other tokens as written
  size_t end = 0;    // offset just past the token
};

// Bytes from 0x80 up count as word characters, so a UTF-8 name stays one word.
bool IsWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

std::vector<Token> Tokenize(const std::string& sql) {
  std::vector<Token> out;
  size_t i = 0;
  const size_t n = sql.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(sql[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      size_t e = sql.find("*/", i + 2);
      i = e == std::string::npos ? n : e + 2;
    } else if (c == '"' || c == '`' || c == '[' || c == '\'') {
      const char close = c == '[' ? ']' : static_cast<char>(c);
      std::string text;
      size_t j = i + 1;
      for (; j < n; ++j) {
        if (sql[j] == close) {
          if (close != ']' && j + 1 < n && sql[j + 1] == close) {
            text += close;
            ++j;
            continue;
          }
          break;
        }
        text += sql[j];
      }
      // min keeps i at n when the closing quote is missing, where j + 1 would pass the end.
      i = std::min(j + 1, n);
      out.push_back({c == '\'' ? Token::Literal : Token::Quoted, std::move(text), i});
    } else if (IsWordStart(c)) {
      size_t j = i;
      while (j < n && IsWordChar(static_cast<unsigned char>(sql[j]))) ++j;
      out.push_back({Token::Word, sql.substr(i, j - i), j});
      i = j;
    } else {
      out.push_back({Token::Other, std::string(1, static_cast<char>(c)), i + 1});
      ++i;
    }
  }
  while (!out.empty() && out.back().kind == Token::Other && out.back().text == ";") out.pop_back();
  return out;
}

bool IsWord(const Token& t, const char* word) { return t.kind == Token::Word && SameText(t.text, word); }
bool IsName(const Token& t) { return t.kind == Token::Word || t.kind == Token::Quoted; }
bool IsOther(const Token& t, char c) { return t.kind == Token::Other && t.text.size() == 1 && t.text[0] == c; }

// A name as the catalogue spells it: PostgreSQL folds unquoted names to lower case.
std::string CatalogName(const Token& t, bool foldLower) {
  return t.kind == Token::Word && foldLower ? LowerCase(t.text) : t.text;
}

// exact is true for server databases, where catalogue names are compared as stored; otherwise
// SameText decides.
bool SameName(const std::string& a, const std::string& b, bool exact) { return exact ? a == b : SameText(a, b); }

const char* const kNotOneTable = "Read-only: the result is not a plain select of one table.";

// The kinds whose values are kept as raw bytes: shown as hex and never made editable by flags().
bool IsBytesKind(TFieldType t) {
  return t == ftBlob || t == ftVarBytes || t == ftBytes || t == ftGraphic || t == ftOraBlob;
}

}  // namespace

// Walks the tokens with at(), which gives an empty Other token past the end, so look-ahead needs
// no bounds check. The accepted shape is select, then * or a comma list of names that may be
// dotted, from, a table with an optional schema, an optional alias with or without as, then
// nothing or a where, order, limit or offset clause free of the listed keywords. Example: select
// a, t.b from s.t x where a > 1 passes with schema s and table t.
std::optional<TEditablePlan> PlanEditableSelect(TDBDictionary& dictionary, const std::string& sql,
                                                std::string& reason) {
  const bool server = dictionary.IsServerDatabase();
  std::vector<Token> t = Tokenize(sql);
  size_t i = 0;
  auto at = [&](size_t k) -> const Token& {
    static const Token end{Token::Other, "", 0};
    return k < t.size() ? t[k] : end;
  };
  if (!IsWord(at(0), "select")) {
    reason = kNotOneTable;
    return std::nullopt;
  }
  // Offset just past select, where a rowid column is spliced in later.
  const size_t afterSelect = t[0].end;
  i = 1;
  // Select list: * or plain (optionally qualified) column names.
  if (IsOther(at(i), '*')) {
    ++i;
  } else {
    for (;;) {
      // Any token after a name other than a dot or comma ends the list, so a function call or
      // expression fails the from check below. Keywords are Word tokens too and are refused here
      // by name.
      if (!IsName(at(i)) || IsWord(at(i), "distinct") || IsWord(at(i), "all") || IsWord(at(i), "from")) {
        reason = kNotOneTable;
        return std::nullopt;
      }
      ++i;
      while (IsOther(at(i), '.') && IsName(at(i + 1))) i += 2;
      if (IsOther(at(i), ',')) {
        ++i;
        continue;
      }
      break;
    }
  }
  if (!IsWord(at(i), "from") || !IsName(at(i + 1))) {
    reason = kNotOneTable;
    return std::nullopt;
  }
  ++i;
  // On a server database unquoted names are folded to lower case, as the catalogue stores them.
  std::string schema, table = CatalogName(at(i), server);
  ++i;
  // With a dot, the name read first was the schema.
  if (IsOther(at(i), '.') && IsName(at(i + 1))) {
    schema = table;
    table = CatalogName(at(i + 1), server);
    i += 2;
  }
  auto isClause = [&](const Token& tok) {
    return IsWord(tok, "where") || IsWord(tok, "order") || IsWord(tok, "limit") || IsWord(tok, "offset");
  };
  if (IsWord(at(i), "as")) ++i;
  // An alias is any name that is not a clause keyword, so "from t where ..." reads no alias.
  if (i < t.size() && IsName(at(i)) && !isClause(at(i))) ++i;  // alias
  if (i < t.size() && !isClause(at(i))) {
    reason = kNotOneTable;
    return std::nullopt;
  }
  // Only Word tokens are checked, so a quoted name or a string literal that holds one of these
  // words does not make the result read-only.
  for (size_t k = i; k < t.size(); ++k)
    for (const char* w : {"union", "intersect", "except", "group", "having", "window", "join"})
      if (IsWord(t[k], w)) {
        reason = kNotOneTable;
        return std::nullopt;
      }

  TEditablePlan plan;
  // The catalogue reader knows the main SQLite database only: a table of an attached one could be
  // mistaken for a main table of the same name.
  if (!server && !schema.empty() && !SameText(schema, "main")) {
    reason = "Read-only: " + schema + "." + table + " is not a table of the main database.";
    return std::nullopt;
  }
  // Changes name the table as the statement does, so they reach the table the rows came from.
  plan.Qualified = !schema.empty();
  // An unqualified server table is looked up in the default schema, while Qualified stays false,
  // so statements keep naming it without a schema.
  if (server && schema.empty()) schema = dictionary.GetDefaultSchema();
  const std::vector<std::string> tables = dictionary.GetTables(schema);
  // plan.Table takes the catalogue's own spelling from the match, not the statement's.
  auto found = std::find_if(tables.begin(), tables.end(),
                            [&](const std::string& name) { return SameName(name, table, server); });
  if (found == tables.end()) {
    reason = "Read-only: " + table + " is not a table.";
    return std::nullopt;
  }
  plan.Schema = schema;
  plan.Table = *found;
  std::unique_ptr<TTableInfo> info = dictionary.GetTableInfo(plan.Schema, plan.Table);
  plan.TableColumns = info->Columns;
  std::vector<std::pair<int, std::string>> keys;
  // A set flag may carry the column's position in the key as a number. A flag that is not a
  // number, or is not above zero, sorts first as 0, and stable_sort keeps catalogue order among
  // equal positions. Example: b flagged 2 and a flagged 1 give KeyColumns a, b.
  for (const auto& [name, flag] : info->PrimaryKeyFlags.Items()) {
    if (!FlagIsSet(flag)) continue;
    int order = 0;
    try {
      order = std::stoi(flag);
    } catch (const std::exception&) {
    }
    keys.emplace_back(order > 0 ? order : 0, name);
  }
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& k : keys) plan.KeyColumns.push_back(k.second);
  plan.Sql = sql;
  if (plan.KeyColumns.empty()) {
    if (server) {
      reason = "Read-only: table " + plan.Table + " has no primary key.";
      return std::nullopt;
    }
    // A SQLite table without a declared key still finds its rows by rowid, under whichever of
    // its names no column hides.
    for (const char* alias : {"_rowid_", "rowid", "oid"}) {
      // _rowid_, rowid and oid are tried in that order; a table column of the same name hides an
      // alias.
      bool hidden = std::any_of(plan.TableColumns.begin(), plan.TableColumns.end(),
                                [&](const std::string& c) { return SameText(c, alias); });
      if (!hidden) {
        plan.RowIdName = alias;
        break;
      }
    }
    if (plan.RowIdName.empty()) {
      reason = "Read-only: table " + plan.Table + " has no primary key.";
      return std::nullopt;
    }
    // Example: select * from t becomes select _rowid_, * from t, so the rowid becomes result field
    // 0, where BindEditablePlan looks for it.
    plan.Sql = sql.substr(0, afterSelect) + " " + plan.RowIdName + "," + sql.substr(afterSelect);
  }
  return plan;
}

// Each result field must name a different table column, compared exactly on server databases. The
// plan's keys are then found among the result columns, with the rowid column listed first in
// KeyColumns when there is one. ColumnNames holds the rowid's bare name but quotes real columns.
// Example: result a, b of a table keyed by b gives KeyColumns {1}.
std::optional<TQueryUpdateTarget> BindEditablePlan(TDBDictionary& dictionary, const TEditablePlan& plan,
                                                   TUniQuery& query, std::string& reason) {
  const bool exact = dictionary.IsServerDatabase();
  const TDBHelper& helper = dictionary.GetHelper();
  TQueryUpdateTarget target;
  target.QualifiedTable =
      plan.Qualified ? dictionary.GetQualifiedName(plan.Schema, plan.Table) : helper.QuoteName(plan.Table);
  // The catalogue column of each result field; the rowid's slot stays empty.
  std::vector<std::string> tableColumnOf(query.FieldCount());
  for (int f = 0; f < query.FieldCount(); ++f) {
    if (f == 0 && !plan.RowIdName.empty()) {
      target.RowIdColumn = 0;
      target.ColumnNames.push_back(plan.RowIdName);
      continue;
    }
    const std::string& name = query.Fields(f).FieldName();
    auto col = std::find_if(plan.TableColumns.begin(), plan.TableColumns.end(),
                            [&](const std::string& c) { return SameName(c, name, exact); });
    if (col == plan.TableColumns.end()) {
      reason = "Read-only: " + name + " is not a column of table " + plan.Table + ".";
      return std::nullopt;
    }
    // Two result fields naming the same column would give one update two values for it.
    for (int g = 0; g < f; ++g)
      if (tableColumnOf[g] == *col) {
        reason = "Read-only: the result holds column " + name + " twice.";
        return std::nullopt;
      }
    tableColumnOf[f] = *col;
    target.ColumnNames.push_back(helper.QuoteName(*col));
  }
  if (target.RowIdColumn >= 0) target.KeyColumns.push_back(target.RowIdColumn);
  for (const std::string& key : plan.KeyColumns) {
    auto pos = std::find(tableColumnOf.begin(), tableColumnOf.end(), key);
    if (pos == tableColumnOf.end()) {
      reason = "Read-only: the result does not hold the key column " + key + ".";
      return std::nullopt;
    }
    target.KeyColumns.push_back(static_cast<int>(pos - tableColumnOf.begin()));
  }
  return target;
}

// High nibble first: the byte 0x1F gives 1F.
std::string HexText(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// ---- the model -----------------------------------------------------------------------------------

TQueryTableModel::TQueryTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Resets the whole model: fields and columns are rebuilt from the query, the first page is read
// and, when pages are read apart, the query is closed at once. A query that is not open counts as
// nullptr, and a target without a query is dropped. fieldKinds_ covers every field, while columns_
// leaves out the rowid so views never show it; Column::field maps a visible column back to its
// field.
void TQueryTableModel::Attach(TUniQuery* query, std::optional<TQueryUpdateTarget> target) {
  beginResetModel();
  query_ = query && query->Active() ? query : nullptr;
  target_ = query_ ? std::move(target) : std::nullopt;
  columns_.clear();
  rows_.clear();
  fieldKinds_.clear();
  more_ = false;
  rowsRead_ = 0;
  statement_ = query_ ? query_->SQL() : std::string();
  fieldCount_ = query_ ? query_->FieldCount() : 0;
  for (int f = 0; f < fieldCount_; ++f) {
    TUniField& field = query_->Fields(f);
    fieldKinds_.push_back(field.DataType());
    if (target_ && f == target_->RowIdColumn) continue;
    columns_.push_back({f, QString::fromStdString(field.DisplayLabel()), field.DataType()});
  }
  if (query_) {
    ReadRows(query_->FetchRows());
    LetGo();
  }
  endResetModel();
  // pending_ may still be true from the rows just cleared; this emits the change after the reset.
  NotifyPending();
}

// more_ is taken from Eof before Close, since a closed query no longer tells. If Reopen wrapped
// the statement, the query is given statement_ back.
void TQueryTableModel::LetGo() {
  more_ = false;
  if (!releaseBetweenPages_ || !query_ || !query_->Active()) return;
  more_ = !query_->Eof();
  query_->Close();
  if (query_->SQL() != statement_) query_->SetSQL(statement_);
}

void TQueryTableModel::Reopen() {
  // The rows already read are skipped by the database itself; a statement that ends in a
  // semicolon or a comment is wrapped as it stands on its own lines.
  std::string sql = statement_;
  while (!sql.empty() && (std::isspace(static_cast<unsigned char>(sql.back())) || sql.back() == ';')) sql.pop_back();
  query_->SetQueryRecCount(false);
  query_->SetSQL("select * from (\n" + sql + "\n) limit -1 offset " + std::to_string(rowsRead_));
  try {
    query_->Open();
  } catch (...) {
    query_->SetSQL(statement_);
    throw;  // more_ stays: the next scroll tries again
  }
}

void TQueryTableModel::Detach() { Attach(nullptr); }

// Appends up to count rows and stops early at the end or when the query closes. Each row's
// original is a copy of its cells: the base for finding changes and for the key values
// ApplyUpdates binds. rowsRead_ counts rows taken from the database, the offset Reopen uses.
void TQueryTableModel::ReadRows(int count) {
  for (int k = 0; k < count && query_->Active() && !query_->Eof(); ++k) {
    Row row;
    row.cells.resize(fieldCount_);
    for (int f = 0; f < fieldCount_; ++f) {
      TUniField& field = query_->Fields(f);
      Cell& cell = row.cells[f];
      cell.null = field.IsNull();
      if (!cell.null) cell.text = IsBytesKind(fieldKinds_[f]) ? field.AsBytes() : field.AsString();
    }
    row.original = row.cells;
    rows_.push_back(std::move(row));
    ++rowsRead_;
    query_->Next();
  }
}

bool TQueryTableModel::canFetchMore(const QModelIndex& parent) const {
  // Rows remain either in the open query or, when it was closed between pages, as more_ recorded.
  return !parent.isValid() && query_ && (more_ || (query_->Active() && !query_->Eof()));
}

void TQueryTableModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid()) return;
  // Called by the view while it scrolls or paints: an error is shown, and the rest is not read
  // (asked again at every repaint otherwise).
  try {
    FetchPage(false);
  } catch (const std::exception& e) {
    more_ = false;
    ReportException(e);
  }
}

// rows_ is emptied while reading, so ReadRows appends only the new page. Those rows are then
// announced with beginInsertRows at the old end and moved in behind the kept rows. If Reopen
// fails, the kept rows are put back and the error goes on to the caller.
void TQueryTableModel::FetchPage(bool toTheEnd) {
  if (!canFetchMore(QModelIndex())) return;
  // How many the next read brings is not known before reading: read, then announce.
  const int before = static_cast<int>(rows_.size());
  std::vector<Row> kept;
  kept.swap(rows_);
  // The page size comes from the query; with toTheEnd it is raised to INT_MAX, so ReadRows stops
  // only at the end.
  int count = query_->FetchRows();
  if (more_) {
    try {
      Reopen();
    } catch (...) {
      rows_.swap(kept);
      throw;
    }
  }
  if (toTheEnd) count = INT_MAX;
  ReadRows(count);
  LetGo();
  std::vector<Row> fresh;
  fresh.swap(rows_);
  rows_.swap(kept);
  if (fresh.empty()) return;
  beginInsertRows(QModelIndex(), before, before + static_cast<int>(fresh.size()) - 1);
  for (Row& r : fresh) rows_.push_back(std::move(r));
  endInsertRows();
}

void TQueryTableModel::FetchAll() {
  while (canFetchMore(QModelIndex())) FetchPage(true);
}

// at() throws on a column out of range; these accessors take visible column numbers.
QString TQueryTableModel::Label(int column) const { return columns_.at(column).label; }
TFieldType TQueryTableModel::Kind(int column) const { return columns_.at(column).kind; }
bool TQueryTableModel::IsBytesColumn(int column) const { return IsBytesKind(Kind(column)); }
bool TQueryTableModel::IsMemoColumn(int column) const {
  return Kind(column) == ftMemo || Kind(column) == ftWideMemo;
}
bool TQueryTableModel::IsNull(int row, int column) const {
  return rows_.at(row).cells.at(columns_.at(column).field).null;
}

// Unlike the grid's display text, this gives the whole value in hex, however long.
std::string TQueryTableModel::Text(int row, int column) const {
  const Cell& cell = rows_.at(row).cells.at(columns_.at(column).field);
  if (cell.null) return {};
  return IsBytesColumn(column) ? HexText(cell.text) : cell.text;
}

int TQueryTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TQueryTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TQueryTableModel::data(const QModelIndex& index, int role) const {
  // Guards against an index left from before a reset or a removal.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const Row& row = rows_[index.row()];
  const Cell& cell = row.cells[columns_[index.column()].field];
  switch (role) {
    case Qt::DisplayRole: {
      if (cell.null) return {};
      if (IsBytesColumn(index.column())) {
        // A cell shows the start of a large value; the text viewer and copies take it whole.
        constexpr size_t kShown = 512;
        // Example: a 2000-byte value shows its first 512 bytes as 1024 hex digits followed by
        // "...".
        if (cell.text.size() > kShown) return QString::fromStdString(HexText(cell.text.substr(0, kShown)) + "...");
        return QString::fromStdString(HexText(cell.text));
      }
      return QString::fromStdString(cell.text);
    }
    case Qt::EditRole:
      // The editor gets the raw text, NULL as empty; byte columns never get here, because flags()
      // withholds ItemIsEditable from them.
      return QString::fromStdString(cell.null ? std::string() : cell.text);
    case Qt::BackgroundRole:
      // Rows with unsaved edits or inserts get a pale yellow background; deleted rows turn grey
      // and struck out below.
      if (row.state == RowState::Modified || row.state == RowState::Inserted) return QBrush(QColor(255, 250, 205));
      return {};
    case Qt::ForegroundRole:
      if (row.state == RowState::Deleted) return QBrush(Qt::gray);
      return {};
    case Qt::FontRole:
      if (row.state == RowState::Deleted) {
        QFont f;
        f.setStrikeOut(true);
        return f;
      }
      return {};
    default:
      return {};
  }
}

QVariant TQueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return section < columnCount() ? columns_[section].label : QVariant();
  // Vertical headers number rows from 1.
  return QString::number(section + 1);
}

Qt::ItemFlags TQueryTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  // A cell is editable only when the result has a target, the column is not bytes and the row is
  // not marked deleted.
  if (index.isValid() && target_ && !IsBytesColumn(index.column()) &&
      rows_[index.row()].state != RowState::Deleted)
    f |= Qt::ItemIsEditable;
  return f;
}

bool TQueryTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable)) return false;
  Row& row = rows_[index.row()];
  Cell& cell = row.cells[columns_[index.column()].field];
  const std::string text = value.toString().toStdString();
  // Leaving a NULL cell empty keeps it NULL.
  if ((cell.null && text.empty()) || (!cell.null && cell.text == text)) return false;
  // Any accepted edit makes the cell non-NULL; an empty text entered in a cell that was not NULL
  // stores an empty string.
  cell = Cell{false, text};
  // An inserted row stays Inserted, so ApplyUpdates still inserts it.
  if (row.state == RowState::Clean) row.state = RowState::Modified;
  // The whole row is repainted, since its background changes with its state.
  emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
  NotifyPending();
  return true;
}

void TQueryTableModel::InsertRecord(int row) {
  if (!target_) return;
  // Positions out of range are clamped: -5 inserts at 0, and anything past the end appends.
  row = std::clamp(row, 0, rowCount());
  beginInsertRows(QModelIndex(), row, row);
  Row r;
  // Every cell starts NULL, so ApplyUpdates inserts only the cells the user filled.
  r.cells.resize(fieldCount_);
  r.original = r.cells;
  r.state = RowState::Inserted;
  rows_.insert(rows_.begin() + row, std::move(r));
  endInsertRows();
  NotifyPending();
}

void TQueryTableModel::DeleteRecord(int row) {
  if (!target_ || row < 0 || row >= rowCount()) return;
  // A row not yet stored is removed outright; a stored one stays visible, struck out, until
  // ApplyUpdates deletes it.
  if (rows_[row].state == RowState::Inserted) {
    beginRemoveRows(QModelIndex(), row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
  } else {
    rows_[row].state = RowState::Deleted;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  }
  NotifyPending();
}

bool TQueryTableModel::IsDeleted(int row) const { return rows_.at(row).state == RowState::Deleted; }

bool TQueryTableModel::HasChanges() const {
  return std::any_of(rows_.begin(), rows_.end(), [](const Row& r) { return r.state != RowState::Clean; });
}

void TQueryTableModel::CancelUpdates() {
  beginResetModel();
  // Inserted rows are dropped, and every other row gets its read values back.
  std::erase_if(rows_, [](const Row& r) { return r.state == RowState::Inserted; });
  for (Row& r : rows_) {
    r.cells = r.original;
    r.state = RowState::Clean;
  }
  endResetModel();
  NotifyPending();
}

void TQueryTableModel::NotifyPending() {
  // Emits only when the pending state flips, not on every edit.
  const bool pending = HasChanges();
  if (pending != pending_) {
    pending_ = pending;
    emit changesPending(pending);
  }
}

namespace {

// The rowid is bound as an integer parsed from its text, and NULL with an unknown type; every
// other value goes as bytes or as a string by its field kind.
void BindCell(TUniParam& param, const std::string& text, bool null, TFieldType kind, bool rowId) {
  if (null) param.SetNull(ftUnknown);
  else if (rowId) param.SetAsInteger(std::stoll(text));
  else if (IsBytesKind(kind)) param.SetAsBytes(text);
  else param.SetAsString(text);
}

}  // namespace

void TQueryTableModel::ApplyUpdates(TUniConnection& connection) {
  if (!target_) return;
  // Read the rest first: a rollback must not cut a result that is still being read.
  FetchAll();
  if (!HasChanges()) return;
  // This method starts, commits and rolls back its own transaction, so a transaction already open
  // on the connection is refused with an error.
  if (connection.InTransaction())
    throw EPelmoraError("The changes cannot be applied while a transaction of this connection is open.");
  const TQueryUpdateTarget& t = *target_;
  // Falls back to ftUnknown for a field past the known kinds.
  auto kindOf = [&](int field) { return field < static_cast<int>(fieldKinds_.size()) ? fieldKinds_[field] : ftUnknown; };
  // Row index and the cells the database returned for each insert, written into rows_ only after
  // the commit succeeds.
  std::vector<std::pair<size_t, std::vector<Cell>>> inserted;

  connection.StartTransaction();
  try {
    TUniQuery q(&connection);
    q.SetQueryRecCount(false);
    // Example with two keys: " where id=:k0 and part=:k1", using the quoted names from
    // ColumnNames.
    auto where = [&](std::string& sql) {
      sql += " where ";
      for (size_t k = 0; k < t.KeyColumns.size(); ++k)
        sql += (k ? " and " : "") + t.ColumnNames[t.KeyColumns[k]] + "=:k" + std::to_string(k);
    };
    // Keys are bound from original, so a row whose key cell was edited is still found by the key
    // it has in the table.
    auto bindKeys = [&](const Row& row) {
      for (size_t k = 0; k < t.KeyColumns.size(); ++k) {
        const int f = t.KeyColumns[k];
        BindCell(q.ParamByName("k" + std::to_string(k)), row.original[f].text, row.original[f].null, kindOf(f),
                 f == t.RowIdColumn);
      }
    };
    // :v0, :v1, ... take the row's values of the given fields.
    auto bindValues = [&](const Row& row, const std::vector<int>& fields) {
      for (size_t c = 0; c < fields.size(); ++c) {
        const Cell& cell = row.cells[fields[c]];
        BindCell(q.ParamByName("v" + std::to_string(c)), cell.text, cell.null, kindOf(fields[c]), false);
      }
    };
    // Any count of affected rows other than one throws, which rolls back every statement of this
    // call.
    auto requireOneRow = [&] {
      if (q.RowsAffected() != 1)
        throw EPelmoraError(q.SQL() + "\nThe row was not found in " + t.QualifiedTable +
                            ": it was changed or deleted meanwhile.");
    };
    for (size_t r = 0; r < rows_.size(); ++r) {
      const Row& row = rows_[r];
      std::string sql;
      if (row.state == RowState::Deleted) {
        sql = "delete from " + t.QualifiedTable;
        where(sql);
        q.SetSQL(sql);
        bindKeys(row);
        q.Execute();
        requireOneRow();
      } else if (row.state == RowState::Modified) {
        // Only fields whose cell differs from the value read are set; a row edited back to its old
        // values sends no statement.
        std::vector<int> changed;
        for (int f = 0; f < fieldCount_; ++f)
          if (!(row.cells[f] == row.original[f])) changed.push_back(f);
        if (changed.empty()) continue;
        sql = "update " + t.QualifiedTable + " set ";
        for (size_t c = 0; c < changed.size(); ++c)
          sql += (c ? "," : "") + t.ColumnNames[changed[c]] + "=:v" + std::to_string(c);
        where(sql);
        q.SetSQL(sql);
        bindValues(row, changed);
        bindKeys(row);
        q.Execute();
        requireOneRow();
      } else if (row.state == RowState::Inserted) {
        std::vector<int> given;
        for (int f = 0; f < fieldCount_; ++f)
          if (!row.cells[f].null) given.push_back(f);
        sql = "insert into " + t.QualifiedTable;
        if (given.empty()) {
          sql += " default values";
        } else {
          std::string names, values;
          for (size_t c = 0; c < given.size(); ++c) {
            names += (c ? "," : "") + t.ColumnNames[given[c]];
            values += (c ? ",:v" : ":v") + std::to_string(c);
          }
          sql += " (" + names + ") values (" + values + ")";
        }
        // The stored row comes back, so defaults and generated keys show and find it later.
        sql += " returning " + JoinStrings(t.ColumnNames, ",");
        q.SetSQL(sql);
        bindValues(row, given);
        q.Execute();
        std::vector<Cell> stored(fieldCount_);
        // The returned row is used only when it has as many fields as the grid; otherwise the
        // cells as typed are kept.
        if (q.Active() && !q.Eof() && q.FieldCount() == fieldCount_) {
          for (int f = 0; f < fieldCount_; ++f) {
            TUniField& field = q.Fields(f);
            stored[f].null = field.IsNull();
            if (!stored[f].null) stored[f].text = IsBytesKind(kindOf(f)) ? field.AsBytes() : field.AsString();
          }
        } else {
          stored = row.cells;
        }
        q.Close();
        inserted.emplace_back(r, std::move(stored));
      }
    }
    connection.Commit();
  } catch (...) {
    if (connection.InTransaction()) connection.Rollback();
    throw;
  }

  // Returned cells are placed before deleted rows are removed, because the recorded indices refer
  // to rows_ as it was during the loop.
  for (auto& [r, cells] : inserted) rows_[r].cells = std::move(cells);
  // Back to front, so removing a row leaves the indices of the rows still to check unchanged.
  for (int r = rowCount() - 1; r >= 0; --r) {
    if (rows_[r].state != RowState::Deleted) continue;
    beginRemoveRows(QModelIndex(), r, r);
    rows_.erase(rows_.begin() + r);
    endRemoveRows();
  }
  // The stored values become the new originals, the base for the next edits and their key lookups.
  for (Row& r : rows_) {
    r.original = r.cells;
    r.state = RowState::Clean;
  }
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  NotifyPending();
}

}  // namespace pelmora
