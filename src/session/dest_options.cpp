/*
 * Destination option models for table transfers. TDestOptions keeps the ordered destination field
 * list with per-field date formats, NULL markers and marks. TTableDestOptions joins schema options
 * and table options with a table structure read from the target dictionary, and picks an SQL-file
 * writer or a database writer. TSchemaContainOptions sets up one table destination per item for
 * set transfers. The 1-item and N-item set wrappers pass save, load, compare and refresh through
 * to the object they hold. A loaded table destination needs Refresh to fill its structure, then
 * PrepareWriter before writing and FreeWriters after.
 */
#include "session/dest_options.h"

#include <algorithm>

#include "db/db_dictionary.h"
#include "db/db_kind.h"
#include "db/object_factory.h"
#include "db/table_struct.h"
#include "log/log.h"
#include "platform/error.h"
#include "platform/global_store.h"
#include "platform/ini_file.h"
#include "platform/strings.h"
#include "platform/uni_connection.h"
#include "session/convert_object_factory.h"
#include "write/db_writer.h"
#include "write/file_writer.h"

namespace pelmora {

namespace {

// The application publishes the target factories in the global store; tests and tools that run
// without an application point the session's sides at their own.
TDBObjectFactory* DefaultTargetFactory() {
  return GlobalStore().TargetObjectFactory ? GlobalStore().TargetObjectFactory : ConvertSides().TargetObjectFactory;
}

TDBConvertObjectFactory* DefaultTargetConvertFactory() {
  return GlobalStore().TargetConvertObjectFactory ? GlobalStore().TargetConvertObjectFactory
                                                  : ConvertSides().TargetConvertObjectFactory;
}

// The value of key, or of olderKey when key is missing or empty.
std::string ReadWithFallback(const TMyIniFile& ini, const std::string& section, const std::string& key,
                             const std::string& olderKey) {
  // An older key is used both when the newer key is absent and when it is present but empty.
  std::string value = ini.ReadString(section, key, "");
  if (value.empty()) value = ini.ReadString(section, olderKey, "");
  return value;
}

// Returns nullptr when the other model is of a different class, so every IsEqual below starts with
// a null check.
template <class T>
const T* As(const TDataConvertModel& other) {
  return dynamic_cast<const T*>(&other);
}

// Builds "name=value" lines in list order, so two lists with the same pairs in a different order
// compare unequal.
std::string NameValueText(const TNameValueList& list) {
  std::string text;
  for (const auto& [name, value] : list.Items()) text += name + "=" + value + "\r\n";
  return text;
}

// A null factory, a missing dictionary or a dictionary that throws all give "". The exception is
// only logged.
std::string DefaultSchemaOf(TDBObjectFactory* factory) {
  if (!factory) return {};
  try {
    if (TDBDictionary* dictionary = factory->GetDictionary()) return dictionary->GetDefaultSchema();
  } catch (const std::exception& e) {
    TLog::GetLogger()->Debug(std::string("TDestSchemaOptions, GetDefaultSchema: ") + e.what());
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void TDestSchemaOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile(fileName).WriteString(section, "DestSchema", DestSchema);
}

void TDestSchemaOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  // ValueExists is used instead of ReadWithFallback so that a present but empty DestSchema stays
  // empty and does not fall back to the older "Schema" key.
  DestSchema = ini.ValueExists(section, "DestSchema") ? ini.ReadString(section, "DestSchema", "")
                                                      : ini.ReadString(section, "Schema", "");
}

bool TDestSchemaOptions::IsEqual(const TDataConvertModel& other) const {
  auto* o = As<TDestSchemaOptions>(other);
  return o && o->DestSchema == DestSchema;
}

void TDestBatchDBOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile(fileName).WriteString(section, "LoadType", LoadType);
}

// For example, a stored "0" loads as "Replace" and "1" as "Append", the reverse of the kLoadTypes
// indexes that single-table options use. Any other text is kept as it stands.
void TDestBatchDBOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  LoadType = TMyIniFile(fileName).ReadString(section, "LoadType", "");
  // Older files numbered the batch modes differently from the single-table ones.
  if (LoadType == "0") LoadType = "Replace";
  if (LoadType == "1") LoadType = "Append";
}

bool TDestBatchDBOptions::IsEqual(const TDataConvertModel& other) const {
  auto* o = As<TDestBatchDBOptions>(other);
  return o && o->LoadType == LoadType;
}

