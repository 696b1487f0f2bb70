/*
 * Implements the source options. The small schema, item, table and query option objects each save
 * and load their own INI keys and compare their own settings, while TSourceOptions holds the
 * column selection and drives the reader. Refresh reads the column names and up to ten sample rows
 * through a reader opened on all columns; PrepareConvert then checks the selection (taking all
 * columns when there is none), reads the table structure and points the reader at the selected
 * columns. The selection is kept as parallel lists of 0-based positions and names, and the file
 * stores the positions 1-based. Table sources build a quoted select statement through a dialect
 * helper, while query sources use the stored statement with one trailing ';' removed.
 */
#include "session/source_options.h"

#include <charconv>

#include "db/db_dictionary.h"
#include "db/dialect_helper.h"
#include "db/object_factory.h"
#include "log/log.h"
#include "platform/error.h"
#include "platform/ini_file.h"
#include "platform/strings.h"
#include "platform/uni_connection.h"
#include "read/db_reader.h"
#include "platform/global_store.h"
#include "session/convert_object_factory.h"

namespace pelmora {

namespace {

// Succeeds only when the whole text is a decimal int: "-1" passes, while " 12", "3x", "" and
// values out of int range fail.
bool ParseInt(const std::string& text, int& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, value);
  return !text.empty() && ec == std::errc() && ptr == end;
}

// Booleans inside composed strings: "-1", "1" and "true" are true (any case).
bool ComposedBool(const std::string& text) {
  // Trimmed and lower-cased first, so " TRUE " is true; anything else, "yes" or "" included, is
  // false.
  std::string t = LowerCase(Trim(text));
  return t == "-1" || t == "1" || t == "true";
}

// A multi-line query is stored on one line: every line break becomes "{<br>}". Lone LF and lone
// CR are stored the same way, since a raw one would end the INI value and lose the rest.
std::string EncodeLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Example: "a\r\nb\rc\nd" becomes "a{<br>}b{<br>}c{<br>}d", with CR LF, lone CR and lone LF each
  // written as one marker.
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      // Skipping the LF here makes CR LF count as one break instead of two.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "{<br>}";
    } else if (c == '\n') {
      out += "{<br>}";
    } else {
      out += c;
    }
  }
  return out;
}

std::string NormalizeLineBreaks(const std::string& text) {
  // Encoding first brings CR LF, lone CR and lone LF to one marker, which is then expanded to CR
  // LF; so "a\nb" and "a\r\nb" give the same text.
  return ReplaceAll(EncodeLineBreaks(text), "{<br>}", "\r\n");
}

std::string LinesText(const std::vector<std::string>& items) { return JoinStrings(items, "\r\n"); }

bool Connected(TDBObjectFactory* factory) {
  // True only with a factory, a connection and that connection open; any of these may be missing
  // while no source is set up.
  return factory && factory->GetConnection() && factory->GetConnection()->Connected();
}

size_t Utf8Length(const std::string& s) {
  size_t n = 0;
  // Counts code points by skipping UTF-8 continuation bytes (10xxxxxx), so "é", two bytes, counts
  // once.
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Characters of a source value that the sample keeps.
constexpr size_t kSampleValueChars = 65536;

// The first count characters (code points) of a UTF-8 text.
std::string Utf8Prefix(const std::string& s, size_t count) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      // Cuts at the lead byte of the code point after the first count ones, so a multi-byte
      // character is never split: for count 2, "aéb" gives "aé". A text of count code points or
      // fewer comes back whole.
      if (n == count) return s.substr(0, i);
      ++n;
    }
  }
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TSourceSchemaOptions

TSourceSchemaOptions::TSourceSchemaOptions() {
  // Without an open source connection the schema and the table list stay empty.
  TDBObjectFactory* factory = GlobalStore().SourceObjectFactory;
  if (Connected(factory) && factory->GetDictionary()) {
    SourceSchema = factory->GetDictionary()->GetDefaultSchema();
    RefreshTables();
  }
}

