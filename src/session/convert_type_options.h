#pragma once
// The transfer type of a session: "TableToTable", "QueryToTable", "TableSetToTable" or
// "TableSetToTableSet". A type name containing "Set" stands for many items of the type without it.
#include <memory>
#include <string>

#include "session/data_convert_model.h"

namespace pelmora {

class TConvertTypeOptions : public TDataConvertModel {
public:
  std::string ConvertType;
  std::string SourceType;  // the part of ConvertType before "To"
  std::string DestType;    // the part after "To"
  std::string SourceStoreType;

  static std::unique_ptr<TConvertTypeOptions> CreateFromConvertType(const std::string& convertType);
  // First of "Load", "Unload", "Import", "Export", "Convert" whose header occurs in the file
  // (lower-cased text), or "" when none does.
  static std::string DetectSectionName(const std::string& fileName);
  // The type stored in the file's section, or nullptr when SourceType or DestType stays empty.
  static std::unique_ptr<TConvertTypeOptions> CreateFromFile(const std::string& fileName);
  std::unique_ptr<TConvertTypeOptions> Clone() const;

  bool Is1To1() const;
  bool IsNTo1() const;
  bool IsNToN() const;
  std::string GetText() const;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsEqual(const TDataConvertModel& other) const override;
  std::string GetDescription() override { return GetText(); }
};

// Splits a transfer type at its first "To" ("TableSetToTableSet" -> "TableSet", "TableSet").
void SplitConvertType(const std::string& convertType, std::string& sourceType, std::string& destType);

}  // namespace pelmora