namespace {
// The array index is the integer stored under "LoadType" for a single table, so this order must
// not change without changing the files.
const char* const kLoadTypes[] = {"Append", "Replace", "Update", "Upsert"};
}

void TDestTableOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.WriteString(section, "DestTable", DestTable);
  // An empty load type is saved, and left in the object, as "Replace", which is index 1.
  if (LoadType.empty()) LoadType = "Replace";
  // Only a name from kLoadTypes writes the integer key. UpdateKey is written only for "Update" (2)
  // and "Upsert" (3).
  for (int i = 0; i < 4; ++i) {
    if (LoadType != kLoadTypes[i]) continue;
    ini.WriteInteger(section, "LoadType", i);
    if (i >= 2) ini.WriteString(section, "UpdateKey", UpdateKey);
  }
  ini.WriteString(section, "SaveToSqlFile", SaveToSqlFile);
  ini.WriteString(section, "SqlToSqlEncoding", SqlToSqlEncoding);
}

void TDestTableOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  DestTable = ini.ValueExists(section, "DestTable") ? ini.ReadString(section, "DestTable", "")
                                                    : ini.ReadString(section, "Table", "");
  // A missing key reads as 0 and loads "Append". A number outside 0 to 3 leaves the current
  // LoadType unchanged.
  const int mode = ini.ReadInteger(section, "LoadType", 0);
  if (mode >= 0 && mode < 4) LoadType = kLoadTypes[mode];
  UpdateKey = ini.ReadString(section, "UpdateKey", "");
  SaveToSqlFile = ini.ReadString(section, "SaveToSqlFile", "");
  SqlToSqlEncoding = ini.ReadString(section, "SqlToSqlEncoding", "");
}

bool TDestTableOptions::IsEqual(const TDataConvertModel& other) const {
  auto* o = As<TDestTableOptions>(other);
  return o && o->DestTable == DestTable && o->LoadType == LoadType && o->UpdateKey == UpdateKey &&
         o->SaveToSqlFile == SaveToSqlFile && o->SqlToSqlEncoding == SqlToSqlEncoding;
}

std::string TDestTableOptions::GetDescription() {
  return "DestTable: " + DestTable + ", LoadType: " + LoadType + ", UpdateKey: " + UpdateKey +
         ", SaveToSqlFile: " + SaveToSqlFile + ", SqlToSqlEncoding: " + SqlToSqlEncoding;
}

// ---------------------------------------------------------------------------------------------

TDestOptions::~TDestOptions() = default;

// Clears all four per-field collections together, so the name-keyed maps never outlive the field
// list.
void TDestOptions::ClearFields() {
  DestFields.clear();
  DateFormats.Clear();
  NullIfs.Clear();
  Marks.clear();
}

// Date formats and NULL markers are stored by field name. A field listed twice therefore shares
// one value, and the later entry wins. A date format is kept only for a date field unless
// keepAnyDateFormat is set.
void TDestOptions::AddFieldImpl(const TDestItemInfo& info, bool keepAnyDateFormat) {
  DestFields.push_back(info.DestField);
  if (!info.DateFormat.empty() && (keepAnyDateFormat || IsDateField(info.DestField)))
    DateFormats.SetValue(info.DestField, info.DateFormat);
  if (!info.NullIf.empty()) NullIfs.SetValue(info.DestField, info.NullIf);
  if (info.Mark) Marks.push_back(info.DestField);
}

void TDestOptions::AddField(const TDestItemInfo& info) { AddFieldImpl(info, false); }
// Parsing uses this form because it runs before Refresh has read the table structure, when
// IsDateField cannot yet know which fields are dates.
void TDestOptions::AddFieldAsStored(const TDestItemInfo& info) { AddFieldImpl(info, true); }

// An index out of range gives "", and the lookups below then give "" too.
std::string TDestOptions::GetDestField(int index) const {
  return index >= 0 && index < GetFieldCount() ? DestFields[index] : std::string();
}

std::string TDestOptions::GetDateFormat(int index) const { return DateFormats.Value(GetDestField(index)); }
std::string TDestOptions::GetNullIf(int index) const { return NullIfs.Value(GetDestField(index)); }

// Matches by name, so all entries sharing that name are marked.
bool TDestOptions::IsMarked(int index) const {
  const std::string name = GetDestField(index);
  return std::any_of(Marks.begin(), Marks.end(), [&](const std::string& m) { return m == name; });
}

