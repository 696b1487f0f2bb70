/*
 * Implements the source sets. The one-item set passes saving, loading, comparing and refreshing to
 * its single source options. The many-item set takes its item list from a set choice and points
 * its one shared source options object at each item in turn. The schema choice holds a schema and
 * a list of selected table names, and selecting an index writes both into table source options.
 * The many-item set needs its set choice and source options attached before use. Its saving and
 * loading go through the choice first, then the source options.
 */
#include "session/source_set_options.h"

#include <fstream>
#include <sstream>

#include "db/db_dictionary.h"
#include "db/object_factory.h"
#include "platform/error.h"
#include "platform/strings.h"
#include "platform/uni_connection.h"
#include "platform/global_store.h"
#include "session/convert_object_factory.h"

namespace pelmora {

// ---------------------------------------------------------------------------------------------
// TSchemaChoiceOptions

std::string TSchemaChoiceOptions::GetFirstItem() {
  // Empty when no tables are chosen, so the N-item load and save get an empty item rather than an
  // exception.
  return ItemsOptions.SelectedItems.empty() ? std::string() : ItemsOptions.SelectedItems.front();
}

// The index is zero-based into the selected tables; with two chosen tables, index 2 throws. The
// source options must be table options, because this choice only names tables.
void TSchemaChoiceOptions::SelectItem(TSourceOptions* sourceOptions, int index) {
  if (index < 0 || index >= GetItemCount())
    throw EPelmoraError("TSchemaChoiceOptions.SelectItem: no chosen table " + std::to_string(index));
  auto* tableOptions = dynamic_cast<TTableSourceOptions*>(sourceOptions);
  if (!tableOptions) throw EPelmoraError("TSchemaChoiceOptions.SelectItem: table source options expected");
  // Every index gets the same schema; only the table name changes from item to item.
  tableOptions->SetSchema(SchemaOptions.SourceSchema);
  tableOptions->SetTable(ItemsOptions.SelectedItems[index]);
}

// Compares with SameText and answers the first matching position, so for duplicate entries the
// earlier one wins; -1 when nothing matches.
int TSchemaChoiceOptions::IndexOfItem(const std::string& name) {
  for (size_t i = 0; i < ItemsOptions.SelectedItems.size(); ++i)
    if (SameText(ItemsOptions.SelectedItems[i], name)) return static_cast<int>(i);
  return -1;
}

std::string TSchemaChoiceOptions::GetDescription() {
  if (!SchemaOptions.SourceSchema.empty()) return SchemaOptions.SourceSchema;
  // Falls back to the connected database's name through the global source object factory; empty
  // when there is no factory or no connection.
  TDBObjectFactory* factory = GlobalStore().SourceObjectFactory;
  if (factory && factory->GetConnection()) return factory->GetConnection()->Database();
  return {};
}

void TSchemaChoiceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  // Schema and selected items are written to the same section of the same file.
  SchemaOptions.SaveToFile(fileName, section);
  ItemsOptions.SaveToFile(fileName, section);
}

void TSchemaChoiceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  SchemaOptions.LoadFromFile(fileName, section);
  ItemsOptions.LoadFromFile(fileName, section);
}

bool TSchemaChoiceOptions::IsEqual(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TSchemaChoiceOptions*>(&other);
  // False for any other kind of model; otherwise both the schema options and the selected items
  // must compare equal.
  return o && SchemaOptions.IsEqual(o->SchemaOptions) && ItemsOptions.IsEqual(o->ItemsOptions);
}

// ---------------------------------------------------------------------------------------------
// T1ItemSourceSetOptions

std::string T1ItemSourceSetOptions::GetDescription() { return SourceOptions_ ? SourceOptions_->GetCaption() : ""; }

// Requires source options attached through SetSourceOptions.
void T1ItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  SourceOptions_->SaveToFile(fileName, section);
}

// The session refreshes every model after its load, so the load itself does not read the source.
void T1ItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  SourceOptions_->LoadFromFile(fileName, section);
}

// Both sides need the same source type and source options that compare equal; two sets without
// source options are not equal.
bool T1ItemSourceSetOptions::IsEqual(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const T1ItemSourceSetOptions*>(&other);
  return o && SourceType == o->SourceType && SourceOptions_ && o->SourceOptions_ &&
         SourceOptions_->IsEqual(*o->SourceOptions_);
}

void T1ItemSourceSetOptions::Refresh() {
  if (SourceOptions_) SourceOptions_->Refresh();
}

// ---------------------------------------------------------------------------------------------
// TNItemSourceSetOptions