void TSourceSchemaOptions::RefreshTables() {
  // Clearing first means a missing connection leaves an empty list rather than the previous
  // schema's tables.
  Tables.clear();
  TDBObjectFactory* factory = GlobalStore().SourceObjectFactory;
  if (!Connected(factory) || !factory->GetDictionary()) return;
  TDBDictionary* dictionary = factory->GetDictionary();
  Tables = dictionary->GetTables(SourceSchema);
  if (ShowViews) {
    std::vector<std::string> views = dictionary->GetViews(SourceSchema);
    Tables.insert(Tables.end(), views.begin(), views.end());
  }
}

void TSourceSchemaOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.WriteString(section, "SourceSchema", SourceSchema);
  ini.WriteBool(section, "ShowViews", ShowViews);
}

void TSourceSchemaOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  // Files without the SourceSchema key fall back to the "Schema" key; a SourceSchema key that is
  // present but empty stays empty.
  SourceSchema = ini.ValueExists(section, "SourceSchema") ? ini.ReadString(section, "SourceSchema", "")
                                                          : ini.ReadString(section, "Schema", "");
  ShowViews = ini.ReadBool(section, "ShowViews", false);
  // The table list follows the loaded schema, read only when the source connection is open.
  RefreshTables();
}

bool TSourceSchemaOptions::IsEqual(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TSourceSchemaOptions*>(&other);
  // Only the persisted settings count; the Tables list is not compared.
  return o && SourceSchema == o->SourceSchema && ShowViews == o->ShowViews;
}

// ---------------------------------------------------------------------------------------------
// TSourceItemsOptions

void TSourceItemsOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.WriteString(section, "SelectedItems", DelimitedText(SelectedItems));
}

void TSourceItemsOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  SelectedItems.clear();
  // The first of these keys with a non-empty value wins; later keys and the table maps are then
  // not read.
  for (const char* key : {"SelectedItems", "Tables", "Collections"}) {
    std::string value = ini.ReadString(section, key, "");
    if (!value.empty()) {
      SelectedItems = ParseDelimitedText(value);
      return;
    }
  }
  // Legacy table maps: "|"-separated entries "selected;table[;...]" ("#" when there is no ";").
  std::string maps = ini.ReadString(section, "TableMaps", "");
  if (maps.empty()) return;
  // A text with no ';' at all uses '#' as its field separator, so "1#T1|0#T2" becomes "1;T1|0;T2".
  if (maps.find(';') == std::string::npos) maps = ReplaceAll(maps, "#", ";");
  for (const std::string& entry : SplitString(maps, "|")) {
    std::vector<std::string> parts = SplitString(entry, ";");
    // Only entries whose first field is a true flag give their second field, in file order; the
    // example above yields just T1.
    if (parts.size() >= 2 && ComposedBool(parts[0])) SelectedItems.push_back(parts[1]);
  }
}

bool TSourceItemsOptions::IsEqual(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TSourceItemsOptions*>(&other);
  return o && SelectedItems == o->SelectedItems;
}

// ---------------------------------------------------------------------------------------------
// TSourceTableOptions, TSourceQueryOptions

void TSourceTableOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.WriteString(section, "SourceTable", SourceTable);
}

void TSourceTableOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  // Falls back to the "Table" key when SourceTable is absent; a present but empty SourceTable
  // stays empty.
  SourceTable = ini.ValueExists(section, "SourceTable") ? ini.ReadString(section, "SourceTable", "")
                                                        : ini.ReadString(section, "Table", "");
}

bool TSourceTableOptions::IsEqual(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TSourceTableOptions*>(&other);
  // The schema and views flag copied from the owner count as well as the table.
  return o && SourceTable == o->SourceTable && SourceSchema == o->SourceSchema && ShowViews == o->ShowViews;
}

void TSourceQueryOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.WriteString(section, "Sql", EncodeLineBreaks(Sql));
}

void TSourceQueryOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  // Every marker becomes CR LF, so a query saved with lone LF breaks loads back with CR LF;
  // IsEqual treats the two as the same.
  Sql = ReplaceAll(ini.ReadString(section, "Sql", ""), "{<br>}", "\r\n");
}

