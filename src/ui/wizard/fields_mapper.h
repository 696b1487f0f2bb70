#pragma once
// The Map Fields dialog of the table map, run for one table pair at a time.
#include <memory>
#include <string>

#include "ui/wizard/data_convert_controller.h"
#include "ui/wizard/map_fields_dlg.h"

namespace pelmora {

class TTableFieldMapController;
class TFieldMapUIPackage;
class TMapFieldsDlg;

// Map Fields for one table pair: the dialog with a column map bound to it.
class TFieldsMapper {
public:
  TFieldsMapper();
  ~TFieldsMapper();
  // Keeps the column-map controller (not owned) and binds it to the dialog.
  void SetController(TTableFieldMapController* controller);
  void SetOptions(TSourceOptions* source, TSessionDestOptions* dest);
  // Shows the dialog modally for the source table; true when closed with OK.
  bool Execute(const std::string& sourceName, const std::string& storedMap);
  void AutoMapItem();
  std::string GetMapString() const;
  TMapFieldsDlg& Dialog() { return *dialog_; }

private:
  std::unique_ptr<TMapFieldsDlg> dialog_;
  std::unique_ptr<TFieldMapUIPackage> package_;
  TTableFieldMapController* controller_ = nullptr;
  TSourceOptions* source_ = nullptr;
  TSessionDestOptions* dest_ = nullptr;
  std::string sourceName_;
};

}  // namespace pelmora