// Compares fields, date formats and NULL markers in their stored order. Marks do not take part.
bool TDestOptions::IsEqual(const TDataConvertModel& other) const {
  auto* o = As<TDestOptions>(other);
  return o && JoinStrings(o->DestFields, "\r\n") == JoinStrings(DestFields, "\r\n") &&
         NameValueText(o->DateFormats) == NameValueText(DateFormats) &&
         NameValueText(o->NullIfs) == NameValueText(NullIfs);
}

// ---------------------------------------------------------------------------------------------

TTableDestOptions::TTableDestOptions()
    : schemaOptions_(std::make_unique<TDestSchemaOptions>()),
      tableOptions_(std::make_unique<TDestTableOptions>()),
      tableStruct_(std::make_unique<TDBTableStruct>()) {
  // This binds the structure and, when no schema is set, takes the dictionary's default schema.
  SetTargetFactory(DefaultTargetFactory());
}

TTableDestOptions::~TTableDestOptions() = default;

// A null factory only clears the pointer. The structure keeps its earlier binding, and the schema
// is left unchanged.
void TTableDestOptions::SetTargetFactory(TDBObjectFactory* factory) {
  targetFactory_ = factory;
  if (!factory) return;
  tableStruct_->Bind(factory);
  if (schemaOptions_->DestSchema.empty()) SetSchema(DefaultSchemaOf(factory));
}

TDBObjectFactory* TTableDestOptions::GetTargetFactory() const { return targetFactory_; }

// The schema lives in both option objects, and both are set here so that saving and GetDescription
// agree.
void TTableDestOptions::SetSchema(const std::string& schema) {
  schemaOptions_->DestSchema = schema;
  tableOptions_->DestSchema = schema;
}

TNameValueList TTableDestOptions::GetTableFieldTypes() const { return tableStruct_->FieldDBTypes; }

std::vector<std::string> TTableDestOptions::GetTableFieldNames() const { return tableStruct_->FieldNames; }

bool TTableDestOptions::IsDateField(const std::string& name) { return tableStruct_->IsDateField(name); }

// Each writer is made only once and is reused until FreeWriters runs. The shared convert factory
// is used when its connection is the target's or the target has none. Otherwise a writer class is
// made by name from the connection's provider. With neither available, dbWriter_ stays null.
void TTableDestOptions::CreateWriters() {
  if (!dbWriter_) {
    TDBConvertObjectFactory* convertFactory = DefaultTargetConvertFactory();
    TUniConnection* connection = targetFactory_ ? targetFactory_->GetConnection() : nullptr;
    if (convertFactory && (!connection || convertFactory->Connection == connection)) {
      std::unique_ptr<TDataWriter> writer = convertFactory->NewDataWriter();
      // The created writer's type is checked before it is released into dbWriter_, so a writer of
      // the wrong type is destroyed by the unique_ptr when the exception is thrown.
      if (!dynamic_cast<TDBWriter*>(writer.get()))
        throw EPelmoraError("TTableDestOptions.CreateWriters: the target writer is no database writer.");
      dbWriter_.reset(static_cast<TDBWriter*>(writer.release()));
    } else if (connection) {
      // Options bound to a factory of their own (tests, tools) make the writer of its connection.
      dbWriter_ = TRttiUtil::CreateAs<TDBWriter>(KindClassName(connection->ProviderName(), "Writer"), "TDBWriter");
      if (auto* uni = dynamic_cast<TUniDBWriter*>(dbWriter_.get())) uni->SetConnection(connection);
    }
  }
  // The SQL writer needs no connection, so it is always made.
  if (!sqlWriter_) sqlWriter_ = std::make_unique<TSqlWriter>();
}

void TTableDestOptions::FreeWriters() {
  // DataWriter is cleared first because it points into one of the two writers being destroyed.
  DataWriter = nullptr;
  dbWriter_.reset();
  sqlWriter_.reset();
}

void TTableDestOptions::PrepareWriter() {
  CreateWriters();
  // A set SaveToSqlFile sends all output to that file with its encoding, and no database writer is
  // needed.
  if (!tableOptions_->SaveToSqlFile.empty()) {
    sqlWriter_->SetFileName(tableOptions_->SaveToSqlFile);
    sqlWriter_->SetEncoding(tableOptions_->SqlToSqlEncoding);
    sqlWriter_->SetTableStruct(tableStruct_.get());
    DataWriter = sqlWriter_.get();
    return;
  }
  // This is reached when CreateWriters found neither a matching convert factory nor a target
  // connection.
  if (!dbWriter_) throw EPelmoraError("TTableDestOptions.PrepareWriter: no target connection.");
  dbWriter_->SetTableStruct(tableStruct_.get());
  DataWriter = dbWriter_.get();
}

