#pragma once
// Stand-ins for the destination set and the item map, and a session object factory that builds
// the real source sets around them, so sessions of every kind can be made and saved in tests.
#include <memory>
#include <string>

#include "platform/ini_file.h"
#include "platform/strings.h"
#include "session/convert_session.h"
#include "support/session_factories.h"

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

// The real source sets around the stand-in destination set and item map.
class TTestSessionFactory : public TRealSourceSetsFactory {
public:
  std::unique_ptr<TSessionDestSet> NewDestSetOptions(const TConvertTypeOptions& type) override {
    return std::make_unique<TFakeDestSet>(type.IsNToN());
  }
  std::unique_ptr<TSessionItemMap> NewItemMapOptions(const TConvertTypeOptions&) override {
    return std::make_unique<TFakeItemMap>();
  }
};

}  // namespace pelmora::test
