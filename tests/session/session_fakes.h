#pragma once
// Stand-ins for the destination set and the item map, and a session object factory that builds
// the real source sets around them, so sessions of every kind can be made and saved in tests.
#include <memory>
#include <string>

#include "platform/ini_file.h"
#include "platform/strings.h"
#include "session/convert_session.h"

namespace pelmora::test {

class TFakeDestOptions : public TSessionDestOptions {
public:
  std::string DestTable;
  TDataWriter* Writer = nullptr;
  int Prepared = 0;
  void PrepareConvert() override { ++Prepared; }
  TDataWriter* GetDataWriter() override { return Writer; }
  std::string GetCaption() override { return "DB: target, Table: " + DestTable; }
  std::string GetItemCaption() override { return DestTable; }
  void SaveToFile(const std::string& fileName, const std::string& section) override {
    TMyIniFile(fileName).WriteString(section, "DestTable", DestTable);
  }
  void LoadFromFile(const std::string& fileName, const std::string& section) override {
    DestTable = TMyIniFile(fileName).ReadString(section, "DestTable", "");
  }
  bool IsEqual(const TDataConvertModel& other) const override {
    auto* o = dynamic_cast<const TFakeDestOptions*>(&other);
    return o && o->DestTable == DestTable;
  }
};

class TFakeDestSet : public TSessionDestSet {
public:
  explicit TFakeDestSet(bool manyItems) : manyItems_(manyItems) {}
  TFakeDestOptions Options;
  TSessionDestOptions* GetDestOptions() override { return &Options; }
  // A one-table destination always has a caption; a schema destination has none until chosen.
  std::string GetDescription() override { return manyItems_ ? Options.DestTable : Options.GetCaption(); }
  void SaveToFile(const std::string& f, const std::string& s) override { Options.SaveToFile(f, s); }
  void LoadFromFile(const std::string& f, const std::string& s) override { Options.LoadFromFile(f, s); }
  bool IsEqual(const TDataConvertModel& other) const override {
    auto* o = dynamic_cast<const TFakeDestSet*>(&other);
    return o && Options.IsEqual(o->Options);
  }

private:
  bool manyItems_;
};

class TFakeItemMap : public TSessionItemMap {
public:
  void SelectItem(int index) override { SourceSet->SelectItem(index); }
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  bool IsEqual(const TDataConvertModel& other) const override { return dynamic_cast<const TFakeItemMap*>(&other); }
};

class TTestSessionFactory : public TSessionModelFactory {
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
    return std::make_unique<TFakeDestSet>(type.IsNToN());
  }
  std::unique_ptr<TSessionItemMap> NewItemMapOptions(const TConvertTypeOptions&) override {
    return std::make_unique<TFakeItemMap>();
  }
  std::unique_ptr<TConvertSession> NewSession(std::unique_ptr<TConvertTypeOptions> type) override {
    std::string kind = type->ConvertType;
    auto session = std::make_unique<TConvertSession>(this, std::move(type));
    TSessionFileSetting setting;
    setting.SectionName = "Load";
    if (kind == "TableToTable") setting = {"TableSessions", "Import From Table Session(*.uld)|*.uld", "uld", "Load"};
    if (kind == "QueryToTable") setting = {"QuerySessions", "Import From Query Session(*.ulq)|*.ulq", "ulq", "Load"};
    if (kind == "TableSetToTable")
      setting = {"SimilarTablesSessions", "Similar Tables To 1 Table Import Session(*.uls)|*.uls", "uls", "Load"};
    if (kind == "TableSetToTableSet") setting = {"AllSessions", "Batch Table Import Session(*.ula)|*.ula", "ula", "Load"};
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

  // The session object factory's loading: the type from the file, else from the extension.
  std::unique_ptr<TConvertSession> LoadSession(const std::string& fileName) {
    auto type = TConvertTypeOptions::CreateFromFile(fileName);
    if (!type) {
      size_t dot = fileName.rfind('.');
      type = TConvertTypeOptions::CreateFromConvertType(GetConvertTypeOfExt(fileName.substr(dot)));
    }
    auto session = NewSession(std::move(type));
    session->LoadFromFile(fileName);
    return session;
  }
};

}  // namespace pelmora::test
