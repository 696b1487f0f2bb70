/*
 * Holds the fixed table of session file kinds and decides which transfer type a file holds: the
 * file's own keys first, then the type tied to its extension.
 */
#include "persist/session_file.h"

#include <filesystem>

#include "session/convert_type_options.h"

namespace pelmora {

const std::vector<TSessionFileKind>& SessionFileKinds() {
  // The order here is the order of the file dialog filters, and every kind uses the section
  // "Load".
  static const std::vector<TSessionFileKind> kinds = {
      {".uld", "TableToTable", "TableSessions", "Import From Table Session(*.uld)|*.uld", "Load"},
      {".ulq", "QueryToTable", "QuerySessions", "Import From Query Session(*.ulq)|*.ulq", "Load"},
      {".uls", "TableSetToTable", "SimilarTablesSessions",
       "Similar Tables To 1 Table Import Session(*.uls)|*.uls", "Load"},
      {".ula", "TableSetToTableSet", "AllSessions", "Batch Table Import Session(*.ula)|*.ula", "Load"},
  };
  return kinds;
}

std::string SessionFileExt(const std::string& fileName) {
  // "a.b.uld" gives ".uld", while a bare ".uld" counts as a hidden name without an extension and
  // gives "".
  return std::filesystem::path(fileName).extension().string();
}

std::unique_ptr<TConvertTypeOptions> DetectSessionType(const std::string& fileName,
                                                       const std::string& convertTypeOfExt) {
  if (auto type = TConvertTypeOptions::CreateFromFile(fileName)) return type;
  // Without a type for the extension, a file without type keys yields nullptr.
  if (convertTypeOfExt.empty()) return nullptr;
  return TConvertTypeOptions::CreateFromConvertType(convertTypeOfExt);
}

}  // namespace pelmora
