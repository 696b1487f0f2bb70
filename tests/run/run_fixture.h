#pragma once
// Sessions of every kind built in memory from the real option classes, over a SQLite source file
// and the private PostgreSQL server, plus recorders for the outputers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "db/db_class_init.h"
#include "db/object_factory.h"
#include "parse/parse_class_init.h"
#include "platform/global_store.h"
#include "platform/strings.h"
#include "platform/uni_connection.h"
#include "run/outputer.h"
#include "schema/schema_class_init.h"
#include "session/convert_object_factory.h"
#include "session/convert_session.h"
#include "session/dest_options.h"
#include "session/item_map_options.h"
#include "session/session_class_init.h"
#include "session/source_set_options.h"
#include "support/connected_sides.h"
#include "support/session_factories.h"
#include "support/test_support.h"
#include "write/write_class_init.h"

namespace pelmora::test {

// Both sides connected and published in the global store, with readers giving fixed date-time
// texts as the application asks for them.
class TRunSides : public TConnectedSides {
public:
  explicit TRunSides(const std::string& sqliteFile) : TConnectedSides(sqliteFile) {
    GlobalStore().DateTimeAsText = true;
  }
};

// The destination of a one-table session, with its fields in source order.
inline void SetTableDest(TConvertSession& session, const std::string& schema, const std::string& table,
                         const std::string& mode, const std::vector<TDestItemInfo>& fields,
                         const std::string& key = "") {
  auto& dest = dynamic_cast<TTableDestOptions&>(*session.DestSetOptions()->GetDestOptions());
  dest.SetSchema(schema);
  dest.SetTable(table);
  dest.SetLoadType(mode);
  dest.SetUpdateKey(key);
  dest.Refresh();
  dest.ClearFields();
  for (const auto& f : fields) dest.AddField(f);
}

// A new tables-to-tables session: the items' source tables chosen, into one target schema in
// the given mode.
inline std::unique_ptr<TConvertSession> NewTablesToTablesSession(TRunSessionFactory& factory,
                                                                 const std::vector<TItemMapItem>& items,
                                                                 const std::string& schema, const std::string& mode) {
  auto session = factory.New("TableSetToTableSet");
  auto* set = dynamic_cast<TNItemSourceSetOptions*>(session->SourceSetOptions());
  auto& selected = dynamic_cast<TSchemaChoiceOptions*>(set->GetSourceSetChoice())->ItemsOptions.SelectedItems;
  selected.clear();
  for (const auto& item : items) selected.push_back(item.SourceItem);
  auto* destSet = dynamic_cast<TNItemDestSetOptions*>(session->DestSetOptions());
  auto* contain = dynamic_cast<TSchemaContainOptions*>(destSet->ContainOptions());
  contain->DestSchemaOptions()->DestSchema = schema;
  contain->BatchOptions()->LoadType = mode;
  contain->Refresh();
  dynamic_cast<TNToNItemMapOptions*>(session->ItemMapOptions())->Items = items;
  return session;
}

// A convert outputer that keeps every line it would show.
class TRecordingOutputer : public TConvertOutputer {
public:
  std::vector<std::string> Lines;
  std::vector<std::string> Events;
  void Output(const std::string& text) override {
    Lines.push_back(text);
    TConvertOutputer::Output(text);
  }
  void DoError() override { Events.push_back("error:" + status_->LastError); }
  void DoMessage() override { Events.push_back("message:" + status_->StopMessage); }
  void DoStart() override { Events.push_back("start:" + std::to_string(status_->TotalRows)); }
  void DoEnd() override {
    Events.push_back("end:" + std::to_string(status_->ConvertedRows) + "/" + std::to_string(status_->ErrorCount));
  }
  void DoProgress() override { ++Progress; }
  int Progress = 0;
  bool Has(const std::string& line) const {
    for (const auto& l : Lines)
      if (l == line) return true;
    return false;
  }
  std::string Joined() const { return JoinStrings(Lines, "\n"); }
};

// A batch outputer that records its calls as text.
class TRecordingBatchOutputer : public TBatchOutputer {
public:
  std::vector<std::string> Calls;
  void SetItemName(const std::string& name) override { Calls.push_back("name:" + name); }
  void SetResult(const std::string& text) override { Calls.push_back("result:" + text); }
  void SetRowCount(int count) override { Calls.push_back("rows:" + std::to_string(count)); }
  void SetTargetName(const std::string& name) override { Calls.push_back("target:" + name); }
  void Reset() override { Calls.push_back("reset"); }
  void SetItemCount(int count) override { Calls.push_back("count:" + std::to_string(count)); }
  void Finish(int totalRows) override { Calls.push_back("finish:" + std::to_string(totalRows)); }
  void ShowWarning(const std::string& text) override { Calls.push_back("warning:" + text); }
};

}  // namespace pelmora::test
