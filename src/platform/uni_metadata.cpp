#include "platform/uni_metadata.h"

#include "platform/error.h"
#include "platform/strings.h"
#include "platform/uni_query.h"

namespace pelmora {
namespace {

// Column names of each kind, in the same order as the values of every row Open builds. AsString
// and IsNull find them case-insensitively through ColumnIndex.
const std::vector<std::string> kTableColumns = {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"};
const std::vector<std::string> kColumnColumns = {"TABLE_CATALOG", "TABLE_SCHEMA",  "TABLE_NAME", "COLUMN_NAME",
                                                 "POSITION",      "DATA_TYPE",     "DATA_LENGTH", "DATA_PRECISION",
                                                 "DATA_SCALE",    "NULLABLE",      "DEFAULT_VALUE"};
const std::vector<std::string> kIndexColumns = {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "INDEX_CATALOG",
                                                "INDEX_SCHEMA",  "INDEX_NAME",   "UNIQUE"};
const std::vector<std::string> kIndexColumnColumns = {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME",
                                                      "INDEX_CATALOG", "INDEX_SCHEMA", "INDEX_NAME",
                                                      "COLUMN_NAME",   "COLUMN_POSITION", "SORT_ORDER"};

// The catalogue statements. Restrictions arrive as parameters; a NULL parameter restricts nothing.
const char* const kPgTables =
    "SELECT current_database(), n.nspname, c.relname,"
    " CASE WHEN c.relkind IN ('v','m') THEN 'VIEW' ELSE 'TABLE' END"
    " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
    " WHERE c.relkind IN ('r','p','v','m','f') AND NOT c.relispartition"
    " AND (CAST(:sch AS text) IS NULL OR n.nspname = :sch)"
    " AND (CAST(:tbl AS text) IS NULL OR c.relname = :tbl)"
    " AND (CAST(:sch AS text) IS NOT NULL OR (n.nspname NOT IN ('pg_catalog','information_schema')"
    " AND n.nspname NOT LIKE 'pg\\_toast%' AND n.nspname NOT LIKE 'pg\\_temp%'))"
    " ORDER BY n.nspname, c.relname";

// DATA_LENGTH is the type modifier less 4, so varchar(50) with atttypmod 54 gives 50. For numeric,
// that remainder holds precision in its upper 16 bits and scale in the lower 16, so numeric(10,2),
// stored as (10 << 16 | 2) + 4, gives 10 and 2. A column without a modifier leaves these NULL.
const char* const kPgColumns =
    "SELECT current_database(), n.nspname, c.relname, a.attname, a.attnum, t.typname,"
    " CASE WHEN t.typname IN ('varchar','bpchar') AND a.atttypmod > 4 THEN a.atttypmod - 4 END,"
    " CASE WHEN t.typname = 'numeric' AND a.atttypmod > 4 THEN ((a.atttypmod - 4) >> 16) & 65535 END,"
    " CASE WHEN t.typname = 'numeric' AND a.atttypmod > 4 THEN (a.atttypmod - 4) & 65535 END,"
    " CASE WHEN a.attnotnull THEN 0 ELSE 1 END, pg_get_expr(d.adbin, d.adrelid)"
    " FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid"
    " JOIN pg_namespace n ON n.oid = c.relnamespace JOIN pg_type t ON t.oid = a.atttypid"
    " LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum"
    " WHERE a.attnum > 0 AND NOT a.attisdropped AND c.relkind IN ('r','p','v','m','f')"
    " AND (CAST(:sch AS text) IS NULL OR n.nspname = :sch)"
    " AND (CAST(:tbl AS text) IS NULL OR c.relname = :tbl)"
    " AND (CAST(:sch AS text) IS NOT NULL OR n.nspname NOT IN ('pg_catalog','information_schema'))"
    " ORDER BY n.nspname, c.relname, a.attnum";

// Each restriction clause is true when its parameter is NULL, so an unset name widens the listing
// instead of matching nothing. pg_catalog and information_schema drop out only while no schema is
// named.
const char* const kPgIndexes =
    "SELECT current_database(), n.nspname, t.relname, current_database(), n.nspname, i.relname,"
    " CASE WHEN ix.indisunique THEN 1 ELSE 0 END"
    " FROM pg_index ix JOIN pg_class t ON t.oid = ix.indrelid JOIN pg_class i ON i.oid = ix.indexrelid"
    " JOIN pg_namespace n ON n.oid = t.relnamespace"
    " WHERE (CAST(:sch AS text) IS NULL OR n.nspname = :sch)"
    " AND (CAST(:tbl AS text) IS NULL OR t.relname = :tbl)"
    " AND (CAST(:idx AS text) IS NULL OR i.relname = :idx)"
    " AND (CAST(:sch AS text) IS NOT NULL OR n.nspname NOT IN ('pg_catalog','information_schema'))"
    " ORDER BY n.nspname, t.relname, i.relname";

// Gives one row per key column. indkey is unnested with its 1-based ordinal k.n, and k.n <=
// indnkeyatts leaves out INCLUDE columns. An attnum of 0 has no pg_attribute row, so the name
// falls back to pg_get_indexdef's text for that position. Bit 1 of the matching indoption entry,
// indexed from the array's own lower bound, gives DESC.
const char* const kPgIndexColumns =
    "SELECT current_database(), n.nspname, t.relname, current_database(), n.nspname, i.relname,"
    " COALESCE(a.attname, pg_get_indexdef(ix.indexrelid, k.n::int, true)), k.n,"
    " CASE WHEN ((ix.indoption::int2[])[array_lower(ix.indoption::int2[], 1) + k.n - 1] & 1) = 1"
    " THEN 'DESC' ELSE 'ASC' END"
    " FROM pg_index ix JOIN pg_class t ON t.oid = ix.indrelid JOIN pg_class i ON i.oid = ix.indexrelid"
    " JOIN pg_namespace n ON n.oid = t.relnamespace"
    " CROSS JOIN LATERAL unnest(ix.indkey::int2[]) WITH ORDINALITY AS k(attnum, n)"
    " LEFT JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum AND k.attnum > 0"
    " WHERE k.n <= ix.indnkeyatts"
    " AND (CAST(:sch AS text) IS NULL OR n.nspname = :sch)"
    " AND (CAST(:tbl AS text) IS NULL OR t.relname = :tbl)"
    " AND (CAST(:idx AS text) IS NULL OR i.relname = :idx)"
    " AND (CAST(:sch AS text) IS NOT NULL OR n.nspname NOT IN ('pg_catalog','information_schema'))"
    " ORDER BY n.nspname, t.relname, i.relname, k.n";

// A restriction value as a plain name: "Name" and [Name] give Name.
std::string Unquote(const std::string& value) {
  // The value is trimmed first, so " [Orders] " gives Orders. Only double-quoted names collapse
  // doubled quotes: "a""b" gives a"b, while [a]]b] gives a]]b.
  std::string v = Trim(value);
  if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '[' && v.back() == ']') ||
                        (v.front() == '`' && v.back() == '`'))) {
    char q = v.front();
    v = v.substr(1, v.size() - 2);
    if (q == '"') v = ReplaceAll(v, "\"\"", "\"");
  }
  return v;
}

