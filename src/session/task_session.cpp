#include "session/task_session.h"

#include <filesystem>
#include <system_error>

#include "platform/ini_file.h"

namespace pelmora {

void TTaskSession::ApplyFileSetting(const TSessionFileSetting& setting) {
  RecentFiles.SetKey("Software\\Korvalen\\Pelmora\\" + setting.MruSubKey);
  FileFilter = setting.FileFilter;
  DefaultExt = setting.DefaultExt;
  SectionName = setting.SectionName;
}

void TTaskSession::SaveToFile(const std::string& fileName) {
  FileName = fileName;
  std::error_code ec;
  if (std::filesystem::exists(fileName, ec)) {
    try {
      TIniFile(fileName).CopyTo(fileName + ".bak");  // private like the file when it holds a password
    } catch (const std::exception&) {
      // a failed backup does not stop the save
    }
  }
  RecentFiles.Add(fileName);
  SaveModels(fileName);
}

void TTaskSession::LoadFromFile(const std::string& fileName) {
  FileName = fileName;
  RecentFiles.Add(fileName);
  LoadModels(fileName);
}

bool TTaskSession::IsModified() {
  if (FileName.empty()) return true;
  std::unique_ptr<TTaskSession> fresh = NewOfSameKind();
  // Loaded without touching the recent files: comparing is no use of the file.
  fresh->FileName = FileName;
  fresh->LoadModels(FileName);
  return !IsEqual(*fresh);
}

std::string TTaskSession::GetCaption() { return FileName.empty() ? GetDescription() : FileName; }

}  // namespace pelmora