// The comparison ignores case, so "struct only" also skips the data.
bool TTableDestOptions::NeedsData() { return !SameText(tableOptions_->LoadType, "Struct Only"); }

// For example, database "sales", schema "dbo" and table "Orders" give "DB: sales, Table:
// dbo.Orders". With an empty schema the dot is dropped: "DB: sales, Table: Orders".
std::string TTableDestOptions::GetCaption() {
  std::string database;
  if (targetFactory_ && targetFactory_->GetConnection()) database = targetFactory_->GetConnection()->Database();
  const std::string schema = Trim(GetSchema());
  return "DB: " + Trim(database) + ", Table: " + (schema.empty() ? "" : schema + ".") + Trim(GetTable());
}

std::string TTableDestOptions::GetItemCaption() { return Trim(GetTable()); }

// Rebuilds the field list from the structure's current field names, so it is empty until Refresh
// has filled the structure.
void TTableDestOptions::UseAllTableFields() {
  ClearFields();
  for (const auto& name : tableStruct_->FieldNames) {
    TDestItemInfo info;
    info.DestField = name;
    // Only date fields get the "auto detect" format. AddField would drop it for the others anyway.
    if (IsDateField(name)) info.DateFormat = "auto detect";
    AddField(info);
  }
}

// Called after every load and item change. It first resets the structure, so a cleared table name
// leaves no fields from an earlier table.
void TTableDestOptions::Refresh() {
  tableStruct_->Reset();
  const std::string table = Trim(GetTable());
  if (!table.empty()) {
    tableStruct_->Schema = GetSchema();
    tableStruct_->Table = GetTable();
    tableStruct_->LoadType = GetLoadType();
    tableStruct_->UpdateKey = GetUpdateKey();
    // Without a bound factory the structure is described by name only, and its fields stay empty.
    if (tableStruct_->GetFactory()) {
      try {
        tableStruct_->FillStruct();
      } catch (const std::exception& e) {
        // A target table that does not exist yet leaves the structure without fields: the run
        // creates it first or the writer reports it.
        TLog::GetLogger()->Debug(std::string("TTableDestOptions.Refresh, FillStruct: ") + e.what());
        tableStruct_->FieldNames.clear();
        tableStruct_->SelectedFields.clear();
        tableStruct_->FieldKinds.clear();
      }
    }
  }
  // An empty field list leaves the selection that FillStruct produced. A non-empty list replaces
  // it and also passes the per-field formats and NULL markers on to the writer's structure.
  if (!DestFields.empty()) {
    tableStruct_->SetSelectedFields(DestFields);
    tableStruct_->DateFormats = DateFormats;
    tableStruct_->NullIfs = NullIfs;
  }
}

// Each entry is "field;dbtype;dateformat;nullif", and entries are joined by "|". For example:
// "ID;INTEGER;;0|Born;DATE;auto detect;". The type comes from the last Refresh, so it is empty
// when the table could not be read.
std::string TTableDestOptions::FieldsText() const {
  std::vector<std::string> entries;
  for (int i = 0; i < GetFieldCount(); ++i) {
    const std::string& field = DestFields[i];
    entries.push_back(field + ";" + tableStruct_->FieldDBTypes.Value(field) + ";" + GetDateFormat(i) + ";" +
                      GetNullIf(i));
  }
  return JoinStrings(entries, "|");
}

// Reads the text that FieldsText writes, and older variants of it. Blank text leaves no fields.
void TTableDestOptions::ParseFieldsText(const std::string& text) {
  ClearFields();
  if (Trim(text).empty()) return;
  std::string sep = ";";
  // ";" wins whenever it occurs at all. Only text without any ";" uses the first of ",", "#" or
  // "*" that it contains.
  if (text.find(';') == std::string::npos) {
    for (const char* candidate : {",", "#", "*"}) {
      if (text.find(candidate) != std::string::npos) {
        sep = candidate;
        break;
      }
    }
  }
  // The whole text is trimmed once. Single entries are not trimmed, so spaces around "|" remain
  // part of the field names.
  for (const std::string& entry : SplitString(Trim(text), "|")) {
    const std::vector<std::string> parts = SplitString(entry, sep);
    // One bad entry aborts the whole parse, and the fields added before it remain.
    if (parts.size() < 3) throw EPelmoraError("TTableDestOptions.LoadFromFile, Parse Fields Error.");
    TDestItemInfo info;
    info.DestField = parts[0];
    // With three parts the middle part is skipped and the third is the NULL marker. With four, the
    // second part, the type, is skipped. For example, "ID;INTEGER;;0" gives no date format and
    // NULL marker "0". Parts after the fourth are ignored.
    if (parts.size() == 3) {
      info.NullIf = parts[2];
    } else {
      info.DateFormat = parts[2];
      info.NullIf = parts[3];
    }
    AddFieldAsStored(info);
  }
}

