/*
 * Runs the Map Fields dialog for one table pair by handing a column-map controller the session's
 * source and destination options and then showing the dialog modally. SetOptions has to come
 * before Execute or AutoMapItem, because both pass the stored pointers on to the controller.
 */
#include "ui/wizard/fields_mapper.h"

#include "db/object_factory.h"
#include "platform/strings.h"
#include "schema/table_creator.h"
#include "session/column_map_options.h"
#include "session/convert_type_options.h"
#include "session/dest_options.h"
#include "session/fields_map_string.h"
#include "session/item_map_options.h"
#include "session/source_options.h"
#include "ui/wizard/field_map.h"
#include "ui/wizard/map_fields_dlg.h"

namespace pelmora {

TFieldsMapper::TFieldsMapper()
    : dialog_(std::make_unique<TMapFieldsDlg>()), package_(std::make_unique<TFieldMapUIPackage>()) {
  // The package is bound to the dialog here, before any controller exists, so SetController only
  // has to attach the already bound package.
  package_->Bind(dialog_.get());
}

TFieldsMapper::~TFieldsMapper() = default;

void TFieldsMapper::SetController(TTableFieldMapController* controller) {
  controller_ = controller;
  controller_->BindUIPackage(package_.get());
}

void TFieldsMapper::SetOptions(TSourceOptions* source, TSessionDestOptions* dest) {
  source_ = source;
  dest_ = dest;
}

void TFieldsMapper::AutoMapItem() {
  controller_->SetSourceOptions(source_);
  controller_->SetDestOptions(dest_);
  controller_->DestChanged();
}

bool TFieldsMapper::Execute(const std::string& sourceName, const std::string& storedMap) {
  sourceName_ = sourceName;
  // A stored map string restores the earlier mapping. An empty one falls back to automatic mapping
  // through the controller's DestChanged.
  if (!storedMap.empty()) {
    controller_->SetSourceOptions(source_);
    controller_->SetDestOptions(dest_);
    controller_->SetFieldMapString(storedMap);
  } else {
    AutoMapItem();
  }
  dialog_->setWindowTitle(QString::fromStdString("Map Fields - " + sourceName));
  dialog_->setWindowModality(Qt::ApplicationModal);
  return dialog_->exec() == QDialog::Accepted;
}

// The string is read from the controller's grid whether the dialog was accepted or cancelled.
std::string TFieldsMapper::GetMapString() const { return controller_->GetFieldMapString(); }

}  // namespace pelmora
