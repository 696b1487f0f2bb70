/*
 * Holds the two halves of a session's table map, both working on a shared list of map items they
 * must be bound to: the source half lists the chosen source tables, the destination half pairs
 * each with a target table and a column map. For each item PrepareDestItem resolves or creates the
 * target table, ApplyFieldMap sets the column pairing and records the table for the run, and
 * FinishItem makes the indexes of a created table. Around the items, StartRun drops foreign keys
 * between existing run tables, and FinishRun makes them again, names triggers not copied, creates
 * views and adds the foreign keys of created tables. The table map and the field maps are saved to
 * and read from an ini section.
 */
#include "session/column_map_options.h"

#include <algorithm>

#include "db/db_dictionary.h"
#include "db/dialect_helper.h"
#include "db/import_settings.h"
#include "db/sql_executor.h"
#include "db/object_factory.h"
#include "log/log.h"
#include "platform/error.h"
#include "platform/ini_file.h"
#include "platform/strings.h"
#include "platform/uni_connection.h"
#include "schema/create_dest_table_command.h"
#include "schema/table_create_helper.h"
#include "schema/table_creator.h"
#include "schema/view_sql.h"
#include "session/dest_options.h"
#include "session/item_map_options.h"
#include "session/source_set_options.h"

namespace pelmora {

namespace {

// Legacy files wrote "#" where ";" stands now; a value without any ";" is of that form.
std::string WithLegacySeparators(const std::string& text) {
  // For example "-1#a#b" becomes "-1;a;b", while a text that already holds ";" keeps any "#" it
  // has.
  return text.find(';') == std::string::npos ? ReplaceAll(text, "#", ";") : text;
}

// Splits comma-delimited text as the session file writes it: a double-quoted piece may hold
// commas and doubled quotes. Unlike the generic delimited-text reader a space does not end a
// piece, so field maps written by hand without quotes read whole as well.
std::vector<std::string> SplitQuotedCommaText(const std::string& text) {
  std::vector<std::string> pieces;
  std::string piece;
  bool inQuotes = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      // Inside quotes a doubled quote adds one quote; any other quote only switches quoting and is
      // not kept, so "a,b",c gives the pieces a,b and c.
      if (inQuotes && i + 1 < text.size() && text[i + 1] == '"') {
        piece += '"';
        ++i;
      } else {
        inQuotes = !inQuotes;
      }
    } else if (c == ',' && !inQuotes) {
      pieces.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  // The last piece is always added, so empty text gives one empty piece and a trailing comma an
  // empty last piece.
  pieces.push_back(piece);
  return pieces;
}

std::vector<TItemMapItem> SelectedItemsOf(const std::vector<TItemMapItem>* items) {
  std::vector<TItemMapItem> selected;
  // A null list gives no selected items, so it compares equal to a list with none selected.
  if (!items) return selected;
  std::copy_if(items->begin(), items->end(), std::back_inserter(selected),
               [](const TItemMapItem& item) { return item.Selected; });
  return selected;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Source half

std::vector<TItemMapItem>& TItemMapSourceColumnOptions::Items() const {
  // Both halves throw until bound to an item list instead of acting on an empty one.
  if (!items_) throw EPelmoraError("TItemMapSourceColumnOptions: not bound to map items");
  return *items_;
}

std::vector<std::string> TItemMapSourceColumnOptions::GetSourceItems() const {
  std::vector<std::string> names;
  for (const TItemMapItem& item : Items()) names.push_back(item.SourceItem);
  return names;
}

void TItemMapSourceColumnOptions::SetSourceItems(const std::vector<std::string>& names) {
  std::vector<TItemMapItem>& items = Items();
  items.clear();
  // Every new item is selected with an empty destination, so earlier destinations are dropped.
  for (const std::string& name : names) items.push_back({true, name, ""});
}

bool TItemMapSourceColumnOptions::IsEqual(const TDataConvertModel& other) const {
  // Any two source halves of the same dynamic type compare equal; their items are not compared.
  return typeid(other) == typeid(*this);
}

void TTableItemMapSourceColumnOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  std::string value;
  // The keys are tried in this order and the first non-empty value is used; when all are empty, an
  // empty text is parsed.
  for (const char* key : {"SelectedItems", "SelectedTables", "Tables"}) {
    value = ini.ReadString(section, key, "");
    if (!value.empty()) break;
  }
  SetSourceItems(ParseDelimitedText(value));
}

// ---------------------------------------------------------------------------------------------
// Destination half

std::vector<TItemMapItem>& TItemMapDestColumnOptions::Items() const {
  if (!items_) throw EPelmoraError("TItemMapDestColumnOptions: not bound to map items");
  return *items_;
}

TTableItemMapDestColumnOptions::TTableItemMapDestColumnOptions()
    : createHelper_(std::make_unique<TTableCreateHelper>()) {}

TTableItemMapDestColumnOptions::~TTableItemMapDestColumnOptions() = default;

std::string TTableItemMapDestColumnOptions::GetDestItem(int index) const {
  const std::vector<TItemMapItem>& items = Items();
  // An index outside the bound list throws with the index in the message.
  if (index < 0 || index >= static_cast<int>(items.size()))
    throw EPelmoraError("TTableItemMapDestColumnOptions.GetDestItem(" + std::to_string(index) + ")");
  return items[index].DestItem;
}

TCreateDestTableCommand& TTableItemMapDestColumnOptions::CreateCommand() {
  // Both factories are looked up on every call, so a change of target or source is seen the next
  // time.
  auto* destSet = dynamic_cast<TDestSetOptions*>(destSet_);
  auto* dest = destSet ? dynamic_cast<TTableDestOptions*>(destSet->DestOptions()) : nullptr;
  TDBObjectFactory* targetFactory = dest ? dest->GetTargetFactory() : nullptr;
  if (!targetFactory) throw EPelmoraError("TTableItemMapDestColumnOptions: no target database to create tables in");
  TSourceOptions* source = sourceSet_ ? sourceSet_->GetSourceOptions() : nullptr;
  TDBObjectFactory* sourceFactory = source ? source->GetObjectFactory() : nullptr;
  if (!sourceFactory) throw EPelmoraError("TTableItemMapDestColumnOptions: no source database to read tables from");
  // The command lives as long as these options; it is remade only when the sides change.
  if (!createCommand_ || commandTarget_ != targetFactory || commandSource_ != sourceFactory) {
    // The command creates tables through the target factory and reads source tables through the
    // source factory's dictionary.
    createCommand_ = std::make_unique<TCreateDestTableCommand>(*targetFactory, sourceFactory->GetDictionary());
    commandTarget_ = targetFactory;
    commandSource_ = sourceFactory;
  }
  return *createCommand_;
}

std::string TTableItemMapDestColumnOptions::ResolveDestName(const std::string& destItem, bool& exists) {
  auto* destSet = dynamic_cast<TNItemDestSetOptions*>(destSet_);
  TDestSetContainOptions* contain = destSet ? destSet->ContainOptions() : nullptr;
  if (!contain) throw EPelmoraError("TTableItemMapDestColumnOptions.PrepareDestItem: no destination schema options");
  // The destination set configures the item under this name, so the table is looked up and
  // created under it too; otherwise "a/b" would be created and "a_b" written.
  std::string name = contain->ToItemName(destItem);
  auto* dest = dynamic_cast<TTableDestOptions*>(destSet->DestOptions());
  // The target keeps a name only up to its identifier limit: a longer one is looked up and
  // created in its fitted form, so that the next run finds the table this one made. A table the
  // server made earlier from the whole name (by cutting it) is still found under its cut name.
  if (TDBObjectFactory* target = dest ? dest->GetTargetFactory() : nullptr) {
    const int limit = target->GetDictionary()->GetHelper().MaxNameBytes();
    const std::string fitted = FitName(name, limit);
    if (fitted != name) {
      const std::string cut = CutName(name, limit);
      // When the name is too long: if only the cut form is already in the schema, that table is
      // used; in every other case the fitted form is.
      name = contain->IsNewItem(fitted) && !contain->IsNewItem(cut) ? cut : fitted;
    }
  }
  // The name exists when the destination schema's item list already holds it.
  exists = !contain->IsNewItem(name);
  if (exists) {
    // An existing table is used under the catalogue's own spelling of its name.
    if (auto* schema = dynamic_cast<TSchemaContainOptions*>(contain)) {
      // The first catalogue table that SameText matches is returned in the catalogue's spelling;
      // without a schema list the resolved name is returned.
      for (const std::string& table : schema->Tables())
        if (SameText(table, name)) return table;
    }
  }
  return name;
}

std::string TTableItemMapDestColumnOptions::PrepareDestItem(const std::string& destItem) {
  // Per-item state is reset first so that a throw further down leaves no pending indexes or keys
  // of the previous item.
  IsNewTable = false;
  indexesPending_ = false;
  createdKeys_.clear();
  keyReadError_.clear();
  auto* destSet = dynamic_cast<TNItemDestSetOptions*>(destSet_);
  TDestSetContainOptions* contain = destSet ? destSet->ContainOptions() : nullptr;
  if (!contain) throw EPelmoraError("TTableItemMapDestColumnOptions.PrepareDestItem: no destination schema options");
  auto* dest = dynamic_cast<TTableDestOptions*>(destSet->DestOptions());
  // Refreshing makes tables created by earlier items count as existing.
  contain->Refresh();
  bool exists = false;
  std::string name = ResolveDestName(destItem, exists);
  // An existing table is used as it is: nothing is created, no indexes wait and no keys are read.
  if (exists) return name;

  IsNewTable = true;
  auto* source = dynamic_cast<TTableSourceOptions*>(sourceSet_ ? sourceSet_->GetSourceOptions() : nullptr);
  if (!source) throw EPelmoraError("TTableItemMapDestColumnOptions.PrepareDestItem: table source options expected");
  auto* schema = dynamic_cast<TSchemaContainOptions*>(contain);
  const std::string destSchema = schema ? schema->DestSchemaOptions()->DestSchema : std::string();
  TCreateDestTableCommand& command = CreateCommand();
  const std::string destDBType = dest->GetTargetFactory()->GetDBType();
  TLog::GetLogger()->Info("TTableItemMapDestColumnOptions.PrepareDestItem, CreateTable: " +
                          (destSchema.empty() ? "" : destSchema + ".") + name);
  // The creator's returned name replaces the resolved one and is the name this method returns.
  name = command.CreateFromTable(source->GetDBType(), source->GetSchema(), source->GetTable(), destDBType,
                                 destSchema, name);
  createdTables_.SetValue(source->GetTable(), name);
  // FinishItem makes this table's indexes only while this flag is set.
  indexesPending_ = true;
  if (TDBImportSettings::CreateForeignKeys()) {
    // Read now, while the source table is the current one; made once every table is there.
    try {
      // A failed read does not stop the table; the message is kept and FinishRun reports it as a
      // failure of this table.
      createdKeys_ = source->GetObjectFactory()->GetDictionary()->GetForeignKeys(source->GetSchema(), source->GetTable());
    } catch (const std::exception& e) {
      keyReadError_ = "The foreign keys of table \"" + source->GetTable() + "\" could not be read: " + e.what();
      TLog::GetLogger()->Error(keyReadError_);
    }
  }
  // Refreshed again so the table just made counts as existing for later items.
  contain->Refresh();
  return name;
}

void TTableItemMapDestColumnOptions::ApplyFieldMap(const std::string& sourceItem) {
  TSourceOptions* source = sourceSet_ ? sourceSet_->GetSourceOptions() : nullptr;
  auto* destSet = dynamic_cast<TDestSetOptions*>(destSet_);
  TDestOptions* dest = destSet ? destSet->DestOptions() : nullptr;
  if (!source || !dest) throw EPelmoraError("TTableItemMapDestColumnOptions.ApplyFieldMap: no current item");
  translator_.SetSourceOptions(source);
  translator_.SetDestOptions(dest);
  auto* table = dynamic_cast<TTableDestOptions*>(dest);
  // A destination that is not a table destination counts as having fields.
  const bool tableHasFields = !table || !table->GetTableFieldNames().empty();

  if (IsNewTable) {
    // A new table pairs every source column with every field of the table made from them.
    source->SelectAllColumns();
    dest->UseAllTableFields();
    // A created table that cannot be read back has no fields; a map built from it would pair every column
    // with nothing and outlive the run in a saved session.
    if (dest->GetFieldCount() > 0) FieldsMaps.SetValue(sourceItem, translator_.BuildMapString());
    RecordRunTable(sourceItem);
    return;
  }
  if (!tableHasFields) {
    // The table is missing after all: the writer reports it for this item.
    TLog::GetLogger()->Error("TTableItemMapDestColumnOptions.ApplyFieldMap: destination table of " + sourceItem +
                             " has no fields");
    return;
  }

  std::string map = FieldsMaps.Value(sourceItem);
  // A blank stored map counts as none.
  if (Trim(map).empty()) {
    // No map was ever stored for this table (it was not configured on the table map page):
    // match the columns to the existing table's fields by name, as the page would have.
    map = translator_.BuildDefaultMapString();
    TLog::GetLogger()->Info("TTableItemMapDestColumnOptions.ApplyFieldMap, default field map of " + sourceItem +
                            ": " + map);
  }
  translator_.ApplyMapString(map);
  // Checked after the map is applied: a map naming no existing field leaves nothing selected.
  if (source->GetSelectedColumnCount() == 0) {
    // With nothing selected the run would take every column into the table's fields by position.
    throw EPelmoraError("No column of source table \"" + sourceItem + "\" is mapped to a field of table \"" +
                        (table ? table->GetTable() : std::string()) + "\".");
  }
  RecordRunTable(sourceItem);
}

void TTableItemMapDestColumnOptions::RecordRunTable(const std::string& sourceItem) {
  auto* destSet = dynamic_cast<TDestSetOptions*>(destSet_);
  auto* table = dynamic_cast<TTableDestOptions*>(destSet ? destSet->DestOptions() : nullptr);
  if (!table) return;
  TRunTable run;
  run.SourceTable = sourceItem;
  run.DestSchema = table->GetSchema();
  run.DestTable = table->GetTable();
  run.Created = IsNewTable;
  // The keys move into this record and the members are cleared, so they go with this table only.
  run.Keys = std::move(createdKeys_);
  run.KeyReadError = keyReadError_;
  createdKeys_.clear();
  keyReadError_.clear();
  try {
    // Only selected pairs with a target field are recorded; FinishRun translates key columns
    // through them, and a column without one makes its key fail.
    for (const TFieldMapEntry& entry : ParseFieldMapString(translator_.BuildMapString()))
      if (entry.Selected && !entry.DestField.empty()) run.Fields.SetValue(entry.SourceField, entry.DestField);
  } catch (const std::exception& e) {
    // Without its columns the table takes part in no key; the key says so when it is made.
    TLog::GetLogger()->Error("TTableItemMapDestColumnOptions: field map of " + sourceItem + ": " + e.what());
  }
  // A source table recorded again replaces its earlier record, so each appears once in the run.
  std::erase_if(runTables_, [&](const TRunTable& t) { return SameText(t.SourceTable, sourceItem); });
  runTables_.push_back(std::move(run));
}

// Called before the items of a run; each pair holds a source table and its destination item.
void TTableItemMapDestColumnOptions::StartRun(const std::vector<std::pair<std::string, std::string>>& items) {
  runTables_.clear();
  createdKeys_.clear();
  keyReadError_.clear();
  setAside_.clear();
  try {
    // A failure here leaves setAside_ with whatever keys were dropped before it, so those are
    // still made again at the end.
    SetKeysAside(items);
  } catch (const std::exception& e) {
    // The keys stay: a Replace they refuse fails its table with the server's message.
    TLog::GetLogger()->Error(std::string("The foreign keys between the tables of the run could not be set aside: ") +
                             e.what());
  }
}

namespace {

// For the log file of a command-line run as well as the program's own log.
void Note(const std::string& text) {
  TLog::GetLogger()->Info(text);
  TLog::GetLogger("cmdline")->Info(text);
}

std::string AddKeySql(const TDBHelper& helper, const TStoredForeignKey& key) {
  return "alter table " + helper.QualifiedName(key.Schema, key.Table) + " add constraint " +
         helper.QuoteName(key.Name) + " " + key.Definition;
}

// The database's own message of a failed statement, without the statement.
std::string ServerMessage(const std::exception& e) {
  if (auto* db = dynamic_cast<const EDatabaseError*>(&e)) return Trim(db->DBMessage());
  return Trim(e.what());
}

}  // namespace

void TTableItemMapDestColumnOptions::SetKeysAside(const std::vector<std::pair<std::string, std::string>>& items) {
  auto* destSet = dynamic_cast<TNItemDestSetOptions*>(destSet_);
  auto* schemaOptions = dynamic_cast<TSchemaContainOptions*>(destSet ? destSet->ContainOptions() : nullptr);
  auto* dest = dynamic_cast<TTableDestOptions*>(destSet ? destSet->DestOptions() : nullptr);
  TDBObjectFactory* target = dest ? dest->GetTargetFactory() : nullptr;
  // Nothing is set aside without a connected table destination and schema options.
  if (!schemaOptions || !dest || !target || !target->GetConnection() || !target->GetConnection()->Connected()) return;
  // Struct Only writes no rows, and a script file leaves the database as it is.
  if (SameText(Trim(schemaOptions->BatchOptions()->LoadType), "Struct Only") || !Trim(dest->GetSaveToSqlFile()).empty())
    return;
  const std::string destSchema = schemaOptions->DestSchemaOptions()->DestSchema;
  schemaOptions->Refresh();
  TNameValueList sourceOf;  // existing target table = its source table
  // Only run items whose target table exists already can hold keys to drop.
  for (const auto& [sourceTable, destItem] : items) {
    bool exists = false;
    const std::string name = ResolveDestName(destItem, exists);
    if (exists) sourceOf.SetValue(name, sourceTable);
  }
  if (sourceOf.Items().empty()) return;
  // A table belongs to the run when it is in the destination schema and is the resolved name of an
  // existing run table; both compares are exact.
  auto isRunTable = [&](const std::string& schema, const std::string& table) {
    if (schema != destSchema) return false;
    for (const auto& [name, source] : sourceOf.Items())
      if (name == table) return true;
    return false;
  };
  TDBDictionary* dictionary = target->GetDictionary();
  const TDBHelper& helper = dictionary->GetHelper();
  TUniConnection* connection = target->GetConnection();
  for (const TStoredForeignKey& key : dictionary->GetForeignKeysTouching(destSchema)) {
    // Only a key whose table and referenced table are both run tables is dropped; keys to other
    // tables stay.
    if (!isRunTable(key.Schema, key.Table) || !isRunTable(key.RefSchema, key.RefTable)) continue;
    const std::string drop =
        "alter table " + helper.QualifiedName(key.Schema, key.Table) + " drop constraint " + helper.QuoteName(key.Name);
    try {
      connection->ExecSQL(drop);
    } catch (const std::exception& e) {
      TLog::GetLogger("cmdline")->Info("Foreign key \"" + key.Name + "\" of table \"" + key.Table +
                                       "\" stays during the run: " + ServerMessage(e));
      // A key that could not be dropped is not recorded, so it is not made again at the end.
      continue;
    }
    // The statement that makes it again, in the log in case the run never ends.
    Note("Foreign key \"" + key.Name + "\" of table \"" + key.Table +
         "\" set aside for the run, made again at its end: " + AddKeySql(helper, key));
    // The source table of the key's table, kept with the key so a failure to remake it is reported
    // against that table; with several matches the last wins.
    std::string source;
    for (const auto& [name, from] : sourceOf.Items())
      if (name == key.Table) source = from;
    setAside_.push_back({source, key});
  }
}

std::vector<TRelationFailure> TTableItemMapDestColumnOptions::RestoreKeys() {
  std::vector<TSetAsideKey> keys;
  // The list is taken out first, so a second call makes nothing again.
  keys.swap(setAside_);
  std::vector<TRelationFailure> failures;
  if (keys.empty()) return failures;
  // The target the create command used is preferred; without one the current destination's factory
  // is looked up.
  TDBObjectFactory* target = commandTarget_;
  if (!target) {
    auto* destSet = dynamic_cast<TDestSetOptions*>(destSet_);
    auto* dest = dynamic_cast<TTableDestOptions*>(destSet ? destSet->DestOptions() : nullptr);
    target = dest ? dest->GetTargetFactory() : nullptr;
  }
  for (const TSetAsideKey& kept : keys) {
    const TStoredForeignKey& key = kept.Key;
    try {
      // Without a target each key fails with this message instead of ending the loop.
      if (!target || !target->GetConnection()) throw EPelmoraError("no connection to the target database");
      const std::string sql = AddKeySql(target->GetDictionary()->GetHelper(), key);
      target->GetConnection()->ExecSQL(sql);
      Note("Foreign key \"" + key.Name + "\" of table \"" + key.Table + "\" made again.");
    } catch (const std::exception& e) {
      const std::string message = "Foreign key \"" + key.Name + "\" of table \"" + key.Table + "\" to table \"" +
                                  key.RefTable + "\" could not be made again: " + Trim(e.what());
      TLog::GetLogger()->Error(message);
      // A key that cannot be made again is reported against the source table recorded with it.
      failures.push_back({kept.SourceTable, message});
    }
  }
  return failures;
}

namespace {

// The target names of the given source columns; false when one of them is not copied.
bool TargetColumns(const TNameValueList& fields, const std::vector<std::string>& columns,
                   std::vector<std::string>& names, std::string& missing) {
  // For fields {id=ID} and columns {id, name}, names ends as {ID}, missing is "name" and the
  // result is false.
  names.clear();
  for (const std::string& column : columns) {
    std::string name = fields.Value(column);
    if (name.empty()) {
      missing = column;
      return false;
    }
    names.push_back(name);
  }
  return true;
}

}  // namespace

std::vector<TRelationFailure> TTableItemMapDestColumnOptions::FinishRun(bool stopped) {
  // Keys set aside are made again first, also when the run was stopped.
  std::vector<TRelationFailure> failures = RestoreKeys();
  if (stopped) {
    // A stopped run makes no views and adds no foreign keys.
    runTables_.clear();
    return failures;
  }
  try {
    // A failure in either is only logged; the foreign keys are still added below.
    NameTriggersLeftOut();
    if (TDBImportSettings::CreateViews()) CreateViews();
  } catch (const std::exception& e) {
    TLog::GetLogger("cmdline")->Info(std::string("The views and triggers of the source could not be read: ") + e.what());
  }
  std::vector<TRunTable> tables;
  tables.swap(runTables_);
  // Keys are added only when the settings ask for them and a create command with its target
  // exists.
  if (!TDBImportSettings::CreateForeignKeys() || !createCommand_ || !commandTarget_) return failures;
  // An exact match of the source name is preferred over a SameText one.
  auto find = [&](const std::string& sourceTable) -> const TRunTable* {
    for (const TRunTable& t : tables)
      if (t.SourceTable == sourceTable) return &t;
    for (const TRunTable& t : tables)
      if (SameText(t.SourceTable, sourceTable)) return &t;
    return nullptr;
  };
  TTableCreator& creator = createCommand_->Creator();
  TSqlExecutor* executor = commandTarget_->GetSqlExecutor();
  // The same list goes with every key of the run to ForeignKeySql.
  std::vector<std::string> usedNames;
  for (const TRunTable& table : tables) {
    // Only tables created by this run get keys; existing tables keep their own.
    if (!table.Created) continue;
    if (!table.KeyReadError.empty()) failures.push_back({table.SourceTable, table.KeyReadError});
    for (const TForeignKeyInfo& key : table.Keys) {
      const std::string what = "Foreign key (" + JoinStrings(key.Columns, ",") + ") of table \"" + table.DestTable +
                               "\" to table \"" + key.RefTable + "\"";
      // The key is looked up by its source referenced table; a table outside the run gets no key
      // and is not reported as a failure.
      const TRunTable* ref = find(key.RefTable);
      if (!ref) {
        TLog::GetLogger()->Info("TTableItemMapDestColumnOptions.FinishRun: " + what +
                                " left out: the referenced table is no target of this run");
        continue;
      }
      // The copy points at the referenced table's target schema and name; its column lists are
      // replaced below with target names.
      TForeignKeyInfo target = key;
      target.RefSchema = ref->DestSchema;
      target.RefTable = ref->DestTable;
      std::string missing;
      // Fails when a column of either side is not copied, when there are no columns, or when the
      // two lists differ in length; the message names the missing column when there is one.
      if (!TargetColumns(table.Fields, key.Columns, target.Columns, missing) ||
          !TargetColumns(ref->Fields, key.RefColumns, target.RefColumns, missing) || target.Columns.empty() ||
          target.Columns.size() != target.RefColumns.size()) {
        const std::string message =
            what + " could not be created: " +
            (missing.empty() ? std::string("its columns do not match a key of the referenced table.")
                             : "column \"" + missing + "\" is not copied.");
        TLog::GetLogger()->Error(message);
        failures.push_back({table.SourceTable, message});
        continue;
      }
      const std::string sql = creator.ForeignKeySql(table.DestSchema, table.DestTable, target, usedNames);
      try {
        // A missing executor fails each key with this message instead of stopping the loop.
        if (!executor) throw EPelmoraError("TTableItemMapDestColumnOptions.FinishRun Executor Empty Error");
        executor->Execute(sql);
        TLog::GetLogger()->Info("TTableItemMapDestColumnOptions.FinishRun: " + sql);
      } catch (const std::exception& e) {
        const std::string message = what + " could not be created: " + e.what();
        TLog::GetLogger()->Error(message);
        failures.push_back({table.SourceTable, message});
      }
    }
  }
  return failures;
}

void TTableItemMapDestColumnOptions::NameTriggersLeftOut() {
  auto* source = dynamic_cast<TTableSourceOptions*>(sourceSet_ ? sourceSet_->GetSourceOptions() : nullptr);
  // Triggers are named only when the run recorded tables.
  if (!source || !source->GetObjectFactory() || runTables_.empty()) return;
  for (const TSchemaObjectInfo& trigger : source->GetObjectFactory()->GetDictionary()->GetTriggers(source->GetSchema())) {
    const bool ofRun = std::any_of(runTables_.begin(), runTables_.end(),
                                   [&](const TRunTable& t) { return SameText(t.SourceTable, trigger.Table); });
    if (ofRun)
      Note("Trigger \"" + trigger.Name + "\" of table \"" + trigger.Table +
           "\" is not copied: triggers are written in each database's own language.");
  }
}

void TTableItemMapDestColumnOptions::CreateViews() {
  auto* source = dynamic_cast<TTableSourceOptions*>(sourceSet_ ? sourceSet_->GetSourceOptions() : nullptr);
  auto* destSet = dynamic_cast<TNItemDestSetOptions*>(destSet_);
  auto* schemaOptions = dynamic_cast<TSchemaContainOptions*>(destSet ? destSet->ContainOptions() : nullptr);
  auto* dest = dynamic_cast<TTableDestOptions*>(destSet ? destSet->DestOptions() : nullptr);
  TDBObjectFactory* target = dest ? dest->GetTargetFactory() : nullptr;
  if (!source || !source->GetObjectFactory() || !schemaOptions || !target || !target->GetConnection()) return;
  // Views are made where the run made or filled its tables; a run that wrote none makes none.
  if (runTables_.empty() || !Trim(dest->GetSaveToSqlFile()).empty()) return;
  std::vector<TSchemaObjectInfo> views =
      source->GetObjectFactory()->GetDictionary()->GetViewDefinitions(source->GetSchema());
  if (views.empty()) return;
  const std::string destSchema = schemaOptions->DestSchemaOptions()->DestSchema;
  TDBDictionary* dictionary = target->GetDictionary();
  std::vector<std::string> taken = dictionary->GetViews(destSchema);
  for (const std::string& table : dictionary->GetTables(destSchema)) taken.push_back(table);
  // A source view whose name is already a view or table of the destination schema is left out; the
  // compare is exact.
  std::erase_if(views, [&](const TSchemaObjectInfo& view) {
    if (std::find(taken.begin(), taken.end(), view.Name) == taken.end()) return false;
    Note("View \"" + view.Name + "\" exists already and is kept as it is.");
    return true;
  });
  TUniConnection* connection = target->GetConnection();
  const TDBHelper& helper = dictionary->GetHelper();
  // A view may read another one made after it: each round makes what it can until none is left
  // or a round makes nothing.
  std::vector<std::string> errors(views.size());
  // With view a reading view b and a listed first, round one refuses a and makes b, round two
  // makes a; a round that makes nothing ends the loop.
  for (bool madeOne = true; madeOne && !views.empty();) {
    madeOne = false;
    for (size_t i = 0; i < views.size();) {
      const std::string sql = PostgresViewSql(helper, destSchema, views[i].Name, views[i].Sql);
      try {
        if (sql.empty()) throw EPelmoraError("its statement has no AS");
        // The view's own names are read in the target schema, wherever the connection looks.
        connection->StartTransaction();
        // "set local" lasts only until this transaction ends, so the connection's own path comes
        // back after it.
        connection->ExecSQL("set local search_path to " + helper.QuoteName(destSchema) + ", public");
        connection->ExecSQL(sql);
        connection->Commit();
        Note("View \"" + views[i].Name + "\" created: " + sql);
        views.erase(views.begin() + static_cast<std::ptrdiff_t>(i));
        errors.erase(errors.begin() + static_cast<std::ptrdiff_t>(i));
        madeOne = true;
      } catch (const std::exception& e) {
        try {
          // A failed rollback is ignored so the remaining views are still tried.
          if (connection->InTransaction()) connection->Rollback();
        } catch (const std::exception&) {
        }
        errors[i] = ServerMessage(e);
        // Each view keeps the message of its last attempt for the final note.
        ++i;
      }
    }
  }
  for (size_t i = 0; i < views.size(); ++i)
    Note("View \"" + views[i].Name + "\" left out: PostgreSQL refused it: " + errors[i]);
}

void TTableItemMapDestColumnOptions::FinishItem() {
  // Indexes are made at most once for each created table.
  if (!indexesPending_ || !createCommand_) return;
  indexesPending_ = false;
  createCommand_->CreateIndexes();
}

// ---------------------------------------------------------------------------------------------
// Persistence

std::string TTableItemMapDestColumnOptions::TableMapsText() const {
  std::vector<std::string> entries;
  for (const TItemMapItem& item : Items())
    entries.push_back(std::string(item.Selected ? "-1" : "0") + ";" + item.SourceItem + ";" + item.DestItem);
  return JoinStrings(entries, "|");
}

void TTableItemMapDestColumnOptions::ParseTableMapsText(const std::string& value) {
  const std::string text = Trim(value);
  // Without a table map the chosen tables read by the source half stay the items.
  if (text.empty()) return;
  std::vector<TItemMapItem>& items = Items();
  items.clear();
  for (const std::string& entry : SplitString(WithLegacySeparators(text), "|")) {
    const std::vector<std::string> parts = SplitString(entry, ";");
    bool selected = false;
    // Entries with fewer than two parts, an unreadable flag or an unselected flag are dropped, so
    // every kept item is selected.
    if (parts.size() < 2 || !TryReadComposedBool(parts[0], selected) || !selected) continue;
    items.push_back({true, parts[1], parts.size() > 2 ? parts[2] : std::string()});
  }
}

std::string TTableItemMapDestColumnOptions::FieldsMapsText() const {
  std::vector<std::string> pairs;
  // Each field map is written as source table = map, joined into delimited text.
  for (const auto& [name, value] : FieldsMaps.Items()) pairs.push_back(name + "=" + value);
  return DelimitedText(pairs);
}

void TTableItemMapDestColumnOptions::ParseFieldsMapsText(const std::string& value) {
  FieldsMaps.Clear();
  const std::string text = Trim(value);
  if (text.empty()) return;
  // Splitting at the first "=" keeps any "=" inside the map; pieces without one or with an empty
  // name are skipped.
  for (const std::string& piece : SplitQuotedCommaText(WithLegacySeparators(text))) {
    const size_t eq = piece.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    FieldsMaps.SetValue(piece.substr(0, eq), piece.substr(eq + 1));
  }
}

void TTableItemMapDestColumnOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.WriteString(section, "TableMaps", TableMapsText());
  ini.WriteString(section, "FieldsMaps", FieldsMapsText());
}

void TTableItemMapDestColumnOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ParseTableMapsText(ini.ReadString(section, "TableMaps", ""));
  ParseFieldsMapsText(ini.ReadString(section, "FieldsMaps", ""));
}

bool TTableItemMapDestColumnOptions::IsEqual(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TTableItemMapDestColumnOptions*>(&other);
  // Field maps are compared in their stored order.
  if (!o || FieldsMaps.Items() != o->FieldsMaps.Items()) return false;
  // The table map counts too, or a changed destination would not mark the session as modified;
  // only selected items survive a save, so only they are compared.
  return SelectedItemsOf(items_) == SelectedItemsOf(o->items_);
}

std::string TTableItemMapDestColumnOptions::GetDescription() {
  // The table map is left out when no item list is bound, since TableMapsText would throw.
  return "TTableItemMapDestColumnOptions, TableMaps: " + (items_ ? TableMapsText() : std::string()) +
         ", FieldsMaps: " + FieldsMapsText();
}

}  // namespace pelmora