// All three writes go into the same section. The field text carries types from the current
// structure.
void TTableDestOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  schemaOptions_->SaveToFile(fileName, section);
  tableOptions_->SaveToFile(fileName, section);
  TMyIniFile(fileName).WriteString(section, "DestFields", FieldsText());
}

void TTableDestOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  schemaOptions_->LoadFromFile(fileName, section);
  tableOptions_->LoadFromFile(fileName, section);
  // TDestTableOptions does not load a schema of its own, so the copy keeps it the same as the
  // schema options, as SetSchema does.
  tableOptions_->DestSchema = schemaOptions_->DestSchema;
  TMyIniFile ini(fileName);
  // An older file's "Fields" key is read when "DestFields" is missing or empty.
  ParseFieldsText(ReadWithFallback(ini, section, "DestFields", "Fields"));
}

// The field list and the table options are compared. The schema options object is not compared
// separately.
bool TTableDestOptions::IsEqual(const TDataConvertModel& other) const {
  auto* o = As<TTableDestOptions>(other);
  return o && TDestOptions::IsEqual(other) && tableOptions_->IsEqual(*o->tableOptions_);
}

std::string TTableDestOptions::GetDescription() {
  return "TTableDestOptions, DestSchema: " + GetSchema() + ", " + tableOptions_->GetDescription() +
         ", DestFields: " + FieldsText();
}

// ---------------------------------------------------------------------------------------------

std::string TDestSetContainOptions::ToItemName(const std::string& name) const {
  // For example, "dir/sub\\file" becomes "dir_sub_file", so path-like item names give usable table
  // names.
  return ReplaceAll(ReplaceAll(name, "\\", "_"), "/", "_");
}

TSchemaContainOptions::TSchemaContainOptions()
    : schemaOptions_(std::make_unique<TDestSchemaOptions>()),
      batchOptions_(std::make_unique<TDestBatchDBOptions>()) {
  SetTargetFactory(DefaultTargetFactory());
}

// The schema is filled from the dictionary only while it is empty, and Refresh then reloads the
// table list for that schema.
void TSchemaContainOptions::SetTargetFactory(TDBObjectFactory* factory) {
  targetFactory_ = factory;
  if (schemaOptions_->DestSchema.empty()) schemaOptions_->DestSchema = DefaultSchemaOf(factory);
  Refresh();
}

TSchemaContainOptions::~TSchemaContainOptions() = default;

TDBObjectFactory* TSchemaContainOptions::GetTargetFactory() const { return targetFactory_; }

// The source item name plays no part here: the table is named after the destination item alone.
void TSchemaContainOptions::ConfigDestItem(TDestOptions& destOptions, const std::string& sourceItem,
                                           const std::string& destItem) {
  (void)sourceItem;
  auto* table = dynamic_cast<TTableDestOptions*>(&destOptions);
  // Only table destination options can be set up, so any other destination type is rejected.
  if (!table) throw EPelmoraError("TSchemaContainOptions.ConfigDestItem: table destination options expected.");
  table->SetSchema(schemaOptions_->DestSchema);
  table->SetTable(ToItemName(destItem));
  table->SetLoadType(batchOptions_->LoadType);
  // Clearing the fields before Refresh leaves the selection from the new table's structure, not
  // the fields of the previous item.
  table->ClearFields();
  table->Refresh();
}

// The comparison ignores case and uses the table list from the last Refresh. When that list is
// empty, every name counts as new.
bool TSchemaContainOptions::IsNewItem(const std::string& name) {
  return std::none_of(tables_.begin(), tables_.end(), [&](const std::string& t) { return SameText(t, name); });
}

// Prefers the schema name and falls back to the connection's database name, or "" when there is no
// factory or connection.
std::string TSchemaContainOptions::GetDescription() {
  if (!schemaOptions_->DestSchema.empty()) return schemaOptions_->DestSchema;
  auto* factory = GetTargetFactory();
  return factory && factory->GetConnection() ? factory->GetConnection()->Database() : std::string();
}

void TSchemaContainOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  schemaOptions_->SaveToFile(fileName, section);
  batchOptions_->SaveToFile(fileName, section);
}

void TSchemaContainOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  schemaOptions_->LoadFromFile(fileName, section);
  batchOptions_->LoadFromFile(fileName, section);
}

bool TSchemaContainOptions::IsEqual(const TDataConvertModel& other) const {
  auto* o = As<TSchemaContainOptions>(other);
  return o && schemaOptions_->IsEqual(*o->schemaOptions_) && batchOptions_->IsEqual(*o->batchOptions_);
}

// The list is cleared first, so a missing factory or a failing dictionary leaves it empty instead
// of stale.
void TSchemaContainOptions::Refresh() {
  tables_.clear();
  auto* factory = GetTargetFactory();
  if (!factory) return;
  try {
    if (TDBDictionary* dictionary = factory->GetDictionary()) tables_ = dictionary->GetTables(schemaOptions_->DestSchema);
  } catch (const std::exception& e) {
    TLog::GetLogger()->Debug(std::string("TSchemaContainOptions.Refresh, GetTables: ") + e.what());
  }
}

// ---------------------------------------------------------------------------------------------

TDestSetOptions::TDestSetOptions(std::string destType) : destType_(std::move(destType)) {}
TDestSetOptions::~TDestSetOptions() = default;

// A missing inner object gives an empty description instead of failing.
std::string T1ItemDestSetOptions::GetDescription() { return destOptions_ ? destOptions_->GetCaption() : ""; }

void T1ItemDestSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  if (destOptions_) destOptions_->SaveToFile(fileName, section);
}

// Refresh runs right after the load so that the table structure matches the loaded table and
// fields.
void T1ItemDestSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  if (!destOptions_) return;
  destOptions_->LoadFromFile(fileName, section);
  destOptions_->Refresh();
}

bool T1ItemDestSetOptions::IsEqual(const TDataConvertModel& other) const {
  auto* o = As<T1ItemDestSetOptions>(other);
  if (!o) return false;
  // Two wrappers that both hold no inner object are equal. When only one holds an object, they are
  // unequal.
  if (!destOptions_ || !o->destOptions_) return !destOptions_ && !o->destOptions_;
  return destOptions_->IsEqual(*o->destOptions_);
}

void T1ItemDestSetOptions::Refresh() {
  if (destOptions_) destOptions_->Refresh();
}

TNItemDestSetOptions::TNItemDestSetOptions(std::string destType) : TDestSetOptions(std::move(destType)) {}
TNItemDestSetOptions::~TNItemDestSetOptions() = default;

// Runs once per item of a set transfer, and does nothing unless both the container and the item
// options are present.
void TNItemDestSetOptions::ConfigItem(const std::string& sourceItem, const std::string& destItem) {
  if (!containOptions_ || !destOptions_) return;
  containOptions_->ConfigDestItem(*destOptions_, sourceItem, destItem);
  destOptions_->Refresh();
}

std::string TNItemDestSetOptions::GetDescription() { return containOptions_ ? containOptions_->GetDescription() : ""; }

void TNItemDestSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  if (containOptions_) containOptions_->SaveToFile(fileName, section);
}

void TNItemDestSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  if (containOptions_) containOptions_->LoadFromFile(fileName, section);
}

bool TNItemDestSetOptions::IsEqual(const TDataConvertModel& other) const {
  auto* o = As<TNItemDestSetOptions>(other);
  if (!o) return false;
  // The same rule as the 1-item wrapper: both objects missing means equal, and only one missing
  // means unequal.
  if (!containOptions_ || !o->containOptions_) return !containOptions_ && !o->containOptions_;
  return containOptions_->IsEqual(*o->containOptions_);
}

void TNItemDestSetOptions::Refresh() {
  if (containOptions_) containOptions_->Refresh();
}

// Maps each class to a name string so it can be created by that name, the way CreateWriters makes
// writers through TRttiUtil.
void RegisterDestOptionClasses() {
  TRttiUtil::RegisterClassType<TTableDestOptions>("UTableDestOptions.TTableDestOptions");
  TRttiUtil::RegisterClassType<TSchemaContainOptions>("USchemaContainOptions.TSchemaContainOptions");
  TRttiUtil::RegisterClassType<T1ItemDestSetOptions>("U1ItemDestSetOptions.T1ItemDestSetOptions");
  TRttiUtil::RegisterClassType<TNItemDestSetOptions>("UNItemDestSetOptions.TNItemDestSetOptions");
}

}  // namespace pelmora
