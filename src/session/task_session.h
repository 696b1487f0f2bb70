#pragma once
// The session base: the session file it was last loaded from or saved to, the kind's file
// setting and the recently used files of its kind.
#include <memory>
#include <string>

#include "platform/class_registry.h"
#include "session/recent_file_list.h"

namespace pelmora {

// Kept per transfer type by the session object factory.
struct TSessionFileSetting {
  std::string MruSubKey;    // registry key below "Software\Korvalen\Pelmora\"
  std::string FileFilter;   // file dialog filter
  std::string DefaultExt;   // without the dot
  std::string SectionName;  // INI section of the session's keys
};

class TTaskSession : public TObject {
public:
  TRecentFileList RecentFiles;
  std::string FileFilter;
  std::string DefaultExt;
  std::string SectionName;
  std::string FileName;  // empty for a new session

  void ApplyFileSetting(const TSessionFileSetting& setting);

  // Backs an existing file up to FileName + ".bak" (a failed copy does not stop the save), adds
  // the file to the recent files, then SaveModels.
  virtual void SaveToFile(const std::string& fileName);
  // Adds the file to the recent files, then LoadModels.
  virtual void LoadFromFile(const std::string& fileName);
  virtual bool IsEqual(const TTaskSession& other) const = 0;
  // Writes the keys only: no backup, no recent-files entry.
  virtual void SaveModels(const std::string& fileName) = 0;
  virtual void LoadModels(const std::string& fileName) = 0;
  virtual bool IsBlank() = 0;
  virtual std::unique_ptr<TTaskSession> NewOfSameKind() = 0;
  virtual std::string GetDescription() = 0;

  // True for a session never saved, else whether it differs from what its file holds now.
  bool IsModified();
  std::string GetCaption();
  // "Convert" when the setting names no section.
  std::string EffectiveSectionName() const { return SectionName.empty() ? "Convert" : SectionName; }
};

}  // namespace pelmora
