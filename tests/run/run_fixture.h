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
#include "support/test_support.h"
#include "write/write_class_init.h"

namespace pelmora::test {

inline void RegisterAllForRuns() {
  RegisterSqliteDBClasses();
  RegisterPostgresDBClasses();
  RegisterSqliteConvertParseClasses();
  RegisterPostgresConvertParseClasses();
  RegisterSchemaClasses();
  RegisterSessionClasses();
  RegisterWriteClasses();
}

// The session object factory of the product, as far as a run needs it: the option classes of
// each transfer type.
class TRunSessionFactory : public TSessionModelFactory {
public:
  std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(const TConvertTypeOptions& type) override {
    if (type.Is1To1()) {
      auto set = std::make_unique<T1ItemSourceSetOptions>(type.SourceType);
      if (type.SourceType == "Query")
        set->SetSourceOptions(std::make_unique<TQuerySourceOptions>());
      else
        set->SetSourceOptions(std::make_unique<TTableSourceOptions>());
      return set;
    }
    auto set = std::make_unique<TNItemSourceSetOptions>("Table", type.IsNTo1() ? "SetTypeNTo1" : "SetTypeNToN");
    set->SetSourceOptions(std::make_unique<TTableSourceOptions>());
    set->SetSourceSetChoice(std::make_unique<TSchemaChoiceOptions>());
    return set;
  }
  std::unique_ptr<TSessionDestSet> NewDestSetOptions(const TConvertTypeOptions& type) override {
    if (type.IsNToN()) {
      auto set = std::make_unique<TNItemDestSetOptions>("Table");
      set->SetDestOptions(std::make_unique<TTableDestOptions>());
      set->SetContainOptions(std::make_unique<TSchemaContainOptions>());
      return set;
    }
    auto set = std::make_unique<T1ItemDestSetOptions>("Table");
    set->SetDestOptions(std::make_unique<TTableDestOptions>());
    return set;
  }
  std::unique_ptr<TSessionItemMap> NewItemMapOptions(const TConvertTypeOptions& type) override {
    if (type.IsNToN()) return std::make_unique<TNToNItemMapOptions>();
    if (type.IsNTo1()) return std::make_unique<TNTo1ItemMapOptions>();
    return std::make_unique<T1To1ItemMapOptions>();
  }
  std::unique_ptr<TConvertSession> NewSession(std::unique_ptr<TConvertTypeOptions> type) override {
    std::string kind = type->ConvertType;
    auto session = std::make_unique<TConvertSession>(this, std::move(type));
    TSessionFileSetting setting{"TableSessions", "", "uld", "Load"};
    if (kind == "QueryToTable") setting = {"QuerySessions", "", "ulq", "Load"};
    if (kind == "TableSetToTable") setting = {"SimilarTablesSessions", "", "uls", "Load"};
    if (kind == "TableSetToTableSet") setting = {"AllSessions", "", "ula", "Load"};
    session->ApplyFileSetting(setting);
    return session;
  }
  std::string GetConvertTypeOfExt(const std::string& ext) override {
    if (SameText(ext, ".uld")) return "TableToTable";
    if (SameText(ext, ".ulq")) return "QueryToTable";
    if (SameText(ext, ".uls")) return "TableSetToTable";
    if (SameText(ext, ".ula")) return "TableSetToTableSet";
    return {};
  }
  std::unique_ptr<TConvertSession> New(const std::string& convertType) {
    return NewSession(TConvertTypeOptions::CreateFromConvertType(convertType));
  }
};

// Both sides connected and published in the global store, as the application does at start-up.
class TRunSides {
public:
  explicit TRunSides(const std::string& sqliteFile) {
    RegisterAllForRuns();
    source = std::make_unique<TDBObjectFactory>("Sqlite");
    source->GetConnection()->SetDatabase(sqliteFile);
    source->GetConnection()->Connect();
    target = std::make_unique<TDBObjectFactory>("Postgres");
    TUniConnection* c = target->GetConnection();
    const auto& cfg = PgConfig();
    c->SetServer(cfg.host);
    c->SetPort(std::stoi(cfg.port));
    c->SetUsername(cfg.user);
    c->SetPassword(cfg.password);
    c->SetDatabase(cfg.database);
    c->Connect();
    sourceConvert = std::make_unique<TDBConvertObjectFactory>(source->GetConnection());
    targetConvert = std::make_unique<TDBConvertObjectFactory>(target->GetConnection());
    auto& g = GlobalStore();
    g.SourceObjectFactory = source.get();
    g.TargetObjectFactory = target.get();
    g.SourceConvertObjectFactory = sourceConvert.get();
    g.TargetConvertObjectFactory = targetConvert.get();
    g.DateTimeAsText = true;
  }
  ~TRunSides() {
    auto& g = GlobalStore();
    g.SourceObjectFactory = g.TargetObjectFactory = nullptr;
    g.SourceConvertObjectFactory = g.TargetConvertObjectFactory = nullptr;
  }
  std::unique_ptr<TDBObjectFactory> source, target;
  std::unique_ptr<TDBConvertObjectFactory> sourceConvert, targetConvert;
};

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

inline std::string UniqueName(const std::string& prefix) { return prefix + std::to_string(::getpid()); }

}  // namespace pelmora::test
