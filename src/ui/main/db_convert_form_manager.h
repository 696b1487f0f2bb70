#pragma once
// Opens the main window's child windows in its tab pager: SQL windows on the source or target
// database, SQL files, and data views of a statement.
#include <string>

namespace pelmora {

class TDBObjectFactory;
class TMDIPager;
class TSqlForm;

class TDBConvertFormManager {
public:
  explicit TDBConvertFormManager(TMDIPager& pager) : pager_(pager) {}

  // A new SQL window on the factory's database, caption title + " Query".
  TSqlForm* NewQuery(TDBObjectFactory& factory, const std::string& title);
  // A SQL window with the file loaded, caption title + " " + the file name without its folder.
  TSqlForm* OpenSqlFile(TDBObjectFactory& factory, const std::string& file, const std::string& title);
  // A SQL window that runs the statement, caption title + " " + statement.
  TSqlForm* ViewData(TDBObjectFactory& factory, const std::string& statement, const std::string& title);

  int PageCount() const;
  void ActivatePage(int index);
  void CloseAll();

private:
  TSqlForm* Open(TDBObjectFactory& factory, const std::string& caption);
  TMDIPager& pager_;
};

}  // namespace pelmora
