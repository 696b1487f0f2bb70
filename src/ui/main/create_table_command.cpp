/*
 * Drives the create-table dialog for three uses: a new table in a browsed database, a wizard's
 * target table made from its source, and a read-only view of an existing table.
 * TCreateTableCommand owns the dialog and pushes its non-owned dictionary, creator and helper into
 * it before each showing. Each flow builds a TTableCreator with CreatorFor and must keep it alive
 * while the dialog runs, since the dialog keeps only a raw pointer. TDestTableCreator picks a
 * mapped table description for table sources and mapped field kinds for other sources.
 * FirstTableOfQuery pulls a table name out of query text with a regular expression.
 */
#include "ui/main/create_table_command.h"

#include <regex>

#include "db/object_factory.h"
#include "db/table_struct.h"
#include "platform/field_type.h"
#include "schema/table_create_helper.h"
#include "schema/table_creator.h"
#include "schema/table_info_mapper.h"
#include "session/source_options.h"
#include "ui/main/create_table_dlg.h"

namespace pelmora {

namespace {

// The creator for the factory's database kind, wired to the factory's SQL executor. The caller
// owns it and must keep it alive while any dialog that was given it runs.
std::unique_ptr<TTableCreator> CreatorFor(TDBObjectFactory& factory) {
  std::unique_ptr<TTableCreator> creator = TDBObjectFactory::CreateTableCreator<TTableCreator>(factory.GetDBType());
  creator->SetExecutor(factory.GetSqlExecutor());
  return creator;
}

}  // namespace

TCreateTableCommand::TCreateTableCommand(QWidget* parent) : dlg_(std::make_unique<TCreateTableDlg>(parent)) {}
TCreateTableCommand::~TCreateTableCommand() = default;

void TCreateTableCommand::SetCreator(TTableCreator* creator) {
  creator_ = creator;
  // The dialog gets the creator too, since it reads data types, column support and name rules from
  // it.
  dlg_->SetCreator(creator);
}

std::string TCreateTableCommand::GetTableName() const { return dlg_->GetTableName(); }

bool TCreateTableCommand::ShowForTableInfo(const TTableInfo& info) {
  // The dictionary comes first because SetDictionary clears and refills the schema list and
  // selects the current schema; a set schema_ then overrides that choice.
  dlg_->SetDictionary(dictionary_);
  if (!schema_.empty()) dlg_->SelectSchema(schema_);
  dlg_->LoadTableInfo(info);
  dlg_->exec();
  return dlg_->Created();
}

bool TCreateTableCommand::ShowForFields() {
  dlg_->SetDictionary(dictionary_);
  if (!schema_.empty()) dlg_->SelectSchema(schema_);
  dlg_->SetTableName(helper_ ? helper_->TableName : std::string());
  // With no helper, or no mapped fields, fields_ keeps its previous contents. The dialog holds a
  // pointer to fields_, which lives as long as this command.
  if (helper_ && !helper_->MappedFields.Empty()) fields_ = helper_->MappedFields;
  dlg_->SetFieldList(&fields_);
  dlg_->LoadFieldList();
  dlg_->exec();
  return dlg_->Created();
}

bool TNewTableCreator::Execute() {
  // No factory: nothing is shown and nothing is created.
  if (!Factory) return false;
  TCreateTableCommand command(Parent);
  TTableCreateHelper helper;
  command.SetDictionary(Factory->GetDictionary());
  command.SetHelper(&helper);
  std::unique_ptr<TTableCreator> creator = CreatorFor(*Factory);
  // The creator outlives the dialog use only because both end with this function.
  command.SetCreator(creator.get());
  // The dialog opens with an empty table name.
  helper.TableName.clear();
  const bool created = command.ShowForFields();
  // Read even when nothing was created; ShowNewTableDialog passes it on only on success.
  CreatedTableName = command.GetTableName();
  return created;
}

TDestTableCreator::TDestTableCreator(TDBObjectFactory& targetFactory, QWidget* parent)
    : target_(targetFactory), helper_(std::make_unique<TTableCreateHelper>()), creator_(CreatorFor(targetFactory)),
      command_(std::make_unique<TCreateTableCommand>(parent)) {
  command_->SetDictionary(target_.GetDictionary());
  command_->SetHelper(helper_.get());
  command_->SetCreator(creator_.get());
}

TDestTableCreator::~TDestTableCreator() = default;

bool TDestTableCreator::Execute() {
  if (!source_) return false;
  // The schema is taken per Execute, so a target schema changed between runs is used.
  command_->SetSchema(targetSchema_);
  if (auto* table = dynamic_cast<TTableSourceOptions*>(source_)) {
    TDBObjectFactory* sourceFactory = table->GetObjectFactory();
    TTableInfoMapper mapper(sourceFactory->GetDictionary());
    std::unique_ptr<TTableInfo> info = mapper.Map(sourceFactory->GetDBType(), table->GetSchema(), table->GetTable(),
                                                  target_.GetDBType(), targetSchema_, table->ItemName);
    return command_->ShowForTableInfo(*info);
  }
  // Any other source goes through the field-list path, starting from its item name.
  helper_->TableName = source_->ItemName;
  // A query's table is named after the first table it reads (the item name "Data" names nothing).
  if (auto* query = dynamic_cast<TQuerySourceOptions*>(source_)) {
    const std::string first = FirstTableOfQuery(query->StatementText());
    if (!first.empty()) helper_->TableName = first;
  }
  // Refreshed first so the columns reflect the current source.
  source_->RefreshTableStruct();
  TTableStruct* fields = source_->GetTableStruct();
  // No table structure gives an empty list, so the dialog opens with no columns.
  TNameValueList kinds = fields ? fields->GetSelectedFieldKinds() : TNameValueList();
  // No columns chosen yet (the map not shown): every column of the result is proposed.
  if (fields && kinds.Empty())
    for (const std::string& name : fields->FieldNames) kinds.SetValue(name, FieldTypeName(fields->GetFieldKind(name)));
  // ShowForFields next reads the helper's TableName and MappedFields.
  helper_->MapFieldKinds(kinds, target_.GetDBType());
  return command_->ShowForFields();
}

std::string FirstTableOfQuery(const std::string& sql) {
  // Case-insensitive. Group 1 is the first name, in double quotes (group 2), brackets (3),
  // backticks (4) or bare (5). Group 6 is an optional dot and a second name in the same four forms
  // (8 to 11).
  static const std::regex from(
      R"re(\bfrom\s+("([^"]+)"|\[([^\]]+)\]|`([^`]+)`|([A-Za-z_][A-Za-z0-9_$]*))(\s*\.\s*("([^"]+)"|\[([^\]]+)\]|`([^`]+)`|([A-Za-z_][A-Za-z0-9_$]*)))?)re",
      std::regex::icase);
  std::smatch m;
  // Only the first place where FROM is followed by one of the name forms counts.
  if (!std::regex_search(sql, m, from)) return {};
  // The part after a dot is the table; the quoted forms without their quotes.
  for (int g : {8, 9, 10, 11, 2, 3, 4, 5})
    if (m[g].matched) return m[g].str();
  return {};
}

std::string TDestTableCreator::GetCreatedTableName() const { return command_->GetTableName(); }

bool ShowNewTableDialog(TDBObjectFactory& factory, std::string* createdName, QWidget* parent) {
  TNewTableCreator creator;
  creator.Factory = &factory;
  creator.Parent = parent;
  const bool created = creator.Execute();
  // On failure createdName is cleared, not left with the dialog's text.
  if (createdName) *createdName = created ? creator.CreatedTableName : std::string();
  return created;
}

void ShowTableStructure(TDBObjectFactory& factory, const std::string& schema, const std::string& table,
                        QWidget* parent) {
  std::unique_ptr<TTableInfo> info = factory.GetDictionary()->GetTableInfo(schema, table);
  std::unique_ptr<TTableCreator> creator = CreatorFor(factory);
  TCreateTableDlg dlg(parent);
  // View-only is set before loading, so the grids and name are locked and OK only closes.
  dlg.SetViewOnly();
  dlg.SetCreator(creator.get());
  dlg.SetDictionary(factory.GetDictionary());
  dlg.LoadTableInfo(*info);
  dlg.exec();
}

}  // namespace pelmora
