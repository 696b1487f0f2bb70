/*
 * Edits the import type of the tables-to-tables kind as the checked radio button of the
 * "rgConvertType" group. The package finds the group, the view reads and sets the checked button
 * by its text, and the controller copies that text to and from LoadType of its
 * TDestBatchDBOptions.
 */
#include "ui/wizard/dest_batch_db_controller.h"

#include <QGroupBox>
#include <QRadioButton>

#include "db/object_factory.h"
#include "platform/strings.h"
#include "session/dest_options.h"

namespace pelmora {

namespace {

// findChildren searches all descendants, so radio buttons nested below the group are included.
QList<QRadioButton*> Radios(QGroupBox* group) { return group->findChildren<QRadioButton*>(); }

}  // namespace

void TDestBatchDBUIPackage::Bind(QWidget* owner) {
  rgConvertType = FindRequired<QGroupBox>(owner, "rgConvertType", "TRadioGroup");
}

TDestBatchDBView::TDestBatchDBView(TDestBatchDBUIPackage& package) : p_(package) {}

std::string TDestBatchDBView::GetImportType() const {
  for (QRadioButton* radio : Radios(p_.rgConvertType))
    if (radio->isChecked()) return radio->text().toStdString();
  return {};
}

void TDestBatchDBView::SelectImportType(const std::string& text) {
  const QList<QRadioButton*> radios = Radios(p_.rgConvertType);
  // Auto-exclusive buttons refuse to be unchecked, so exclusivity is off while the states are set;
  // when no text matches, every button ends up unchecked.
  for (QRadioButton* radio : radios) radio->setAutoExclusive(false);
  for (QRadioButton* radio : radios) radio->setChecked(radio->text().toStdString() == text);
  for (QRadioButton* radio : radios) radio->setAutoExclusive(true);
}

void TDestBatchDBController::SetOptions(TDataConvertModel* model) {
  TDataConvertController::SetOptions(model);
  BatchOptions = &CheckedCast<TDestBatchDBOptions>(model, "TDataConvertModel", "TDestBatchDBOptions");
}

void TDestBatchDBController::CreateView() {
  View = std::make_unique<TDestBatchDBView>(
      CheckedCast<TDestBatchDBUIPackage>(UIPackage, "TPartUIPackage", "TDestBatchDBUIPackage"));
}

void TDestBatchDBController::LoadOptions() {
  // Runs without event suppression; this view connects no control events.
  if (View && BatchOptions) static_cast<TDestBatchDBView&>(*View).SelectImportType(BatchOptions->LoadType);
}

void TDestBatchDBController::SaveOptions() {
  if (!View || !BatchOptions) return;
  // A stored type none of the items shows is kept rather than lost.
  const std::string type = static_cast<TDestBatchDBView&>(*View).GetImportType();
  if (!type.empty()) BatchOptions->LoadType = type;
}

}  // namespace pelmora