TSourceSetChoiceOptions& TNItemSourceSetOptions::Choice() const {
  // Every forwarding member below goes through here, so a set built without SetSourceSetChoice
  // throws instead of dereferencing null.
  if (!SourceSetChoice_) throw EPelmoraError("TNItemSourceSetOptions: no source set choice");
  return *SourceSetChoice_;
}

// Copies the set's SetType onto the options before storing them; a null pointer is stored as it
// is.
void TNItemSourceSetOptions::SetSourceOptions(std::unique_ptr<TSourceOptions> options) {
  if (options) options->SetType = SetType;
  TSourceSetOptions::SetSourceOptions(std::move(options));
}

// The item list lives in the set choice; these members only forward to it.
int TNItemSourceSetOptions::IndexOfItem(const std::string& name) { return Choice().IndexOfItem(name); }
std::vector<std::string> TNItemSourceSetOptions::GetItems() { return Choice().GetItems(); }
std::string TNItemSourceSetOptions::DefaultDestName(const std::string& sourceName) {
  return Choice().DefaultDestName(sourceName);
}
void TNItemSourceSetOptions::AfterRun(const std::vector<std::string>& succeededItems) {
  Choice().AfterRun(succeededItems);
}
int TNItemSourceSetOptions::GetItemCount() { return Choice().GetItemCount(); }
std::string TNItemSourceSetOptions::GetDescription() { return Choice().GetDescription(); }

// Points the shared source options at the item, then refreshes them. An out-of-range index throws
// from the choice before the options change. Requires source options attached.
void TNItemSourceSetOptions::SelectItem(int index) {
  Choice().SelectItem(SourceOptions_.get(), index);
  // Tables to tables: each table contributes all its columns unless the selection is mapped.
  if (SetType == "SetTypeNToN" && !SourceOptions_->MapColumns) SourceOptions_->ClearColumnSelection();
  SourceOptions_->Refresh();
}

void TNItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  // The choice is saved first; source options that are not table options are then saved as they
  // stand.
  Choice().SaveToFile(fileName, section);
  auto* tableOptions = dynamic_cast<TTableSourceOptions*>(SourceOptions_.get());
  if (!tableOptions) {
    SourceOptions_->SaveToFile(fileName, section);
    return;
  }
  // The file names the first chosen table, whichever table a run left current, as a load makes
  // the first one current again.
  const std::string current = tableOptions->GetTable();
  // Example: with tables A, B and C chosen and B current after a run, the file records A, and B is
  // current again afterwards.
  tableOptions->SetItem(Choice().GetFirstItem());
  // Restoring the current table on both the failing and the succeeding path leaves the in-memory
  // selection as it was, whatever the save does.
  try {
    SourceOptions_->SaveToFile(fileName, section);
  } catch (...) {
    tableOptions->SetItem(current);
    throw;
  }
  tableOptions->SetItem(current);
}

void TNItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  // The choice loads first so that GetFirstItem below reflects the file's tables.
  Choice().LoadFromFile(fileName, section);
  // A tables-to-tables set reads its source options only when the file text contains MapColumns=.
  // The search covers the whole file, not just the section. A file that cannot be read yields
  // empty text and so no load.
  bool loadSource = SetType != "SetTypeNToN";
  if (!loadSource) {
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    loadSource = text.str().find("MapColumns=") != std::string::npos;
  }
  if (loadSource) SourceOptions_->LoadFromFile(fileName, section);
  // The first chosen table becomes current, or an empty item when none are chosen.
  SourceOptions_->SetItem(Choice().GetFirstItem());
  if (auto* tableOptions = dynamic_cast<TTableSourceOptions*>(SourceOptions_.get())) {
    // The chosen tables live in the set choice's schema.
    if (auto* schemaChoice = dynamic_cast<TSchemaChoiceOptions*>(SourceSetChoice_.get())) {
      // Source options that were not loaded take their schema from the choice.
      if (!loadSource) tableOptions->SetSchema(schemaChoice->SchemaOptions.SourceSchema);
    }
  }
}

// The current item is left out of the comparison, so a set whose run stopped at another table
// still equals its saved file. The choice and the source options must be present on both sides.
bool TNItemSourceSetOptions::IsEqual(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TNItemSourceSetOptions*>(&other);
  return o && SourceType == o->SourceType && SetType == o->SetType && SourceSetChoice_ && o->SourceSetChoice_ &&
         SourceSetChoice_->IsEqual(*o->SourceSetChoice_) && SourceOptions_ && o->SourceOptions_ &&
         SourceOptions_->IsEqualApartFromItem(*o->SourceOptions_);
}

void TNItemSourceSetOptions::Refresh() {
  if (SourceOptions_) SourceOptions_->Refresh();
}

}  // namespace pelmora
