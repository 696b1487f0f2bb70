/*
 * Implements the target schema part. The view fills the schema box from the target dictionary,
 * selects the dictionary's current schema and keeps the optional grid listing the tables of the
 * schema shown. The controller casts its model to schema options and copies DestSchema to and from
 * the box, loading under the view's event suppression.
 */
#include "ui/wizard/dest_schema_controller.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "db/db_dictionary.h"
#include "db/object_factory.h"
#include "platform/strings.h"
#include "session/dest_options.h"
#include "session/source_options.h"
#include "ui/common/busy_cursor.h"
#include "ui/wizard/grid_cells.h"
#include "ui/wizard/logged_on_sides.h"

namespace pelmora {

void TDestSchemaUIPackage::Bind(QWidget* owner) {
  lblDestSchema = FindRequired<QLabel>(owner, "lblDestSchema", "TLabel");
  cbbDestSchema = FindRequired<QComboBox>(owner, "cbbDestSchema", "TComboBox");
  grdTableList = FindOptional<QTableWidget>(owner, "grdTableList", "TNextGrid");
}

TDestSchemaView::TDestSchemaView(TDestSchemaUIPackage& package)
    : p_(package), dictionary_(DictionaryOf(TargetSide())) {
  QComboBox* box = p_.cbbDestSchema;
  NoInsert(box);
  // The notified property holds the last text reported, so picking the same schema again returns
  // before the grid is refilled or a change is raised.
  SetControlEvent(box, &QComboBox::activated, "OnChange", [this, box](QObject* s) {
    if (box->currentText() == box->property("notified").toString()) return;
    box->setProperty("notified", box->currentText());
    {
      TBusyCursor busy;
      FillTableGrid();
    }
    DoChange(s);
  });
  // An editable box re-emits activated when typing ends, so typed names go through the same
  // handler.
  if (box->isEditable() && box->lineEdit())
    QObject::connect(box->lineEdit(), &QLineEdit::editingFinished, box, [box] { emit box->activated(box->currentIndex()); });
  RegisterControlEvent(box, "OnChange");
  if (!dictionary_) return;
  TBusyCursor busy;
  const std::vector<std::string> schemas = dictionary_->GetSchemas();
  // With no schemas the label and box are hidden, but SelectSchema still runs, so the grid is
  // still cleared.
  if (schemas.empty()) {
    p_.lblDestSchema->setVisible(false);
    box->setVisible(false);
  }
  box->addItems(ToQStringList(schemas));
  SelectSchema(dictionary_->GetCurrentSchema());
}

std::string TDestSchemaView::GetSchema() const { return p_.cbbDestSchema->currentText().toStdString(); }

void TDestSchemaView::SelectSchema(const std::string& name) {
  QComboBox* box = p_.cbbDestSchema;
  int index = FindExact(box, name);
  // If FindExact finds nothing, a non-empty name falls back to the first schema: saved "old" with
  // items [a, b] selects "a". An empty name, or an empty box, leaves the index as it is, and an
  // editable box takes the name as typed text.
  if (index < 0 && !name.empty() && box->count() > 0) index = 0;
  if (index >= 0) box->setCurrentIndex(index);
  else if (box->isEditable()) box->setEditText(QString::fromStdString(name));
  // Marks this text as already reported, so activating it right away is not counted as a change.
  box->setProperty("notified", box->currentText());
  FillTableGrid();
}

void TDestSchemaView::FillTableGrid() {
  QTableWidget* grid = p_.grdTableList;
  if (!grid) return;
  std::vector<std::string> tables;
  if (dictionary_) tables = dictionary_->GetTables(GetSchema());
  // Rows are dropped first so no cells from the previous schema survive the resize.
  grid->setRowCount(0);
  SetGridRowCount(grid, static_cast<int>(tables.size()));
  for (int r = 0; r < static_cast<int>(tables.size()); ++r) SetCellText(grid, r, 0, tables[r]);
}

void TDestSchemaController::SetOptions(TDataConvertModel* model) {
  TDataConvertController::SetOptions(model);
  SchemaOptions = &CheckedCast<TDestSchemaOptions>(model, "TDataConvertModel", "TDestSchemaOptions");
}

void TDestSchemaController::CreateView() {
  View = std::make_unique<TDestSchemaView>(
      CheckedCast<TDestSchemaUIPackage>(UIPackage, "TPartUIPackage", "TDestSchemaUIPackage"));
}

void TDestSchemaController::LoadOptions() {
  if (!View || !SchemaOptions) return;
  // Restoring the saved schema runs with view events suppressed.
  TDataConvertView::TEventsSuppressed suppressed(*View);
  SchemaView().SelectSchema(SchemaOptions->DestSchema);
}

void TDestSchemaController::SaveOptions() {
  if (View && SchemaOptions) SchemaOptions->DestSchema = SchemaView().GetSchema();
}

}  // namespace pelmora