bool TSourceQueryOptions::IsEqual(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TSourceQueryOptions*>(&other);
  // The file keeps every line break as CR LF, so line-break kinds do not count as a change.
  return o && Trim(NormalizeLineBreaks(Sql)) == Trim(NormalizeLineBreaks(o->Sql));
}

// ---------------------------------------------------------------------------------------------
// TSourceOptions

TSourceOptions::TSourceOptions()
    : objectFactory_(GlobalStore().SourceObjectFactory), convertFactory_(GlobalStore().SourceConvertObjectFactory) {}

// Defined here, where TDBReader is complete, since the unique_ptr member needs the complete type
// to destroy the reader.
TSourceOptions::~TSourceOptions() = default;

void TSourceOptions::BindFactories(TDBObjectFactory* objectFactory, TDBConvertObjectFactory* convertFactory) {
  objectFactory_ = objectFactory;
  convertFactory_ = convertFactory;
  // Dropping the structure and the reader makes the next use build both again from the new
  // factories instead of keeping ones made from the old factories.
  tableStruct_.reset();
  dataReader_.reset();
}

bool TSourceOptions::IsBound() const {
  // Only the convert factory's connection is checked; the object factory may still be null.
  return convertFactory_ && convertFactory_->Connection && convertFactory_->Connection->Connected();
}

std::unique_ptr<TTableStruct> TSourceOptions::CreateTableStruct() {
  // Without an object factory the structure is a plain TTableStruct; otherwise a TDBTableStruct
  // bound to that factory.
  if (!objectFactory_) return std::make_unique<TTableStruct>();
  auto tableStruct = std::make_unique<TDBTableStruct>();
  tableStruct->Bind(objectFactory_);
  return tableStruct;
}

std::unique_ptr<TDBReader> TSourceOptions::CreateDataReader() {
  if (!convertFactory_) throw EPelmoraError("TSourceOptions.CreateDataReader: no source connection");
  return convertFactory_->NewDataReader();
}

TDBReader* TSourceOptions::EnsureReader() {
  // Created on first use and then handed back unchanged until Refresh or BindFactories replaces
  // it.
  if (!dataReader_) dataReader_ = CreateDataReader();
  return dataReader_.get();
}

void TSourceOptions::Refresh() {
  // Columns, sample and structure are emptied even when unbound, so a lost connection leaves no
  // stale columns behind.
  OriginColumnNames.clear();
  SampleRows.clear();
  if (!tableStruct_) tableStruct_ = CreateTableStruct();
  tableStruct_->Reset();
  if (!IsBound()) return;  // no source database to read from yet
  // A fresh reader each time, so nothing set by an earlier OpenSelected carries over; OpenAll then
  // points it at all columns of the item, which the sample and OriginColumnNames need.
  dataReader_ = CreateDataReader();
  OpenAll();
  dataReader_->OpenFirst(10);
  OriginColumnNames = dataReader_->FieldNames;
  // Read while rows come, so a source whose count failed (-1) still gives its sample.
  while (SampleRows.size() < 10 && dataReader_->HasData()) {
    std::vector<std::string> row;
    row.reserve(OriginColumnNames.size());
    for (int i = 0; i < static_cast<int>(OriginColumnNames.size()); ++i) {
      std::string value = dataReader_->GetValue(i);
      // The sample serves format detection and previews, which no value this long takes part
      // in; kept whole, a large value would be held for as long as the options live.
      if (value.size() > kSampleValueChars) value = Utf8Prefix(value, kSampleValueChars);
      row.push_back(std::move(value));
    }
    SampleRows.push_back(std::move(row));
    dataReader_->Next();
  }
  // The reader object is kept after closing, and the later OpenSelected sets it up for the run.
  dataReader_->Close();
}

void TSourceOptions::ValidateColumnSelection() {
  // One bad entry discards the whole index list: with 3 columns, "0","3" fails on "3" and the list
  // empties. The names stay as they are.
  int count = GetOriginColumnCount();
  for (const std::string& text : SelectedColumnIndexes) {
    int index = -1;
    if (!ParseInt(text, index) || index < 0 || index >= count) {
      SelectedColumnIndexes.clear();
      return;
    }
  }
}

