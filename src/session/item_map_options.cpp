/*
 * Maps the items of multi-item sessions onto destinations. The N-to-1 variant points every source
 * item at one shared destination and flags its first and last items. The N-to-N variant pairs each
 * selected source table with its own destination table. It owns a source-column and a
 * destination-column options object; both share its Items list and follow its source and
 * destination sets. Per selected item, SelectItem starts the run at index 0, selects the source
 * table, prepares the destination, configures the destination set and applies the stored field
 * map. AfterConvertItem and FinishRun then close the item and the run.
 */
#include "session/item_map_options.h"

#include "log/log.h"
#include "platform/class_registry.h"
#include "platform/error.h"
#include "platform/strings.h"
#include "session/dest_options.h"
#include "session/source_set_options.h"

namespace pelmora {

bool TPlainItemMapOptions::IsEqual(const TDataConvertModel& other) const {
  // Equality is by dynamic type alone, since there are no fields to compare.
  return typeid(other) == typeid(*this);
}

// ---------------------------------------------------------------------------------------------

void TNTo1ItemMapOptions::SelectItem(int index) {
  if (!SourceSet) throw EPelmoraError("TNTo1ItemMapOptions.SelectItem: no source set");
  SourceSet->SelectItem(index);
  TSessionDestOptions* dest = DestSet ? DestSet->GetDestOptions() : nullptr;
  if (!dest) throw EPelmoraError("TNTo1ItemMapOptions.SelectItem: no destination options");
  // Tells the single destination that several items write into it. With 3 items, index 0 is first
  // and index 2 is last.
  dest->SharedByItems = true;
  dest->IsFirstItem = index == 0;
  dest->IsLastItem = index == GetItemCount() - 1;
}

// ---------------------------------------------------------------------------------------------

TNToNItemMapOptions::TNToNItemMapOptions() {
  // The setters hand on the current sets, and they refuse a null object, so SetSourceSet and
  // SetDestSet can always reach both column options.
  SetSourceColumnOptions(std::make_unique<TTableItemMapSourceColumnOptions>());
  SetDestColumnOptions(std::make_unique<TTableItemMapDestColumnOptions>());
}

TNToNItemMapOptions::~TNToNItemMapOptions() = default;

void TNToNItemMapOptions::SetSourceColumnOptions(std::unique_ptr<TItemMapSourceColumnOptions> options) {
  if (!options) throw EPelmoraError("TNToNItemMapOptions.SetSourceColumnOptions: no options");
  sourceColumnOptions_ = std::move(options);
  // The column options get a pointer to this object's Items, so they see selection changes
  // directly.
  sourceColumnOptions_->SetItems(&Items);
  sourceColumnOptions_->SetSourceSet(SourceSet);
}

void TNToNItemMapOptions::SetDestColumnOptions(std::unique_ptr<TItemMapDestColumnOptions> options) {
  if (!options) throw EPelmoraError("TNToNItemMapOptions.SetDestColumnOptions: no options");
  destColumnOptions_ = std::move(options);
  destColumnOptions_->SetItems(&Items);
  destColumnOptions_->SetSourceSet(SourceSet);
  destColumnOptions_->SetDestSet(DestSet);
}

void TNToNItemMapOptions::SetSourceSet(TSourceSetOptions* sourceSet) {
  TItemMapOptions::SetSourceSet(sourceSet);
  sourceColumnOptions_->SetSourceSet(sourceSet);
  destColumnOptions_->SetSourceSet(sourceSet);
}

void TNToNItemMapOptions::SetDestSet(TSessionDestSet* destSet) {
  TItemMapOptions::SetDestSet(destSet);
  destColumnOptions_->SetDestSet(destSet);
}

// Only selected items count, which matches the indices SelectItem receives.
int TNToNItemMapOptions::GetItemCount() {
  int count = 0;
  for (const TItemMapItem& item : Items)
    if (item.Selected) ++count;
  return count;
}

int TNToNItemMapOptions::GetOriginIndex(int index) const {
  // Maps a selection index to a position in Items: with flags selected, unselected, selected,
  // index 1 gives 2. Throws when there are too few selected items.
  int seen = -1;
  for (size_t i = 0; i < Items.size(); ++i) {
    if (Items[i].Selected && ++seen == index) return static_cast<int>(i);
  }
  throw EPelmoraError("TNToNItemMapOptions.GetOriginIndex(" + std::to_string(index) + ")");
}

namespace {

// An item without a destination (a map read from the chosen tables alone) is treated as one to be
// created, as the table map page shows it.
std::string DestNameOf(TNItemSourceSetOptions& sourceSet, const TItemMapItem& item) {
  std::string destName = Trim(item.DestItem);
  // An empty destination name or the to-be-created name falls back to the source set's default
  // name for the source table.
  if (destName.empty() || SameText(destName, kToBeCreated)) destName = sourceSet.DefaultDestName(item.SourceItem);
  return destName;
}

}  // namespace

void TNToNItemMapOptions::SelectItem(int index) {
  // A copy: preparing the destination may change the items' list.
  const TItemMapItem item = Items[GetOriginIndex(index)];
  auto* sourceSet = dynamic_cast<TNItemSourceSetOptions*>(SourceSet);
  if (!sourceSet) throw EPelmoraError("TNToNItemMapOptions.SelectItem: multi-item source set expected");
  // Only index 0 starts the run, with every selected pair and its resolved name, so items must be
  // selected starting from 0.
  if (index == 0) {
    std::vector<std::pair<std::string, std::string>> runItems;
    for (const TItemMapItem& each : Items)
      if (each.Selected) runItems.emplace_back(each.SourceItem, DestNameOf(*sourceSet, each));
    destColumnOptions_->StartRun(runItems);
  }
  auto* destSet = dynamic_cast<TDestSetOptions*>(DestSet);
  if (!destSet) throw EPelmoraError("TNToNItemMapOptions.SelectItem: destination set options expected");

  // Looked up by name, because positions in Items need not match the chosen tables' order.
  const int sourceIndex = sourceSet->IndexOfItem(item.SourceItem);
  if (sourceIndex < 0)
    throw EPelmoraError("TNToNItemMapOptions.SelectItem: the source table \"" + item.SourceItem +
                        "\" is not among the chosen tables.");
  sourceSet->SelectItem(sourceIndex);
  // Read from a connected source, a table without columns is one the source does not have (or
  // cannot read): the item fails here, before a table is created for it in the target.
  if (TSourceOptions* source = sourceSet->GetSourceOptions();
      source && source->IsBound() && source->GetOriginColumnCount() == 0)
    throw EPelmoraError("Source table \"" + item.SourceItem + "\" does not exist or cannot be read.");

  std::string destName = DestNameOf(*sourceSet, item);

  // A table that cannot be created fails the item here with the server's message: going on would
  // copy nothing and report success ("Struct Only"), or write into whatever the name finds.
  destName = destColumnOptions_->PrepareDestItem(destName);

  // The destination set is configured for this item before the field map is applied to it.
  destSet->ConfigItem(item.SourceItem, destName);
  destColumnOptions_->ApplyFieldMap(item.SourceItem);
}

void TNToNItemMapOptions::AfterConvertItem(int index) {
  (void)index;
  // The index is not needed, because the destination-column options track the current item.
  destColumnOptions_->FinishItem();
}

std::vector<TRelationFailure> TNToNItemMapOptions::FinishRun(bool stopped) {
  // The stopped flag is passed through, and any relation failures come back to the caller.
  return destColumnOptions_->FinishRun(stopped);
}

void TNToNItemMapOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  // Both objects write into the same section, source options first, and loading follows the same
  // order.
  sourceColumnOptions_->SaveToFile(fileName, section);
  destColumnOptions_->SaveToFile(fileName, section);
}

void TNToNItemMapOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  sourceColumnOptions_->LoadFromFile(fileName, section);
  destColumnOptions_->LoadFromFile(fileName, section);
}

bool TNToNItemMapOptions::IsEqual(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TNToNItemMapOptions*>(&other);
  // The other object must be of this type or a subclass, and both column options must compare
  // equal.
  return o && sourceColumnOptions_->IsEqual(*o->sourceColumnOptions_) &&
         destColumnOptions_->IsEqual(*o->destColumnOptions_);
}

std::string TNToNItemMapOptions::GetDescription() {
  return "TNToNItemMapOptions, ItemCount: " + std::to_string(GetItemCount()) + ", " +
         destColumnOptions_->GetDescription();
}

// ---------------------------------------------------------------------------------------------

void RegisterItemMapClasses() {
  // Each class is registered under a "unit.class" name so stored sessions can name it.
  TRttiUtil::RegisterClassType<T1To1ItemMapOptions>("U1To1ItemMapOptions.T1To1ItemMapOptions");
  TRttiUtil::RegisterClassType<TNTo1ItemMapOptions>("UNTo1ItemMapOptions.TNTo1ItemMapOptions");
  TRttiUtil::RegisterClassType<TNToNItemMapOptions>("UNToNItemMapOptions.TNToNItemMapOptions");
  TRttiUtil::RegisterClassType<TTableItemMapSourceColumnOptions>(
      "UTableItemMapSourceColumnOptions.TTableItemMapSourceColumnOptions");
  TRttiUtil::RegisterClassType<TTableItemMapDestColumnOptions>(
      "UTableItemMapDestColumnOptions.TTableItemMapDestColumnOptions");
}

}  // namespace pelmora
