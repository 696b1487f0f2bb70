/*
 * Turns "tables=" and "query=" parameters into a conversion session, and describes one for a dry
 * run. The constructor reads the parameters and CheckParams rejects combinations that contradict
 * each other. CheckDatabases then settles every name against the catalogues: mode spelling, target
 * schema, source tables, or the target table's columns and update key. CreateMissingTarget creates
 * the query's target table, MakeSession builds the session from the settled state and WriteSession
 * saves it with its logon sections. LoadFromSession fills the same fields from a loaded session,
 * so WritePlan can describe a session file as well as a parameter transfer.
 */
#include "app/command_line_migration.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <ostream>

#include "app/command_line.h"
#include "db/db_dictionary.h"
#include "db/db_logon.h"
#include "db/import_settings.h"
#include "db/object_factory.h"
#include "log/log.h"
#include "persist/session_object_factory.h"
#include "platform/error.h"
#include "platform/field_type.h"
#include "platform/strings.h"
#include "platform/uni_connection.h"
#include "platform/uni_query.h"
#include "schema/create_dest_table_command.h"
#include "schema/table_create_helper.h"
#include "schema/table_creator.h"
#include "schema/table_info_mapper.h"
#include "session/column_map_options.h"
#include "session/convert_session.h"
#include "session/convert_type_options.h"
#include "session/dest_options.h"
#include "session/item_map_options.h"
#include "session/source_options.h"
#include "session/source_set_options.h"