void TSourceOptions::PrepareConvert() {
  // Order matters: validation checks against the column count Refresh has just read, the structure
  // is read once the selection is settled, and OpenSelected comes last to set the reader to the
  // chosen columns.
  BeforePrepare();
  Refresh();
  ValidateColumnSelection();
  // All columns are chosen only when both lists are empty; names left after a cleared index list
  // keep the selection by name.
  if (SelectedColumnNames.empty() && SelectedColumnIndexes.empty()) SelectAllColumns();
  ReadTableStruct();
  OpenSelected();
}

void TSourceOptions::ReadTableStruct() {
  if (!tableStruct_) tableStruct_ = CreateTableStruct();
  // The base structure is narrowed to the selected names in selection order.
  tableStruct_->SetSelectedFields(GetSelectedColumnNamesInOrder());
}

int TSourceOptions::IndexOfOriginColumn(const std::string& name) const {
  // Compared with SameText; the first match wins and -1 means none.
  for (size_t i = 0; i < OriginColumnNames.size(); ++i)
    if (SameText(OriginColumnNames[i], name)) return static_cast<int>(i);
  return -1;
}

std::vector<int> TSourceOptions::SelectedOriginPositions() const {
  std::vector<int> positions;
  // With no names the positions come from the index list, and an entry that does not parse or is
  // not below the column count becomes -1.
  if (SelectedColumnNames.empty()) {
    // A selection stored by position only (no names) is taken by its positions.
    for (const std::string& text : SelectedColumnIndexes) {
      int index = -1;
      positions.push_back(ParseInt(text, index) && index < GetOriginColumnCount() ? index : -1);
    }
    return positions;
  }
  for (const std::string& name : SelectedColumnNames) positions.push_back(IndexOfOriginColumn(name));
  return positions;
}

TDataReader* TSourceOptions::GetDataReader() {
  TDBReader* raw = EnsureReader();
  // With no names, only the number of indexes is compared with the column count; with names, they
  // must equal the origin names in the same order, compared as one CR LF-joined, trimmed text.
  // Origin A,B,C with names C,A is not whole.
  bool whole = SelectedColumnNames.empty()
                   ? static_cast<int>(SelectedColumnIndexes.size()) == GetOriginColumnCount()
                   : MatchesByName() && Trim(LinesText(SelectedColumnNames)) == Trim(LinesText(OriginColumnNames));
  if (whole) return raw;
  std::vector<int> positions = SelectedOriginPositions();
  std::vector<std::string> map;
  // The index list is rebuilt from the positions, so it matches the names afterwards: origin A,B,C
  // with names C,A gives "2","0", which is also the adapter's map; a missing name gives "-1".
  SelectedColumnIndexes.clear();
  for (int position : positions) {
    map.push_back(std::to_string(position));
    SelectedColumnIndexes.push_back(std::to_string(position));
  }
  return columnAdapter_.GetPartColumnReader(raw, map);
}

std::vector<std::string> TSourceOptions::GetSelectedColumnNamesInOrder() const {
  // With no indexes the stored names are used as they are.
  if (SelectedColumnIndexes.empty()) return SelectedColumnNames;
  std::vector<std::string> names;
  for (const std::string& text : SelectedColumnIndexes) {
    int index = -1;
    // A valid index gives the origin name at that position; an invalid one takes the stored name
    // at the same output slot. Origin A,B, indexes "1","5" and names X,Y give B, Y.
    if (ParseInt(text, index) && index >= 0 && index < GetOriginColumnCount())
      names.push_back(OriginColumnNames[index]);
    else if (names.size() < SelectedColumnNames.size())
      names.push_back(SelectedColumnNames[names.size()]);
  }
  return names;
}

void TSourceOptions::SelectAllColumns() {
  SelectedColumnIndexes.clear();
  // Selects every column in origin order and copies the current origin names, keeping both lists
  // parallel.
  for (int i = 0; i < GetOriginColumnCount(); ++i) SelectedColumnIndexes.push_back(std::to_string(i));
  SelectedColumnNames = OriginColumnNames;
}

