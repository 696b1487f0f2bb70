/*
 * Builds the source schema chooser. The constructor fills the combo from the source dictionary and
 * preselects its current schema. When there are no schemas, it hides the label and combo and moves
 * the show-views checkbox into the combo's grid cell. A typed or picked schema and the checkbox
 * are reported as changes, and notified_ filters out repeats of the same schema text. The
 * controller loads both values into the view and saves them back to TSourceSchemaOptions.
 */
#include "ui/wizard/source_schema_controller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "db/db_dictionary.h"
#include "platform/strings.h"
#include "session/source_options.h"
#include "ui/common/busy_cursor.h"
#include "ui/common/message_box.h"
#include "ui/wizard/grid_cells.h"
#include "ui/wizard/logged_on_sides.h"

namespace pelmora {

namespace {

// Puts a control into the grid-layout cell of another (hidden) one.
void MoveIntoPlaceOf(QWidget* moved, QWidget* place) {
  auto* grid = place->parentWidget() ? qobject_cast<QGridLayout*>(place->parentWidget()->layout()) : nullptr;
  const int at = grid ? grid->indexOf(place) : -1;
  // Leaves the layout alone if the place has no parent, its parent's layout is not a QGridLayout,
  // or either widget is missing from that grid.
  if (at < 0 || grid->indexOf(moved) < 0) return;
  int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
  grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
  // Re-adds the moved widget at the place's row, column and spans; the hidden place stays in the
  // same cell.
  grid->removeWidget(moved);
  grid->addWidget(moved, row, column, rowSpan, columnSpan);
}

}  // namespace

void TSourceSchemaUIPackage::Bind(QWidget* owner) {
  lblSourceSchema = FindRequired<QLabel>(owner, "lblSourceSchema", "TLabel");
  cbbSourceSchema = FindRequired<QComboBox>(owner, "cbbSourceSchema", "TComboBox");
  chkShowViews = FindRequired<QCheckBox>(owner, "chkShowViews", "TCheckBox");
}

TSourceSchemaView::TSourceSchemaView(TSourceSchemaUIPackage& package)
    : p_(package), dictionary_(DictionaryOf(SourceSide())) {
  QComboBox* box = p_.cbbSourceSchema;
  NoInsert(box);
  // A typed name is reported once when confirmed; picking from the list reports at once.
  SetControlEvent(box, &QComboBox::activated, "OnChange", [this, box](QObject* s) {
    // Picking the schema that is already reported, or confirming an unchanged typed name, does not
    // fire a second change.
    if (box->currentText() == notified_) return;
    notified_ = box->currentText();
    DoChange(s);
  });
  if (box->isEditable() && box->lineEdit())
    QObject::connect(box->lineEdit(), &QLineEdit::editingFinished, box, [box] { emit box->activated(box->currentIndex()); });
  SetControlEvent(p_.chkShowViews, &QCheckBox::clicked, "OnClick", [this](QObject* s) { DoChange(s); });
  if (!dictionary_) return;
  TBusyCursor busy;
  const std::vector<std::string> schemas = dictionary_->GetSchemas();
  // Without schemas, the checkbox takes the combo's cell so the row keeps no gap.
  if (schemas.empty()) {
    p_.lblSourceSchema->setVisible(false);
    p_.cbbSourceSchema->setVisible(false);
    MoveIntoPlaceOf(p_.chkShowViews, p_.cbbSourceSchema);
    return;
  }
  p_.cbbSourceSchema->addItems(ToQStringList(schemas));
  // If the current schema is not in the list, findText gives -1 and the combo ends with no
  // selected item.
  p_.cbbSourceSchema->setCurrentIndex(p_.cbbSourceSchema->findText(QString::fromStdString(dictionary_->GetCurrentSchema())));
  // Seeds the filter, so the initial selection is not reported as a change.
  notified_ = p_.cbbSourceSchema->currentText();
}

std::string TSourceSchemaView::GetSchema() const { return p_.cbbSourceSchema->currentText().toStdString(); }

void TSourceSchemaView::SelectSchema(const std::string& name) {
  if (name.empty()) return;
  const int index = p_.cbbSourceSchema->findText(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index >= 0) {
    p_.cbbSourceSchema->setCurrentIndex(index);
    // A programmatic selection updates the filter too, so confirming the same text later reports
    // nothing.
    notified_ = p_.cbbSourceSchema->currentText();
    return;
  }
  // A database without schemas has nothing to find: its schema name is empty anyway.
  if (p_.cbbSourceSchema->count() > 0)
    ShowMessage(p_.cbbSourceSchema->window(), "Source DB Schema: \"" + name + "\" not exists.");
}

bool TSourceSchemaView::GetShowViews() const { return p_.chkShowViews->isChecked(); }

void TSourceSchemaView::SetShowViews(bool flag) { p_.chkShowViews->setChecked(flag); }

// An empty schema passes when the combo has no entries, as with no dictionary or a database
// without schemas.
bool TSourceSchemaView::CheckInput() {
  if (p_.cbbSourceSchema->count() > 0 && p_.cbbSourceSchema->currentText().isEmpty()) {
    ShowMessage(p_.cbbSourceSchema->window(), "choice or input schema name");
    p_.cbbSourceSchema->setFocus();
    return false;
  }
  return true;
}

void TSourceSchemaController::SetOptions(TDataConvertModel* model) {
  TDataConvertController::SetOptions(model);
  SchemaOptions = &CheckedCast<TSourceSchemaOptions>(model, "TDataConvertModel", "TSourceSchemaOptions");
}

void TSourceSchemaController::CreateView() {
  View = std::make_unique<TSourceSchemaView>(
      CheckedCast<TSourceSchemaUIPackage>(UIPackage, "TPartUIPackage", "TSourceSchemaUIPackage"));
}

void TSourceSchemaController::LoadOptions() {
  if (!View || !SchemaOptions) return;
  // The guard lasts until both values are set. SelectSchema may still show a message for an
  // unknown name.
  TDataConvertView::TEventsSuppressed suppressed(*View);
  SchemaView().SelectSchema(SchemaOptions->SourceSchema);
  SchemaView().SetShowViews(SchemaOptions->ShowViews);
}

void TSourceSchemaController::SaveOptions() {
  if (!View || !SchemaOptions) return;
  // Stores the combo's current text, so a typed name not in the list is saved as typed.
  SchemaOptions->SourceSchema = SchemaView().GetSchema();
  SchemaOptions->ShowViews = SchemaView().GetShowViews();
}

}  // namespace pelmora
