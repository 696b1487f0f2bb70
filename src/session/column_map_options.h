#pragma once
// The two halves of a tables-to-tables map. Both work on the map items owned by the item map
// options: the source half knows which source tables take part, the destination half which table
// each one goes into (an existing one or one created on the fly) and, per source table, the
// field-map string that says which column feeds which field.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/db_dictionary.h"
#include "db/table_info.h"
#include "session/data_convert_model.h"
#include "session/fields_map_string.h"
#include "session/session_parts.h"

namespace pelmora {

struct TItemMapItem;
class TSourceSetOptions;
class TSessionDestSet;
class TCreateDestTableCommand;
class TTableCreateHelper;
class TDBObjectFactory;

// The destination a map item names when its table is to be created with the source table's name.
inline constexpr const char* kToBeCreated = "To Be Created";

class TItemMapSourceColumnOptions : public TDataConvertModel {
public:
  // items: the map items of the owning item map options (not owned).
  void SetItems(std::vector<TItemMapItem>* items) { items_ = items; }
  virtual void SetSourceSet(TSourceSetOptions* sourceSet) { sourceSet_ = sourceSet; }

  std::vector<std::string> GetSourceItems() const;
  // Replaces the items by one selected item per name, with no destination yet.
  void SetSourceItems(const std::vector<std::string>& names);

  // Nothing of its own is saved: the chosen tables belong to the source set.
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool IsEqual(const TDataConvertModel& other) const override;

protected:
  std::vector<TItemMapItem>& Items() const;
  std::vector<TItemMapItem>* items_ = nullptr;
  TSourceSetOptions* sourceSet_ = nullptr;  // not owned
};

class TTableItemMapSourceColumnOptions : public TItemMapSourceColumnOptions {
public:
  // The chosen source tables ("SelectedItems", older "SelectedTables" and "Tables") become the
  // items; the destination half then reads which table each goes into.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
};

class TItemMapDestColumnOptions : public TDataConvertModel {
public:
  void SetItems(std::vector<TItemMapItem>* items) { items_ = items; }
  virtual void SetSourceSet(TSourceSetOptions* sourceSet) { sourceSet_ = sourceSet; }
  virtual void SetDestSet(TSessionDestSet* destSet) { destSet_ = destSet; }

  // Chooses the fields of the current item once its destination options are configured.
  virtual void ApplyFieldMap(const std::string& sourceItem) { (void)sourceItem; }
  // Makes sure the destination exists; answers the name to configure the destination with.
  virtual std::string PrepareDestItem(const std::string& destItem) { return destItem; }
  // After the item's rows are written.
  virtual void FinishItem() {}
  // Before the first item of a run, with the source and destination names of every item the run
  // will copy; and after the last one (see TSessionItemMap::FinishRun).
  virtual void StartRun(const std::vector<std::pair<std::string, std::string>>& items) { (void)items; }
  virtual std::vector<TRelationFailure> FinishRun(bool stopped) {
    (void)stopped;
    return {};
  }
  virtual std::string GetDestItem(int index) const = 0;

protected:
  std::vector<TItemMapItem>& Items() const;
  std::vector<TItemMapItem>* items_ = nullptr;
  TSourceSetOptions* sourceSet_ = nullptr;  // not owned
  TSessionDestSet* destSet_ = nullptr;      // not owned
};

class TTableItemMapDestColumnOptions : public TItemMapDestColumnOptions {
public:
  TTableItemMapDestColumnOptions();
  ~TTableItemMapDestColumnOptions() override;

  // Source table name = field-map string.
  TNameValueList FieldsMaps;
  // True while the current item's destination table did not exist before it was prepared.
  bool IsNewTable = false;

  std::string GetDestItem(int index) const override;
  // Re-reads the destination schema's tables and creates the table from the current source table
  // when it is missing. Names get "_" for "\" and "/" first, as the configured destination does.
  std::string PrepareDestItem(const std::string& destItem) override;
  // A new table takes every source column into its fields in order (and that map is stored); an
  // existing one takes the stored map of the source table or, without one, default matching.
  void ApplyFieldMap(const std::string& sourceItem) override;
  // Creates the indexes of a table created for this item.
  void FinishItem() override;
  // Forgets the tables of the last run. Unless the run writes no rows into the target, the foreign
  // keys between the existing tables of the run are set aside (dropped, their definitions kept),
  // so that Replace can empty each table without touching another, and rows can be loaded in any
  // order, as into the tables a first run creates.
  void StartRun(const std::vector<std::pair<std::string, std::string>>& items) override;
  // Makes the keys set aside again, also after a stopped run. Then, unless stopped: creates the
  // foreign keys of the tables this run created whose referenced table is also a target of this
  // run, under the target names of tables and columns (unless config.ini turns it off), creates
  // the source's views (unless config.ini turns it off) and names the triggers left out. A key the
  // target refuses is logged with the server's message and answered.
  std::vector<TRelationFailure> FinishRun(bool stopped) override;

  // The name under which the last run created the table of a source table, "" when it created none.
  std::string GetCreatedDestItem(const std::string& sourceItem) const { return createdTables_.Value(sourceItem); }

  TFieldsMapStringTranslator& Translator() { return translator_; }
  TTableCreateHelper& CreateHelper() { return *createHelper_; }

  // "TableMaps": "selected;source;destination" entries joined by "|"; "FieldsMaps": the pairs
  // as comma-delimited text.
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // The field maps entry by entry, and the selected map items (those a save keeps).
  bool IsEqual(const TDataConvertModel& other) const override;
  std::string GetDescription() override;

  std::string TableMapsText() const;
  std::string FieldsMapsText() const;
  // Reads "TableMaps" into the items; an empty text keeps the items as they are.
  void ParseTableMapsText(const std::string& text);
  void ParseFieldsMapsText(const std::string& text);

private:
  // A table this run wrote into: where it is and which source column feeds which of its fields.
  struct TRunTable {
    std::string SourceTable;
    std::string DestSchema;
    std::string DestTable;
    TNameValueList Fields;  // source column = target field
    bool Created = false;
    std::vector<TForeignKeyInfo> Keys;  // of the source table, read when the table was created
    std::string KeyReadError;           // why they could not be read
  };
  // A foreign key dropped for the run, and the source table of the table that holds it.
  struct TSetAsideKey {
    std::string SourceTable;
    TStoredForeignKey Key;
  };
  TCreateDestTableCommand& CreateCommand();
  void RecordRunTable(const std::string& sourceItem);
  // The name under which the item's table is found (the catalogue's spelling) or is to be
  // created in the destination schema; exists tells which.
  std::string ResolveDestName(const std::string& destItem, bool& exists);
  void SetKeysAside(const std::vector<std::pair<std::string, std::string>>& items);
  std::vector<TRelationFailure> RestoreKeys();
  void CreateViews();
  void NameTriggersLeftOut();

  std::vector<TRunTable> runTables_;
  std::vector<TSetAsideKey> setAside_;
  std::vector<TForeignKeyInfo> createdKeys_;  // of the table the current item created
  std::string keyReadError_;

  std::unique_ptr<TTableCreateHelper> createHelper_;
  std::unique_ptr<TCreateDestTableCommand> createCommand_;
  TDBObjectFactory* commandTarget_ = nullptr;  // the sides the command was made for
  TDBObjectFactory* commandSource_ = nullptr;
  TFieldsMapStringTranslator translator_;
  TNameValueList createdTables_;
  bool indexesPending_ = false;
};

}  // namespace pelmora
