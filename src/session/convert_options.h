#pragma once
// Rows selection and the miscellaneous run options of a session.
#include <string>

#include "session/data_convert_model.h"

namespace pelmora {

class TConvertRowsSelectOptions : public TDataConvertModel {
public:
  std::string LoadRowsType;  // "All" or "Part"; only "part" (any case) restricts rows
  int LoadRows = 0;
  int SkipRows = 0;

  bool IsPart() const;
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsEqual(const TDataConvertModel& other) const override;
  std::string GetDescription() override;
};

class TConvertMiscOptions : public TDataConvertModel {
public:
  int ErrorsToAllow = 0;  // 50 when a loaded file lacks the key
  std::string LogFile;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsEqual(const TDataConvertModel& other) const override;
  std::string GetDescription() override;
};

}  // namespace pelmora