void SetNameParam(TUniQuery& q, const std::string& param, const std::string& value) {
  if (TUniParam* p = q.FindParam(param)) {
    // An empty name becomes a NULL parameter, which the catalogue statements read as no
    // restriction. A statement without the parameter, such as kPgTables with no :idx, is left
    // untouched.
    if (value.empty()) p->SetNull(ftString);
    else p->SetAsString(value);
  }
}

// An empty restriction allows every type. Otherwise it is a comma list matched case-insensitively,
// so "table, View" allows both TABLE and VIEW.
bool TypeAllowed(const std::string& restriction, const std::string& type) {
  std::string r = Trim(restriction);
  if (r.empty()) return true;
  for (const std::string& part : SplitString(r, ","))
    if (SameText(Trim(part), type)) return true;
  return false;
}

// Declared SQLite type split into its name and arguments: "VARCHAR(50)" -> "varchar", "50".
void SplitDeclType(const std::string& decl, std::string& name, std::string& a1, std::string& a2) {
  // The text is lower-cased and trimmed, so "NUMERIC( 10 , 2 )" gives numeric, 10 and 2. Without
  // '(' both arguments stay empty; an unclosed '(' takes the rest of the text as arguments.
  std::string d = LowerCase(Trim(decl));
  size_t open = d.find('(');
  name = Trim(d.substr(0, open));
  a1.clear();
  a2.clear();
  if (open == std::string::npos) return;
  size_t close = d.find(')', open);
  std::string args = d.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  size_t comma = args.find(',');
  a1 = Trim(args.substr(0, comma));
  if (comma != std::string::npos) a2 = Trim(args.substr(comma + 1));
}

// Inner double quotes are doubled, so the schema name can be written into the sqlite_master
// statement text.
std::string SqliteQuoteIdent(const std::string& name) { return "\"" + ReplaceAll(name, "\"", "\"\"") + "\""; }

}  // namespace

std::string TUniMetaData::ExactName(const std::string& name) {
  // A name that Unquote would change (surrounding quotes, brackets or blanks) is wrapped in double
  // quotes with inner quotes doubled, so Unquote reads it back as given. For example "a" becomes
  // """a""", which unquotes to "a".
  if (Unquote(name) == name) return name;
  return "\"" + ReplaceAll(name, "\"", "\"\"") + "\"";
}