namespace pelmora {

namespace {

// Parameters that mean something only for a transfer made of parameters.
constexpr const char* kTransferOnly[] = {"target_table", "target_schema", "mode",   "update_key",
                                         "save_session", "save_password", "dry_run"};

// Matches only the name part before '=', trimmed and without case; an argument without '=' is
// compared whole. A parameter given with an empty value ("save_password=") still counts, unlike
// the emptiness tests on CmdLineValue.
bool HasParam(const TCmdLineParams& params, const std::string& name) {
  for (const std::string& p : params)
    if (SameText(Trim(p.substr(0, p.find('='))), name)) return true;
  return false;
}

// The catalogue's spelling of name among names: the same text, else the one name equal without case.
std::string FindName(const std::vector<std::string>& names, const std::string& name) {
  // An exact match wins first, so "Orders" is found even when "ORDERS" also exists; only a
  // caseless search can be ambiguous.
  if (std::find(names.begin(), names.end(), name) != names.end()) return name;
  std::string found;
  for (const std::string& n : names) {
    if (!SameText(n, name)) continue;
    // Ambiguity gives the same empty result as no match, so callers report the name as missing.
    // Example: names {"orders", "ORDERS"} and name "Orders" give "".
    if (!found.empty()) return {};  // "Orders" and "ORDERS": which one is meant is not clear
    found = n;
  }
  return found;
}

// Embedded quotes are doubled: a"b becomes "a""b".
std::string Quoted(const std::string& name) { return "\"" + ReplaceAll(name, "\"", "\"\"") + "\""; }

// An empty default schema falls back to "main".
std::string SourceSchemaOf(TDBObjectFactory& source) {
  const std::string schema = source.GetDictionary()->GetDefaultSchema();
  return schema.empty() ? "main" : schema;
}

// An explicit schema wins; otherwise the target's default, which may itself be empty, and then
// names are printed unqualified.
std::string TargetSchemaOr(const std::string& schema, TDBObjectFactory& target) {
  return schema.empty() ? target.GetDictionary()->GetDefaultSchema() : schema;
}

// First column of the first row, or "" when the query returns no rows.
std::string Scalar(TUniConnection* connection, const std::string& sql) {
  TUniQuery q(connection);
  q.SetSQL(sql);
  q.Open();
  return q.Eof() ? std::string() : q.Fields(0).AsString();
}

// Prefix test without case: "DATETIME", "timestamp" and "Time" match, "smalldatetime" does not.
bool IsDateType(const std::string& dbType) {
  const std::string t = LowerCase(dbType);
  return t.rfind("date", 0) == 0 || t.rfind("time", 0) == 0;
}

// "1" gives "1 row", "0" gives "0 rows".
std::string Rows(const std::string& count) { return count + (count == "1" ? " row" : " rows"); }

// Adds ';' unless the trimmed statement is empty or already ends with one.
std::string SqlLine(const std::string& statement) {
  std::string s = Trim(statement);
  return s.empty() || s.back() == ';' ? s : s + ";";
}

}  // namespace

TCmdLineTransfer::TCmdLineTransfer(const TCmdLineParams& params) : params_(params) {
  tablesText_ = CmdLineValue(params, "tables");
  query_ = CmdLineValue(params, "query");
  // A final semicolon would end the statement the query is read inside of.
  while (!query_.empty() && (query_.back() == ';' || std::isspace(static_cast<unsigned char>(query_.back()))))
    query_.pop_back();
  // Decided after trimming, so "select 1 ;\n" is stored as "select 1".
  isQuery_ = !query_.empty();
  targetTable_ = CmdLineValue(params, "target_table");
  targetSchema_ = CmdLineValue(params, "target_schema");
  mode_ = CmdLineValue(params, "mode");
  updateKey_ = CmdLineValue(params, "update_key");
  saveSession_ = CmdLineValue(params, "save_session");
  // save_password and dry_run are read as booleans; the other values stay text, checked later.
  savePassword_ = TextToBool(CmdLineValue(params, "save_password"));
  dryRun_ = TextToBool(CmdLineValue(params, "dry_run"));
}

// Either parameter with a non-empty value asks for a parameter transfer.
bool TCmdLineTransfer::Requested(const TCmdLineParams& params) {
  return !CmdLineValue(params, "tables").empty() || !CmdLineValue(params, "query").empty();
}

// Returns the first transfer-only parameter, in kTransferOnly order, that is present without
// tables= or query=; empty when a transfer is requested or none is present.
std::string TCmdLineTransfer::StrayParameter(const TCmdLineParams& params) {
  if (Requested(params)) return {};
  for (const char* name : kTransferOnly) {
    // A session file can be tried out too.
    if (std::string(name) == "dry_run" && !CmdLineValue(params, "session").empty() &&
        CmdLineValue(params, "workspace").empty())
      continue;
    // HasParam, so even an empty value such as "mode=" is reported as stray.
    if (HasParam(params, name)) return name;
  }
  return {};
}

// Throws EPelmoraError at the first broken rule, so a run reports one problem at a time, in the
// order checked here.
void TCmdLineTransfer::CheckParams() const {
  auto fail = [](const std::string& message) { throw EPelmoraError(message); };
  if (!tablesText_.empty() && isQuery_)
    fail(
        "tables= and query= cannot be used together: tables= copies tables, query= the result of one query.");
  // Each of these parameters starts another kind of run, which a parameter transfer cannot share.
  for (const char* name : {"session", "workspace", "source_sql", "dest_sql", "sql"})
    if (!CmdLineValue(params_, name).empty())
      fail(std::string(isQuery_ ? "query=" : "tables=") +
           " makes a session of its own and cannot be used with " + name + "=.");
  if (isQuery_ && targetTable_.empty()) fail("query= needs target_table=, the table that receives the rows.");
  if (!isQuery_ && !targetTable_.empty())
    fail("target_table= goes with query=; tables= copies each table into a table of the same name.");
  if (!isQuery_ && !updateKey_.empty()) fail("update_key= goes with query= and mode=Update or mode=Upsert.");
  static const char* const modes[] = {"Append", "Replace", "Update", "Upsert", "Struct Only"};
  if (!mode_.empty()) {
    // Underscores count as spaces, so "struct_only" matches "Struct Only"; SameText ignores case.
    const std::string m = ReplaceAll(mode_, "_", " ");
    const auto known =
        std::find_if(std::begin(modes), std::end(modes), [&](const char* x) { return SameText(x, m); });
    if (known == std::end(modes))
      fail("Unknown mode \"" + mode_ + "\": use Append, Replace, Update, Upsert or Struct Only.");
    if (!isQuery_ && (SameText(m, "Update") || SameText(m, "Upsert")))
      fail("mode=" + mode_ + " goes with query=; tables= copies with Append, Replace or Struct Only.");
  }
  // Also fails when mode= is absent: an update key with the default Append means nothing.
  if (!updateKey_.empty() && !(SameText(mode_, "Update") || SameText(mode_, "Upsert")))
    fail("update_key= goes with mode=Update or mode=Upsert.");
  // Uses HasParam, so "save_password=0" without save_session= fails too.
  if (HasParam(params_, "save_password") && saveSession_.empty())
    fail("save_password= goes with save_session=.");
  if (!saveSession_.empty()) {
    if (dryRun_) fail("dry_run=1 writes nothing, so it cannot save_session= too.");
    const std::filesystem::path file(saveSession_);
    // A name without extension is accepted; SaveSessionFile adds DefaultExt later.
    if (file.has_extension() && file.extension() != DefaultExt())
      fail("save_session= must name a " + DefaultExt() + " file for " + (isQuery_ ? "query=" : "tables=") +
           ": " + saveSession_);
    std::error_code ec;
    // A relative name resolves against the current folder; the folder must exist, the file need
    // not.
    const auto folder = std::filesystem::absolute(file, ec).parent_path();
    if (ec || !std::filesystem::is_directory(folder, ec))
      fail("Cannot write the session file " + saveSession_ + ": no such folder");
  }
}

// Appends to kinds without clearing it and returns the error text instead of throwing; empty means
// success.
std::string TCmdLineTransfer::QuerySourceFields(
    TDBObjectFactory& source, std::vector<std::pair<std::string, std::string>>& kinds) const {
  // Read inside a SELECT, which gives the columns without reading rows and refuses any statement
  // that would change the source.
  try {
    TUniQuery q(source.GetConnection());
    q.SetSQL("select * from (" + query_ + ") limit 0");
    q.Open();
    // One pair per column: its name and its field type name, later mapped to target types.
    for (int i = 0; i < q.FieldCount(); ++i)
      kinds.emplace_back(q.Fields(i).FieldName(), FieldTypeName(q.Fields(i).DataType()));
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

void TCmdLineTransfer::CheckDatabases(TDBObjectFactory& source, TDBObjectFactory& target) {
  // Rewrites mode_ to the canonical spelling, e.g. "upsert" to "Upsert"; later code compares with
  // == against "Update", "Upsert" and "Struct Only".
  if (mode_.empty()) mode_ = "Append";
  for (const char* m : {"Append", "Replace", "Update", "Upsert", "Struct Only"})
    if (SameText(m, ReplaceAll(mode_, "_", " "))) mode_ = m;

  TDBDictionary* targetDict = target.GetDictionary();
  if (!targetSchema_.empty()) {
    // The schema keeps the catalogue's spelling from here on.
    const std::string schema = FindName(targetDict->GetSchemas(), targetSchema_);
    if (schema.empty())
      throw EPelmoraError("Schema \"" + targetSchema_ + "\" does not exist in the target database.");
    targetSchema_ = schema;
  }
  const std::string schema = TargetSchemaOr(targetSchema_, target);

  if (!isQuery_) {
    // Source tables come only from the source's default schema (or "main").
    const std::vector<std::string> all = source.GetDictionary()->GetTables(SourceSchemaOf(source));
    tables_.clear();
    // "*" copies every table, each into a table of its own name.
    if (Trim(tablesText_) == "*") {
      tables_ = all;
      if (tables_.empty()) throw EPelmoraError("The source database has no tables to copy.");
      destTables_ = tables_;
      return;
    }
    std::vector<std::string> missing;
    // Duplicates are dropped after resolving spelling: with only "Orders" in the source,
    // "orders,ORDERS" gives one table.
    for (std::string name : ParseDelimitedText(tablesText_)) {
      name = Trim(name);
      if (name.empty()) continue;
      const std::string found = FindName(all, name);
      if (found.empty())
        missing.push_back("\"" + name + "\"");
      else if (std::find(tables_.begin(), tables_.end(), found) == tables_.end())
        tables_.push_back(found);
    }
    // All missing names are gathered first, so one error lists them: Table "x" does, or Tables
    // "x", "y" do.
    if (!missing.empty())
      throw EPelmoraError((missing.size() == 1 ? "Table " : "Tables ") + JoinStrings(missing, ", ") +
                          (missing.size() == 1 ? " does" : " do") + " not exist in the source database.");
    // Catches lists of only blanks and commas, such as "tables=,".
    if (tables_.empty()) throw EPelmoraError("tables= names no table.");
    destTables_ = tables_;
    return;
  }

  std::vector<std::pair<std::string, std::string>> kinds;
  if (const std::string error = QuerySourceFields(source, kinds); !error.empty())
    throw EPelmoraError("The query cannot be read from the source database: " + error);
  if (kinds.empty()) throw EPelmoraError("The query returns no columns.");

  // The target table is looked up in the resolved schema; when absent, destFields_ stays unset
  // until CreateMissingTarget fills it.
  const std::string table = FindName(targetDict->GetTables(schema), targetTable_);
  targetExists_ = !table.empty();
  const bool keyed = mode_ == "Update" || mode_ == "Upsert";
  if (!targetExists_) {
    // Update and Upsert need existing rows and a key, so a table that would be created cannot
    // serve.
    if (keyed)
      throw EPelmoraError("mode=" + mode_ + " needs an existing table with a key: table \"" + targetTable_ +
                          "\" does not exist in the target database.");
    return;  // created before the run, from the query's columns
  }
  targetTable_ = table;
  const std::vector<std::string> columns = targetDict->GetFieldNames(schema, table);
  const TNameValueList types = targetDict->GetFieldDBTypes(schema, table);
  destFields_.clear();
  dateFields_.clear();
  std::vector<std::string> unmatched;
  // Every query column must match a target column by name; destFields_ follows the query's column
  // order in the target's spelling.
  for (const auto& [name, kind] : kinds) {
    const std::string column = FindName(columns, name);
    if (column.empty()) unmatched.push_back("\"" + name + "\"");
    destFields_.push_back(column);
    // Date columns are remembered so MakeSession can store them with "auto detect".
    if (!column.empty() && IsDateType(types.Value(column))) dateFields_.push_back(column);
  }
  if (!unmatched.empty())
    throw EPelmoraError("Table \"" + table + "\" has no column " + JoinStrings(unmatched, ", ") +
                        " of the query (its columns are matched by name).");
  if (keyed) {
    if (updateKey_.empty()) {
      // Only a unique index of exactly one column is taken; none or a composite key needs
      // update_key=.
      const std::vector<std::string> key = targetDict->GetUniqueIndexFields(schema, table);
      if (key.size() != 1)
        throw EPelmoraError("mode=" + mode_ + " needs update_key=: table \"" + table +
                            "\" has no single-column primary key to use.");
      updateKey_ = key.front();
    }
    // The key must be one of the columns the query writes, and takes that column's spelling.
    const std::string key = FindName(destFields_, updateKey_);
    if (key.empty())
      throw EPelmoraError("update_key=" + updateKey_ + " is no column the query writes into table \"" +
                          table + "\".");
    updateKey_ = key;
  }
}

// Writes nothing to either database, but runs a count(*) on the source for each table or for the
// query.
void TCmdLineTransfer::WritePlan(std::ostream& out, TDBObjectFactory& source,
                                 TDBObjectFactory& target) const {
  const std::string schema = TargetSchemaOr(targetSchema_, target);
  const std::string qualified = schema.empty() ? "" : schema + ".";
  // Struct Only creates tables without copying rows, so no load mode is shown.
  const std::string action = mode_ == "Struct Only" ? "no rows are copied" : "rows: " + mode_;
  const std::vector<std::string> existing = target.GetDictionary()->GetTables(schema);
  if (isQuery_) {
    out << "-- query: " << Rows(Scalar(source.GetConnection(), "select count(*) from (" + query_ + ")"))
        << " into " << qualified << targetTable_;
    if (!FindName(existing, targetTable_).empty()) {
      out << " (exists; " << action << ")\n";
    } else if (!createsMissing_) {
      out << " (missing: the run fails)\n";
    } else {
      out << " (created; " << action << ")\n";
      std::vector<std::pair<std::string, std::string>> kinds;
      QuerySourceFields(source, kinds);
      TNameValueList fields;
      for (const auto& [name, kind] : kinds) fields.SetValue(name, kind);
      TTableCreateHelper helper;
      helper.MapFieldKinds(fields, target.GetDBType());
      // Builds the statements from the query's mapped column kinds; they are printed here, not
      // run.
      TCreateDestTableCommand command(target, nullptr);
      command.BuildFromFields(schema, targetTable_, helper.MappedFields);
      out << SqlLine(command.Creator().CreateTableSql()) << "\n";
      for (const std::string& index : command.Creator().IndexSqls()) out << SqlLine(index) << "\n";
    }
  } else {
    const std::string sourceSchema = SourceSchemaOf(source);
    // One creator serves every table; each SetTableInfo and BuildSql replaces the previous table's
    // statements.
    auto creator = TDBObjectFactory::CreateTableCreator<TTableCreator>(target.GetDBType());
    std::vector<std::string> created, usedNames;
    for (size_t i = 0; i < tables_.size(); ++i) {
      const std::string& table = tables_[i];
      // Falls back to the source name when destTables_ is shorter than tables_.
      const std::string& dest = i < destTables_.size() ? destTables_[i] : table;
      out << "-- " << table << ": "
          << Rows(Scalar(source.GetConnection(), "select count(*) from " + Quoted(table))) << " into "
          << qualified << dest;
      if (!FindName(existing, dest).empty()) {
        out << " (exists; " << action << ")\n";
        continue;
      }
      if (!createsMissing_) {
        out << " (missing: the run fails)\n";
        continue;
      }
      out << " (created; " << action << ")\n";
      TTableInfoMapper mapper(source.GetDictionary());
      auto info = mapper.Map(source.GetDBType(), sourceSchema, table, target.GetDBType(), schema, dest);
      creator->SetTableInfo(info.get());
      creator->BuildSql();
      out << SqlLine(creator->CreateTableSql()) << "\n";
      for (const std::string& index : creator->IndexSqls()) out << SqlLine(index) << "\n";
      // Source names of tables the plan creates; only these get foreign keys below.
      created.push_back(table);
    }
    if (TDBImportSettings::CreateForeignKeys()) {
      for (const std::string& table : created) {
        for (TForeignKeyInfo key : source.GetDictionary()->GetForeignKeys(sourceSchema, table)) {
          const std::string ref = FindName(tables_, key.RefTable);
          if (ref.empty()) continue;  // a table this run does not copy: the key is left out
          // Maps a source table to its destination name by position in tables_.
          const auto at = [&](const std::string& t) {
            const size_t i = std::find(tables_.begin(), tables_.end(), t) - tables_.begin();
            return i < destTables_.size() ? destTables_[i] : t;
          };
          // The reference is moved to the target schema and destination table, and column names
          // are normalized as the creator normalizes created columns.
          key.RefSchema = schema;
          key.RefTable = at(ref);
          for (auto* names : {&key.Columns, &key.RefColumns})
            for (std::string& c : *names) c = creator->NormalizeFieldName(c);
          out << SqlLine(creator->ForeignKeySql(schema, at(table), key, usedNames)) << "\n";
        }
      }
    }
  }
  out << "-- dry run: nothing was written\n";
}

// Reads the session back into this object's fields so WritePlan can describe it; a set-to-set
// session creates missing tables, other types do not.
void TCmdLineTransfer::LoadFromSession(TConvertSession& session) {
  const std::string type = session.ConvertTypeOptions()->ConvertType;
  createsMissing_ = type == "TableSetToTableSet";
  tables_.clear();
  destTables_.clear();
  if (createsMissing_) {
    auto& contain = dynamic_cast<TSchemaContainOptions&>(
        *dynamic_cast<TNItemDestSetOptions&>(*session.DestSetOptions()).ContainOptions());
    targetSchema_ = contain.DestSchemaOptions()->DestSchema;
    mode_ = contain.BatchOptions()->LoadType;
    for (const TItemMapItem& item : dynamic_cast<TNToNItemMapOptions&>(*session.ItemMapOptions()).Items) {
      if (!item.Selected) continue;
      tables_.push_back(item.SourceItem);
      // An empty destination or kToBeCreated means a table named after the source table, the form
      // MakeSession writes.
      destTables_.push_back(item.DestItem.empty() || item.DestItem == kToBeCreated ? item.SourceItem
                                                                                   : item.DestItem);
    }
    if (tables_.empty())  // no table map: the chosen tables, each into its own name
      if (auto* set = dynamic_cast<TNItemSourceSetOptions*>(session.SourceSetOptions()))
        destTables_ = tables_ = set->GetItems();
    return;
  }
  // Other session types write into a single table given by the destination options.
  auto& dest = dynamic_cast<TTableDestOptions&>(
      *dynamic_cast<TDestSetOptions&>(*session.DestSetOptions()).DestOptions());
  targetSchema_ = dest.GetSchema();
  targetTable_ = dest.GetTable();
  mode_ = dest.GetLoadType();
  TSourceOptions* source = session.SourceSetOptions()->GetSourceOptions();
  if (auto* query = dynamic_cast<TQuerySourceOptions*>(source)) {
    isQuery_ = true;
    query_ = query->GetSql();
    return;
  }
  // Several source tables all go into the one target table: tables a and b into "t" give
  // destTables_ {"t", "t"}.
  if (auto* set = dynamic_cast<TNItemSourceSetOptions*>(session.SourceSetOptions()))
    tables_ = set->GetItems();
  else if (auto* table = dynamic_cast<TTableSourceOptions*>(source))
    tables_ = {table->GetTable()};
  destTables_.assign(tables_.size(), targetTable_);
}

// Does nothing for tables= or when the target table exists; an error reading the query's columns
// is thrown as is.
void TCmdLineTransfer::CreateMissingTarget(TDBObjectFactory& source, TDBObjectFactory& target) {
  if (!isQuery_ || targetExists_) return;
  std::vector<std::pair<std::string, std::string>> kinds;
  if (const std::string error = QuerySourceFields(source, kinds); !error.empty()) throw EPelmoraError(error);
  TNameValueList fields;
  for (const auto& [name, kind] : kinds) fields.SetValue(name, kind);
  TTableCreateHelper helper;
  helper.MapFieldKinds(fields, target.GetDBType());
  const std::string schema = TargetSchemaOr(targetSchema_, target);
  TCreateDestTableCommand command(target, nullptr);
  // The creating command returns the name it used, which replaces targetTable_ for the session.
  targetTable_ = command.CreateFromFields(schema, targetTable_, helper.MappedFields);
  TLog::GetLogger("cmdline")->Info("Created table " + (schema.empty() ? "" : schema + ".") + targetTable_ +
                                   ": " + command.Creator().CreateTableSql());
  targetExists_ = true;
  // The created columns, in the query's order, under the names the target gave them.
  destFields_ = target.GetDictionary()->GetFieldNames(schema, targetTable_);
  const TNameValueList types = target.GetDictionary()->GetFieldDBTypes(schema, targetTable_);
  dateFields_.clear();
  // Date columns are taken from the created table's types, not from the query's kinds.
  for (const std::string& column : destFields_)
    if (IsDateType(types.Value(column))) dateFields_.push_back(column);
}

// Adds DefaultExt when the name has none, e.g. "nightly" becomes "nightly" plus DefaultExt; empty
// when no session file is asked for.
std::string TCmdLineTransfer::SaveSessionFile() const {
  if (saveSession_.empty()) return {};
  std::filesystem::path file(saveSession_);
  if (!file.has_extension()) file += DefaultExt();
  return file.string();
}

std::unique_ptr<TConvertSession> TCmdLineTransfer::MakeSession(TSessionObjectFactory& factory) const {
  // Only a conversion session factory can build sessions; any other factory raises an error.
  auto* convertFactory = dynamic_cast<TConvertSessionObjectFactory*>(&factory);
  if (!convertFactory) throw EPelmoraError("TCmdLineTransfer.MakeSession: no session factory");
  auto session = convertFactory->NewSession(
      TConvertTypeOptions::CreateFromConvertType(isQuery_ ? "QueryToTable" : "TableSetToTableSet"));
  if (isQuery_) {
    dynamic_cast<TQuerySourceOptions&>(*session->SourceSetOptions()->GetSourceOptions()).SetSql(query_);
    auto& dest = dynamic_cast<TTableDestOptions&>(
        *dynamic_cast<TDestSetOptions&>(*session->DestSetOptions()).DestOptions());
    dest.SetSchema(targetSchema_);
    dest.SetTable(targetTable_);
    dest.SetLoadType(mode_);
    dest.SetUpdateKey(updateKey_);
    // Each target column is stored in query order; date columns get "auto detect", others no
    // format.
    for (const std::string& field : destFields_) {
      const bool isDate = std::find(dateFields_.begin(), dateFields_.end(), field) != dateFields_.end();
      dest.AddFieldAsStored({field, isDate ? "auto detect" : "", "", false});
    }
    return session;
  }
  auto& set = dynamic_cast<TNItemSourceSetOptions&>(*session->SourceSetOptions());
  auto& choice = dynamic_cast<TSchemaChoiceOptions&>(*set.GetSourceSetChoice());
  // The source schema is fixed to "main", the fallback SourceSchemaOf uses.
  choice.SchemaOptions.SourceSchema = "main";
  choice.ItemsOptions.SelectedItems = tables_;
  auto& contain = dynamic_cast<TSchemaContainOptions&>(
      *dynamic_cast<TNItemDestSetOptions&>(*session->DestSetOptions()).ContainOptions());
  contain.DestSchemaOptions()->DestSchema = targetSchema_;
  contain.BatchOptions()->LoadType = mode_;
  auto& map = dynamic_cast<TNToNItemMapOptions&>(*session->ItemMapOptions());
  map.Items.clear();
  // Each table maps to kToBeCreated, which LoadFromSession reads back as the source table's own
  // name.
  for (const std::string& table : tables_) map.Items.push_back({true, table, kToBeCreated});
  return session;
}

void TCmdLineTransfer::WriteSession(const std::string& fileName, TSessionObjectFactory& factory,
                                    TDBLogonOption* sourceLogon, TDBLogonOption* targetLogon) const {
  std::error_code ec;
  std::filesystem::remove(fileName, ec);  // a file of another session would leave its keys behind
  MakeSession(factory)->SaveToFile(fileName);
  // Writes the "SourceDB" and "TargetDB" sections after the session; a null logon option is
  // skipped.
  for (auto [option, section] : {std::pair{sourceLogon, "SourceDB"}, std::pair{targetLogon, "TargetDB"}}) {
    if (!option) continue;
    // Written as the session file should hold it, then put back as the run uses it.
    auto* sqlite = dynamic_cast<TSqliteDBLogonOption*>(option);
    const std::string password = option->Password;
    const std::string database = sqlite ? sqlite->Database : std::string();
    const bool savePassword = option->SavePassword;
    // Puts back password, save flag and database path, so the options used for the run are
    // unchanged after saving.
    auto restore = [&] {
      option->Password = password;
      option->SavePassword = savePassword;
      if (sqlite) sqlite->Database = database;
    };
    // With save_password the password is kept and flagged for saving; otherwise it is cleared
    // before writing.
    if (savePassword_)
      option->SavePassword = true;
    else
      option->Password.clear();
    if (sqlite) {
      // The file runs from any folder.
      std::error_code ec;
      // A relative SQLite path becomes absolute and normalized; if that fails, the path is written
      // as given.
      const auto full = std::filesystem::absolute(database, ec);
      if (!ec) sqlite->Database = full.lexically_normal().string();
    }
    try {
      option->SaveToIni(fileName, section);
    } catch (...) {
      // Restores before rethrowing, so a failed save leaves the logon options as they were.
      restore();
      throw;
    }
    restore();
  }
}

}  // namespace pelmora
