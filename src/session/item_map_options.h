#pragma once
// The item map: which source item feeds which destination item, and making one item current at a
// time during a run. One-to-one sessions have nothing to decide; similar-tables sessions write
// every chosen table into the one destination table; tables-to-tables sessions keep a list of map
// items, each source table going into an existing table or into one created on the fly.
#include <memory>
#include <string>
#include <vector>

#include "session/column_map_options.h"
#include "session/session_parts.h"

namespace pelmora {

// One line of a tables-to-tables map.
struct TItemMapItem {
  bool Selected = false;
  std::string SourceItem;
  // The destination table, or "To Be Created" for a table created with the source table's name.
  std::string DestItem;

  bool operator==(const TItemMapItem& other) const = default;
};

class TItemMapOptions : public TSessionItemMap {
public:
  TSourceSetOptions* GetSourceSet() const { return SourceSet; }
  TSessionDestSet* GetDestSet() const { return DestSet; }
};

// Item maps with nothing to persist.
class TPlainItemMapOptions : public TItemMapOptions {
public:
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool IsEqual(const TDataConvertModel& other) const override;
};

class T1To1ItemMapOptions : public TPlainItemMapOptions {
public:
  void SelectItem(int) override {}
};

class TNTo1ItemMapOptions : public TPlainItemMapOptions {
public:
  // The source set makes table index current; the one destination is shared by all items and
  // told whether this is the first or the last of them.
  void SelectItem(int index) override;
};

class TNToNItemMapOptions : public TItemMapOptions {
public:
  // Starts with the table column options; the session object factory may replace them.
  TNToNItemMapOptions();
  ~TNToNItemMapOptions() override;
  TNToNItemMapOptions(const TNToNItemMapOptions&) = delete;
  TNToNItemMapOptions& operator=(const TNToNItemMapOptions&) = delete;

  // The map items in map order; both column options work on this list.
  std::vector<TItemMapItem> Items;

  void SetSourceColumnOptions(std::unique_ptr<TItemMapSourceColumnOptions> options);
  void SetDestColumnOptions(std::unique_ptr<TItemMapDestColumnOptions> options);
  TItemMapSourceColumnOptions* SourceColumnOptions() const { return sourceColumnOptions_.get(); }
  TItemMapDestColumnOptions* DestColumnOptions() const { return destColumnOptions_.get(); }

  void SetSourceSet(TSourceSetOptions* sourceSet) override;
  void SetDestSet(TSessionDestSet* destSet) override;
  // The number of selected map items.
  int GetItemCount() override;
  // index counts selected map items only.
  void SelectItem(int index) override;
  void AfterConvertItem(int index) override;
  std::vector<TRelationFailure> FinishRun(bool stopped) override;
  // The position in Items of the index-th selected item; raises
  // "TNToNItemMapOptions.GetOriginIndex(<index>)" when there is none.
  int GetOriginIndex(int index) const;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsEqual(const TDataConvertModel& other) const override;
  std::string GetDescription() override;

private:
  std::unique_ptr<TItemMapSourceColumnOptions> sourceColumnOptions_;
  std::unique_ptr<TItemMapDestColumnOptions> destColumnOptions_;
};

// Registers the item map classes by qualified name ("UNToNItemMapOptions.TNToNItemMapOptions",
// "UTableItemMapSourceColumnOptions.TTableItemMapSourceColumnOptions", ...).
void RegisterItemMapClasses();

}  // namespace pelmora