void TSourceOptions::ClearColumnSelection() {
  SelectedColumnIndexes.clear();
  SelectedColumnNames.clear();
}

void TSourceOptions::AddColumnSelection(int index, const std::string& name) {
  // Appends to both lists so they stay parallel.
  SelectedColumnIndexes.push_back(std::to_string(index));
  SelectedColumnNames.push_back(name);
}

bool TSourceOptions::IsColumnSelected(int index) const { return PositionOfColumn(index) >= 0; }

int TSourceOptions::PositionOfColumn(int index) const {
  // Returns the slot within the selection, not the origin position: indexes "2","0" give 1 for
  // column 0.
  std::string text = std::to_string(index);
  for (size_t i = 0; i < SelectedColumnIndexes.size(); ++i)
    if (SelectedColumnIndexes[i] == text) return static_cast<int>(i);
  return -1;
}

TSampleRows TSourceOptions::GetSelectedSampleRows() const {
  std::vector<int> positions = SelectedOriginPositions();
  // With no selection at all the sample rows come back unchanged.
  if (positions.empty()) return SampleRows;
  TSampleRows rows;
  rows.reserve(SampleRows.size());
  for (const auto& sample : SampleRows) {
    std::vector<std::string> row;
    row.reserve(positions.size());
    // A position of -1 or past the end of a row gives an empty cell.
    for (int p : positions) row.push_back(p >= 0 && p < static_cast<int>(sample.size()) ? sample[p] : std::string());
    rows.push_back(std::move(row));
  }
  return rows;
}

void TSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  std::vector<std::string> oneBased;
  for (const std::string& text : SelectedColumnIndexes) {
    int index = -1;
    // Positions are written 1-based: "0","2" become "1","3"; an entry that does not parse is
    // written unchanged.
    oneBased.push_back(ParseInt(text, index) ? std::to_string(index + 1) : text);
  }
  TMyIniFile ini(fileName);
  ini.WriteString(section, "Columns", PipeListText(oneBased));
  ini.WriteString(section, "SelectedColumnNames", PipeListText(SelectedColumnNames));
  ini.WriteBool(section, "MapColumns", MapColumns);
}

void TSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  SelectedColumnIndexes.clear();
  // Loading subtracts one again, so "1","3" load as "0","2"; " 3" is trimmed before parsing, but a
  // failing entry is kept untrimmed.
  for (const std::string& text : ParsePipeList(ini.ReadString(section, "Columns", ""))) {
    int index = 0;
    // A piece that is no number stays as it is and fails the later validation.
    SelectedColumnIndexes.push_back(ParseInt(Trim(text), index) ? std::to_string(index - 1) : text);
  }
  SelectedColumnNames = ParsePipeList(ini.ReadString(section, "SelectedColumnNames", ""));
  MapColumns = ini.ReadBool(section, "MapColumns", false);
}

bool TSourceOptions::IsEqual(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TSourceOptions*>(&other);
  // The lists are compared as joined text, so their order matters.
  return o && LinesText(SelectedColumnIndexes) == LinesText(o->SelectedColumnIndexes) &&
         LinesText(SelectedColumnNames) == LinesText(o->SelectedColumnNames) && MapColumns == o->MapColumns;
}

std::string TSourceOptions::GetDescription() {
  return RuntimeClassName(*this) + ": " + GetCaption() + ", SetType: " + SetType +
         ", SelectedColumnNames: " + PipeListText(SelectedColumnNames) +
         ", OriginColumnCount: " + std::to_string(GetOriginColumnCount());
}

// ---------------------------------------------------------------------------------------------
// TTableSourceOptions

TTableSourceOptions::TTableSourceOptions() {
  // The member schema options are built before this body runs, so their schema and views flag,
  // possibly read from the source catalogue, are copied into the table options; the setters below
  // keep both equal.
  TableOptions.SourceSchema = SchemaOptions.SourceSchema;
  TableOptions.ShowViews = SchemaOptions.ShowViews;
}

