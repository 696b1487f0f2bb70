/*
 * Opens SQL windows as pages of the pager. Each public method builds a caption, has Open create a
 * TSqlForm on the given factory through the pager's OpenChild, then loads or runs content in it. A
 * null form from the pager is passed back to the caller without touching it.
 */
#include "ui/main/db_convert_form_manager.h"

#include <filesystem>

#include "ui/main/mdi_pager.h"
#include "ui/main/sql_form.h"

namespace pelmora {

TSqlForm* TDBConvertFormManager::Open(TDBObjectFactory& factory, const std::string& caption) {
  return static_cast<TSqlForm*>(
      pager_.OpenChild([&factory] { return new TSqlForm(factory); }, QString::fromStdString(caption)));
}

TSqlForm* TDBConvertFormManager::NewQuery(TDBObjectFactory& factory, const std::string& title) {
  return Open(factory, title + " Query");
}

TSqlForm* TDBConvertFormManager::OpenSqlFile(TDBObjectFactory& factory, const std::string& file,
                                             const std::string& title) {
  // For file "C:/sql/a.sql" and title "Source" the caption is "Source a.sql". A load that throws
  // closes the new window and rethrows to the caller.
  TSqlForm* form = Open(factory, title + " " + std::filesystem::path(file).filename().string());
  if (!form) return nullptr;
  try {
    form->LoadSqlFile(file);
  } catch (...) {
    form->close();  // no empty window for a file that could not be read
    throw;
  }
  return form;
}

TSqlForm* TDBConvertFormManager::ViewData(TDBObjectFactory& factory, const std::string& statement,
                                          const std::string& title) {
  TSqlForm* form = Open(factory, title + " " + statement);
  if (form) {
    form->SetSql(statement);
    form->Run();
  }
  return form;
}

int TDBConvertFormManager::PageCount() const { return pager_.PageCount(); }
void TDBConvertFormManager::ActivatePage(int index) { pager_.ActivatePage(index); }
void TDBConvertFormManager::CloseAll() { pager_.CloseAll(); }

}  // namespace pelmora