const std::string& TUniMetaData::AsString(const std::string& column) const {
  static const std::string empty;
  // The column is looked up before the Eof test, so an unknown name throws even when there is no
  // row. At Eof the result is a reference to one shared empty string.
  int c = ColumnIndex(column);
  if (Eof()) return empty;
  return rows_[row_].Values[c];
}

bool TUniMetaData::IsNull(const std::string& column) const {
  int c = ColumnIndex(column);
  // Past the last row, every column counts as NULL.
  return Eof() || rows_[row_].Nulls[c];
}

int TUniMetaData::ColumnIndex(const std::string& column) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (SameText(columns_[i], column)) return static_cast<int>(i);
  // The lookup is linear and case-insensitive; an unknown name raises EPelmoraError rather than
  // returning -1.
  throw EPelmoraError("Field '" + column + "' not found");
}

void TUniMetaData::Close() {
  active_ = false;
  rows_.clear();
  columns_.clear();
  row_ = 0;
}

void TUniMetaData::Open() {
  // Clearing first means a failure below leaves active_ false: no connection, an unknown kind or a
  // failing query.
  Close();
  if (!connection_ || !connection_->Connected()) throw EDatabaseError("Connection is not active");
  const bool pg = connection_->IsPostgreSQL();
  // TABLE_CATALOG matters only on PostgreSQL; rows from SQLite report it as NULL.
  std::string catalog = Unquote(restrictions_.Values("TABLE_CATALOG"));
  std::string schema = Unquote(restrictions_.Values("TABLE_SCHEMA"));
  std::string table = Unquote(restrictions_.Values("TABLE_NAME"));
  std::string index = Unquote(restrictions_.Values("INDEX_NAME"));
  std::string types = restrictions_.Values("TABLE_TYPE");

  auto addRow = [&](const std::vector<std::string>& values, const std::vector<bool>& nulls) {
    rows_.push_back(Row{values, nulls});
  };
  auto readAll = [&](TUniQuery& q) {
    for (; !q.Eof(); q.Next()) {
      Row r;
      for (int i = 0; i < q.FieldCount(); ++i) {
        r.Values.push_back(q.Fields(i).AsString());
        r.Nulls.push_back(q.Fields(i).IsNull());
      }
      rows_.push_back(std::move(r));
    }
  };

  // The column set is fixed before any query, so an empty listing still has its columns.
  if (SameText(kind_, "Tables")) columns_ = kTableColumns;
  else if (SameText(kind_, "Columns")) columns_ = kColumnColumns;
  else if (SameText(kind_, "Indexes")) columns_ = kIndexColumns;
  else if (SameText(kind_, "IndexColumns")) columns_ = kIndexColumnColumns;
  else throw EPelmoraError("Unknown metadata kind: " + kind_);

  if (pg) {
    // Every row would carry current_database() as TABLE_CATALOG, so naming another catalog opens
    // an active listing with no rows. While the connection's database name is empty, the
    // restriction is ignored.
    if (!catalog.empty() && catalog != connection_->Database() && !connection_->Database().empty()) {
      active_ = true;
      return;
    }
    TUniQuery q(connection_);
    q.SetFetchRows(500);
    if (SameText(kind_, "Tables")) q.SetSQL(kPgTables);
    else if (SameText(kind_, "Columns")) q.SetSQL(kPgColumns);
    else if (SameText(kind_, "Indexes")) q.SetSQL(kPgIndexes);
    else q.SetSQL(kPgIndexColumns);
    SetNameParam(q, "sch", schema);
    SetNameParam(q, "tbl", table);
    SetNameParam(q, "idx", index);
    q.Open();
    readAll(q);
    // TABLE_TYPE is filtered after reading, against the VIEW or TABLE text the statement computes
    // in column 3. The other kinds ignore it.
    if (SameText(kind_, "Tables")) {
      std::vector<Row> kept;
      for (Row& r : rows_)
        if (TypeAllowed(types, r.Values[3])) kept.push_back(std::move(r));
      rows_ = std::move(kept);
    }
    active_ = true;
    return;
  }

  // SQLite: sqlite_master and the table-valued pragmas of the schema ("main" unless named).
  std::string sch = schema.empty() ? "main" : schema;
  // The schema's tables and views are listed first. A TABLE_NAME restriction is compared
  // case-insensitively in the loop, not in SQL.
  TUniQuery tables(connection_);
  tables.SetSQL("SELECT name, type FROM " + SqliteQuoteIdent(sch) +
                ".sqlite_master WHERE type IN ('table','view') ORDER BY name");
  tables.Open();
  std::vector<std::pair<std::string, std::string>> found;
  for (; !tables.Eof(); tables.Next()) {
    std::string name = tables.Fields(0).AsString();
    std::string type = SameText(tables.Fields(1).AsString(), "view") ? "VIEW" : "TABLE";
    if (!table.empty() && !SameText(name, table)) continue;
    found.emplace_back(name, type);
  }
  tables.Close();

  for (const auto& [name, type] : found) {
    if (SameText(kind_, "Tables")) {
      if (TypeAllowed(types, type)) addRow({"", sch, name, type}, {true, false, false, false});
      continue;
    }
    if (SameText(kind_, "Columns")) {
      TUniQuery q(connection_);
      q.SetSQL("SELECT cid, name, type, \"notnull\", dflt_value FROM pragma_table_info(:tbl, :sch) ORDER BY cid");
      q.ParamByName("tbl").SetAsString(name);
      q.ParamByName("sch").SetAsString(sch);
      q.Open();
      for (; !q.Eof(); q.Next()) {
        std::string tname, a1, a2;
        SplitDeclType(q.Fields(2).AsString(), tname, a1, a2);
        std::string length, precision, scale;
        // Character, binary, text and clob types report their argument as DATA_LENGTH. Any other
        // argument is precision, with scale defaulting to 0. So VARCHAR(50) gives length 50,
        // DECIMAL(10) gives precision 10 and scale 0, and INTEGER leaves all three NULL.
        bool sized = tname.find("char") != std::string::npos || tname.find("binary") != std::string::npos ||
                     tname.find("text") != std::string::npos || tname.find("clob") != std::string::npos;
        if (!a1.empty()) {
          if (sized) length = a1;
          else {
            precision = a1;
            scale = a2.empty() ? "0" : a2;
          }
        }
        addRow({"", sch, name, q.Fields(1).AsString(), std::to_string(q.Fields(0).AsLargeInt() + 1), tname, length,
                precision, scale, q.Fields(3).AsLargeInt() ? "0" : "1", q.Fields(4).AsString()},
               {true, false, false, false, false, false, length.empty(), precision.empty(), scale.empty(), false,
                q.Fields(4).IsNull()});
      }
      continue;
    }
    // Indexes and their columns. The index SQLite keeps for a primary key is no index of the
    // table's design (the key itself is read from PRAGMA table_info); UNIQUE constraints are.
    TUniQuery list(connection_);
    // Indexes are read in descending seq order; that order is kept in the rows.
    list.SetSQL("SELECT name, \"unique\", origin FROM pragma_index_list(:tbl, :sch) ORDER BY seq DESC");
    list.ParamByName("tbl").SetAsString(name);
    list.ParamByName("sch").SetAsString(sch);
    list.Open();
    std::vector<std::pair<std::string, bool>> indexes;
    for (; !list.Eof(); list.Next()) {
      if (list.Fields(2).AsString() == "pk") continue;
      std::string iname = list.Fields(0).AsString();
      // The INDEX_NAME restriction is matched case-insensitively.
      if (!index.empty() && !SameText(iname, index)) continue;
      indexes.emplace_back(iname, list.Fields(1).AsLargeInt() != 0);
    }
    list.Close();
    for (const auto& [iname, unique] : indexes) {
      if (SameText(kind_, "Indexes")) {
        // INDEX_CATALOG is NULL like TABLE_CATALOG, and INDEX_SCHEMA repeats the table's schema.
        addRow({"", sch, name, "", sch, iname, unique ? "1" : "0"},
               {true, false, false, true, false, false, false});
        continue;
      }
      TUniQuery cols(connection_);
      // key = 1 keeps only the index's key columns, leaving out the auxiliary columns index_xinfo
      // also lists. An expression column has a NULL name, reported as a NULL COLUMN_NAME.
      cols.SetSQL("SELECT seqno, name, \"desc\" FROM pragma_index_xinfo(:idx, :sch) WHERE key = 1 ORDER BY seqno");
      cols.ParamByName("idx").SetAsString(iname);
      cols.ParamByName("sch").SetAsString(sch);
      cols.Open();
      // COLUMN_POSITION is the 0-based seqno plus 1, and a non-zero desc flag gives DESC.
      for (; !cols.Eof(); cols.Next())
        addRow({"", sch, name, "", sch, iname, cols.Fields(1).AsString(), std::to_string(cols.Fields(0).AsLargeInt() + 1),
                cols.Fields(2).AsLargeInt() ? "DESC" : "ASC"},
               {true, false, false, true, false, false, cols.Fields(1).IsNull(), false, false});
    }
  }
  // This is also reached with no rows when nothing in the schema matched the restrictions.
  active_ = true;
}

}  // namespace pelmora
