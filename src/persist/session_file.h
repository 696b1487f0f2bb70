#pragma once
// The four kinds of session file: each extension names a transfer type, its recent-files key, its
// file dialog filter and the section that holds the session's keys. The keys themselves are
// written and read by the session's option models; what is left here is naming the kinds and
// deciding which kind a file holds.
#include <memory>
#include <string>
#include <vector>

namespace pelmora {

class TConvertTypeOptions;

struct TSessionFileKind {
  std::string Ext;          // with its dot, ".uld"
  std::string ConvertType;  // "TableToTable"
  std::string MruSubKey;    // below "Software\Korvalen\Pelmora\"
  std::string FileFilter;   // "Import From Table Session(*.uld)|*.uld"
  std::string SectionName;  // "Load"
  // The extension without its dot, the save dialog's default.
  std::string DefaultExt() const { return Ext.substr(1); }
};

// The kinds in the order of the file dialog filters: ".uld", ".ulq", ".uls", ".ula".
const std::vector<TSessionFileKind>& SessionFileKinds();

// The file's extension with its dot ("" when it has none); letter case kept.
std::string SessionFileExt(const std::string& fileName);

// The transfer type a file holds: the type keys of its first known section ("Load", "Unload",
// "Import", "Export", "Convert") when its source and destination types are both named, else the
// type registered for the file's extension (convertTypeOfExt), else nullptr.
std::unique_ptr<TConvertTypeOptions> DetectSessionType(const std::string& fileName,
                                                       const std::string& convertTypeOfExt);

}  // namespace pelmora
