/*
 * Drives the Fields column of the table map. A click on a row's Fields cell, unless its target is
 * the to-be-created entry, reaches ConfigFields, which points the source set at that row and the
 * destination set at the row's target, then opens the field mapper; an accepted dialog stores the
 * map string in FieldsMaps under the source name. Rows with an existing target are auto-mapped
 * whenever items change, and on load when no map is stored for them. CheckOptions then requires a
 * stored map for each included existing-target row, with both column names filled in every
 * included field entry.
 */
#include "ui/wizard/item_map_fileds_config_column_controller.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTableWidget>

#include "db/object_factory.h"
#include "platform/strings.h"
#include "schema/table_creator.h"
#include "session/column_map_options.h"
#include "session/convert_type_options.h"
#include "session/dest_options.h"
#include "session/fields_map_string.h"
#include "session/item_map_options.h"
#include "session/source_options.h"
#include "session/source_set_options.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/guarded.h"
#include "ui/common/message_box.h"
#include "ui/wizard/field_map.h"
#include "ui/wizard/fields_mapper.h"
#include "ui/wizard/grid_cells.h"
#include "ui/wizard/item_map_ui_package.h"

namespace pelmora {

TItemMapFiledsConfigColumnView::TItemMapFiledsConfigColumnView(TItemMapUIPackage& package) : p_(package) {
  QTableWidget* grid = p_.grdTables;
  // The handler fires for every cell, so only the Fields column goes on. A row still on the
  // to-be-created entry is refused because it has no target table whose columns could be mapped.
  QObject::connect(grid, &QTableWidget::cellClicked, grid, [this](int row, int column) {
    if (column != imcFields) return;
    QComboBox* target = CellCombo(p_.grdTables, row, imcTarget);
    if (target->currentText().toStdString() == kToBeCreated) {
      ShowMessage(p_.grdTables->window(), "You need choice a destination item before config fields.");
      return;
    }
    // OnConfigFields stays empty until the controller's CreateView assigns it, so a click before
    // then does nothing.
    if (OnConfigFields) Guarded([&] { OnConfigFields(row); });
  });
}

TTableItemMapFiledsConfigColumnController::TTableItemMapFiledsConfigColumnController()
    : fieldMap_(std::make_unique<TTableFieldMapController>()), mapper_(std::make_unique<TFieldsMapper>()) {
  // mapper_ keeps a raw pointer to fieldMap_; because fieldMap_ is declared first, it is destroyed
  // after mapper_.
  mapper_->SetController(fieldMap_.get());
}

TTableItemMapFiledsConfigColumnController::~TTableItemMapFiledsConfigColumnController() = default;

void TTableItemMapFiledsConfigColumnController::SetOptions(TDataConvertModel* model) {
  TItemMapFiledsConfigColumnController::SetOptions(model);
  map_ = &CheckedCast<TNToNItemMapOptions>(model, "TDataConvertModel", "TNToNItemMapOptions");
  destColumns_ = dynamic_cast<TTableItemMapDestColumnOptions*>(map_->DestColumnOptions());
}

QTableWidget* TTableItemMapFiledsConfigColumnController::Grid() const {
  return CheckedCast<TItemMapUIPackage>(UIPackage, "TPartUIPackage", "TItemMapUIPackage").grdTables;
}

std::string TTableItemMapFiledsConfigColumnController::SourceName(int row) const { return CellText(Grid(), row, imcSource); }

std::string TTableItemMapFiledsConfigColumnController::TargetName(int row) const {
  QComboBox* combo = CellCombo(Grid(), row, imcTarget);
  // Index -1 means no combo item is chosen, and the empty string this returns counts as no
  // existing target.
  return combo->currentIndex() >= 0 ? combo->currentText().toStdString() : std::string();
}

bool TTableItemMapFiledsConfigColumnController::HasExistingTarget(int row) const { return IsExistingTarget(TargetName(row)); }

TSourceOptions* TTableItemMapFiledsConfigColumnController::CurrentSource() const {
  return map_ && map_->GetSourceSet() ? map_->GetSourceSet()->GetSourceOptions() : nullptr;
}

TSessionDestOptions* TTableItemMapFiledsConfigColumnController::CurrentDest() const {
  return map_ && map_->GetDestSet() ? map_->GetDestSet()->GetDestOptions() : nullptr;
}

void TTableItemMapFiledsConfigColumnController::SelectPair(int row) {
  TBusyCursor busy;  // columns and sample rows of both tables are read
  // The grid row index is passed as the source item index, so rows must stay in source-set order.
  map_->GetSourceSet()->SelectItem(row);
  // The row's target name is passed as both arguments. Destination sets of any other type are left
  // as they are.
  if (auto* set = dynamic_cast<TDestSetOptions*>(map_->GetDestSet())) set->ConfigItem(TargetName(row), TargetName(row));
  // Set after both selections so that the mapper gets this row's pair.
  mapper_->SetOptions(CurrentSource(), CurrentDest());
}

void TTableItemMapFiledsConfigColumnController::StoreRow(int row) {
  // Rows whose target is empty or to-be-created never get a map stored by this method.
  if (destColumns_ && HasExistingTarget(row)) destColumns_->FieldsMaps.SetValue(SourceName(row), mapper_->GetMapString());
}

void TTableItemMapFiledsConfigColumnController::AutoConfigRow(int row) {
  if (!HasExistingTarget(row)) return;
  SelectPair(row);
  mapper_->AutoMapItem();
  StoreRow(row);
}

void TTableItemMapFiledsConfigColumnController::ConfigFields(int row) {
  // Out-of-range rows and rows without a real target are turned away before any set is touched.
  if (!map_ || row < 0 || row >= Grid()->rowCount() || !HasExistingTarget(row)) return;
  SelectPair(row);
  const std::string source = SourceName(row);
  // An empty stored string makes Execute build the automatic map instead of restoring one.
  const std::string stored = destColumns_ ? destColumns_->FieldsMaps.Value(source) : std::string();
  // A cancelled dialog leaves the previously stored map untouched.
  if (mapper_->Execute(source, stored)) StoreRow(row);
}

void TTableItemMapFiledsConfigColumnController::CreateView() {
  auto& package = CheckedCast<TItemMapUIPackage>(UIPackage, "TPartUIPackage", "TItemMapUIPackage");
  auto view = std::make_unique<TItemMapFiledsConfigColumnView>(package);
  view->OnConfigFields = [this](int row) { ConfigFields(row); };
  View = std::move(view);
  // Rows with an existing target get an automatic map as soon as the view exists, before the user
  // opens any of them.
  ItemsChanged();
}

void TTableItemMapFiledsConfigColumnController::ItemsChanged() {
  if (!View || !map_ || !map_->GetSourceSet()) return;
  for (int r = 0; r < Grid()->rowCount(); ++r) AutoConfigRow(r);
}

void TTableItemMapFiledsConfigColumnController::LoadOptions() {
  if (!View || !map_ || !destColumns_) return;
  for (int r = 0; r < Grid()->rowCount(); ++r)
    if (HasExistingTarget(r) && destColumns_->FieldsMaps.IndexOfName(SourceName(r)) < 0) AutoConfigRow(r);
}

bool TTableItemMapFiledsConfigColumnController::CheckOptions() {
  if (!View || !destColumns_) return true;
  QTableWidget* grid = Grid();
  for (int r = 0; r < grid->rowCount(); ++r) {
    if (!CellChecked(grid, r, imcInclude) || TargetName(r) == kToBeCreated) continue;
    const std::string source = SourceName(r);
    const std::string n = std::to_string(r + 1);
    if (destColumns_->FieldsMaps.IndexOfName(source) < 0) {
      ShowMessage(grid->window(), "please config table #" + n + " " + source + " fields");
      FocusRow(grid, r);
      return false;
    }
    // A map string is a list of entries joined by '|', and each entry is a list of fields joined
    // by ';': include flag, source column, target column. For example, an included entry with only
    // two fields has an empty target column and stops the check at that field.
    const std::vector<std::string> entries = SplitString(destColumns_->FieldsMaps.Value(source), "|");
    for (size_t k = 0; k < entries.size(); ++k) {
      const std::vector<std::string> values = SplitString(entries[k], ";");
      bool include = false;
      // Entries whose flag is missing, unreadable or false are skipped rather than reported.
      if (values.empty() || !TryReadComposedBool(values[0], include) || !include) continue;
      const std::string sourceColumn = values.size() > 1 ? values[1] : std::string();
      const std::string targetColumn = values.size() > 2 ? values[2] : std::string();
      if (sourceColumn.empty() || targetColumn.empty()) {
        // Field numbers are shown 1-based, like table numbers.
        ShowMessage(grid->window(), "please config table #" + n + " " + source + " field #" + std::to_string(k + 1) + " " +
                                        sourceColumn);
        FocusRow(grid, r);
        return false;
      }
    }
  }
  return true;
}

}  // namespace pelmora