TTableSourceOptions::~TTableSourceOptions() = default;

void TTableSourceOptions::SetSchema(const std::string& schema) {
  SchemaOptions.SourceSchema = schema;
  TableOptions.SourceSchema = schema;
}

void TTableSourceOptions::SetTable(const std::string& table) {
  TableOptions.SourceTable = table;
  // The item name and title follow the table, which is how a multi-item set moves this object from
  // table to table.
  ItemName = table;
  ItemTitle = table;
}

void TTableSourceOptions::SetShowViews(bool showViews) {
  SchemaOptions.ShowViews = showViews;
  TableOptions.ShowViews = showViews;
}

std::string TTableSourceOptions::GetDBType() const { return objectFactory_ ? objectFactory_->GetDBType() : ""; }

TDBHelper& TTableSourceOptions::Helper() {
  // The helper is created on first use from the object factory's database type and kept for the
  // life of the options; without a type this throws.
  if (!helper_) {
    std::string dbType = GetDBType();
    if (dbType.empty()) throw EPelmoraError("TTableSourceOptions: no source database");
    helper_ = TDBObjectFactory::CreateDBHelper(dbType);
  }
  return *helper_;
}

std::string TTableSourceOptions::QualifiedTableName() { return Helper().QualifiedName(GetSchema(), GetTable()); }

std::string TTableSourceOptions::BuildSelectSql() {
  std::vector<std::string> names = GetSelectedColumnNamesInOrder();
  // With no selected names all columns are read through "*"; otherwise the names are quoted by the
  // dialect helper in selection order, so names B,A select B first.
  std::string columns = names.empty() ? "*" : Helper().QuoteNameList(names);
  return "select " + columns + " from " + QualifiedTableName();
}

TDataReader* TTableSourceOptions::GetDataReader() {
  // The table's own statement selects the chosen columns in their order.
  return EnsureReader();
}

void TTableSourceOptions::OpenSelected() {
  TDBReader* reader = EnsureReader();
  reader->SourceType = "Table";
  reader->SchemaName = GetSchema();
  reader->TableName = GetTable();
  reader->Sql = BuildSelectSql();
}

void TTableSourceOptions::OpenAll() {
  TDBReader* reader = EnsureReader();
  reader->SourceType = "Table";
  reader->SchemaName = GetSchema();
  reader->TableName = GetTable();
  // Sampling reads every column, so OriginColumnNames lists the whole table whatever the
  // selection.
  reader->Sql = "select * from " + QualifiedTableName();
}

void TTableSourceOptions::ReadTableStruct() {
  if (!tableStruct_) tableStruct_ = CreateTableStruct();
  // The structure is refilled from the catalogue for the current schema and table, then narrowed
  // to the selection only once column names have been read; before any Refresh it keeps all
  // fields.
  tableStruct_->Reset();
  tableStruct_->Schema = GetSchema();
  tableStruct_->Table = GetTable();
  if (auto* dbStruct = dynamic_cast<TDBTableStruct*>(tableStruct_.get())) dbStruct->FillStruct();
  if (!OriginColumnNames.empty()) tableStruct_->SetSelectedFields(GetSelectedColumnNamesInOrder());
}

std::string TTableSourceOptions::GetCaption() {
  std::string database;
  if (objectFactory_ && objectFactory_->GetConnection()) database = objectFactory_->GetConnection()->Database();
  std::string schema = Trim(GetSchema());
  // Database "d", schema "s" and table "t" give "DB: d, Table: s.t"; with an empty schema, "DB: d,
  // Table: t".
  return "DB: " + Trim(database) + ", Table: " + (schema.empty() ? "" : schema + ".") + Trim(GetTable());
}

std::string TTableSourceOptions::GetItemCaption() { return Trim(GetTable()); }

void TTableSourceOptions::SetItem(const std::string& name) { SetTable(name); }

void TTableSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::SaveToFile(fileName, section);
  SchemaOptions.SaveToFile(fileName, section);
  TableOptions.SaveToFile(fileName, section);
}

void TTableSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::LoadFromFile(fileName, section);
  SchemaOptions.LoadFromFile(fileName, section);
  TableOptions.LoadFromFile(fileName, section);
  // After loading, the table options take the schema and views flag from the schema options, and
  // the item name and title follow the loaded table.
  TableOptions.SourceSchema = SchemaOptions.SourceSchema;
  TableOptions.ShowViews = SchemaOptions.ShowViews;
  ItemName = TableOptions.SourceTable;
  ItemTitle = TableOptions.SourceTable;
}

bool TTableSourceOptions::IsEqual(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TTableSourceOptions*>(&other);
  return o && IsEqualApartFromItem(*o) && TableOptions.SourceTable == o->TableOptions.SourceTable;
}

bool TTableSourceOptions::IsEqualApartFromItem(const TSourceOptions& other) const {
  auto* o = dynamic_cast<const TTableSourceOptions*>(&other);
  // Leaves the table out, so options on different tables of one multi-table set compare equal.
  return o && TSourceOptions::IsEqual(other) && SchemaOptions.IsEqual(o->SchemaOptions);
}

// ---------------------------------------------------------------------------------------------
// TQuerySourceOptions

TQuerySourceOptions::TQuerySourceOptions() {
  // A query source has one item, always named and titled "Data".
  ItemName = "Data";
  ItemTitle = "Data";
}

std::string TQuerySourceOptions::StatementText() const {
  std::string sql = Trim(QueryOptions.Sql);
  // Only one ';' goes: "select 1;;" becomes "select 1;". Trimming comes first, so "select 1 ; "
  // becomes "select 1 ".
  if (!sql.empty() && sql.back() == ';') sql.pop_back();
  return sql;
}

void TQuerySourceOptions::OpenSelected() {
  TDBReader* reader = EnsureReader();
  reader->SourceType = "Query";
  // Schema and table are cleared so nothing left from table settings stays on the reader.
  reader->SchemaName.clear();
  reader->TableName.clear();
  reader->Sql = StatementText();
}

void TQuerySourceOptions::ReadTableStruct() {
  if (!tableStruct_) tableStruct_ = CreateTableStruct();
  tableStruct_->Reset();
  // The field names and types come from the statement itself, since a query has no catalogue
  // table.
  if (auto* dbStruct = dynamic_cast<TDBTableStruct*>(tableStruct_.get())) dbStruct->FetchFieldNamesAndTypes(StatementText());
  // The structure describes the columns the reader delivers: the selected ones, in their order.
  if (!OriginColumnNames.empty()) tableStruct_->SetSelectedFields(GetSelectedColumnNamesInOrder());
}

std::string TQuerySourceOptions::GetCaption() {
  const std::string& sql = QueryOptions.Sql;
  // Under 85 code points the query comes back whole; otherwise it is cut to 80 code points plus "
  // ...", so a 100-character query gives 84 characters.
  if (Utf8Length(sql) < 85) return sql;
  return Utf8Prefix(sql, 80) + " ...";
}

std::string TQuerySourceOptions::GetItemCaption() {
  // A query source has no named item to show or switch to, so this throws, as SetItem does.
  throw EPelmoraError("TQuerySourceOptions.GetItemCaption is not supported");
}

void TQuerySourceOptions::SetItem(const std::string&) {
  throw EPelmoraError("TQuerySourceOptions.SetItem is not supported");
}

void TQuerySourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::SaveToFile(fileName, section);
  // The shared column keys are written first, then the Sql key in the same section.
  QueryOptions.SaveToFile(fileName, section);
}

void TQuerySourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::LoadFromFile(fileName, section);
  QueryOptions.LoadFromFile(fileName, section);
}

bool TQuerySourceOptions::IsEqual(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TQuerySourceOptions*>(&other);
  // Equal when the column settings match and the queries match apart from line-break kinds and
  // outer blanks.
  return o && TSourceOptions::IsEqual(other) && QueryOptions.IsEqual(o->QueryOptions);
}

}  // namespace pelmora
