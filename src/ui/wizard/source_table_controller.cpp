/*
 * Implements the source table area. The view fills its combo box from the source side's dictionary
 * with the tables, and optionally the views, of its schema. It reports a change only when the text
 * differs from notified_. The controller loads and saves TSourceTableOptions through the view.
 * SchemaChanged lets a sibling schema area push a new schema and Show Views flag, and either
 * change refills the list.
 */
#include "ui/wizard/source_table_controller.h"

#include <QAbstractButton>
#include <QComboBox>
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

void TSourceTableUIPackage::Bind(QWidget* owner) {
  lblSourceTable = FindRequired<QLabel>(owner, "lblSourceTable", "TLabel");
  cbbSourceTable = FindRequired<QComboBox>(owner, "cbbSourceTable", "TComboBox");
  btnShowSourceTableData = FindOptional<QAbstractButton>(owner, "btnShowSourceTableData", "TButton");
}

TSourceTableView::TSourceTableView(TSourceTableUIPackage& package)
    : p_(package), dictionary_(DictionaryOf(SourceSide())) {
  QComboBox* box = p_.cbbSourceTable;
  NoInsert(box);
  // A typed name is reported once when confirmed; picking from the list reports at once.
  SetControlEvent(box, &QComboBox::activated, "OnChange", [this, box](QObject* s) {
    // Comparing with the last reported text means a given text is reported once, whether it
    // arrives from a list pick or from the re-emit for typed text.
    if (box->currentText() == notified_) return;
    notified_ = box->currentText();
    DoChange(s);
  });
  if (box->isEditable() && box->lineEdit())
    QObject::connect(box->lineEdit(), &QLineEdit::editingFinished, box, [box] { emit box->activated(box->currentIndex()); });
  RegisterControlEvent(box, "OnChange");
  FillTables();
}

void TSourceTableView::FillTables() {
  QComboBox* box = p_.cbbSourceTable;
  const QString remembered = box->currentText();
  std::vector<std::string> names;
  // With no dictionary, the list is simply emptied.
  if (dictionary_) {
    TBusyCursor busy;
    // An empty schema_ means the dictionary's current schema.
    const std::string schema = schema_.empty() ? dictionary_->GetCurrentSchema() : schema_;
    names = dictionary_->GetTables(schema);
    if (showViews_) {
      const std::vector<std::string> views = dictionary_->GetViews(schema);
      names.insert(names.end(), views.begin(), views.end());
    }
  }
  // Signals are blocked so the clear and refill emit nothing from the box. The remembered text is
  // then reselected by exact, case-sensitive match; if it is gone, the selection and the editable
  // text become empty.
  const QSignalBlocker blocker(box);
  box->clear();
  box->addItems(ToQStringList(names));
  const int index = box->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
  box->setCurrentIndex(index);
  if (index < 0 && box->isEditable()) box->setEditText(QString());
  // The refill itself is never reported, because notified_ now matches what is shown.
  notified_ = box->currentText();
}

std::string TSourceTableView::GetTableName() const { return p_.cbbSourceTable->currentText().toStdString(); }

void TSourceTableView::SetSchema(const std::string& name) {
  // An unchanged schema skips the dictionary read.
  if (name == schema_) return;
  schema_ = name;
  FillTables();
}

void TSourceTableView::SetShowViews(bool flag) {
  if (flag == showViews_) return;
  showViews_ = flag;
  FillTables();
}

void TSourceTableView::SelectTable(const std::string& name) {
  QComboBox* box = p_.cbbSourceTable;
  const int index = box->findText(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
  // This uses the same exact match as FillTables, so a missing name leaves nothing selected.
  box->setCurrentIndex(index);
  if (index < 0 && box->isEditable()) box->setEditText(QString());
  notified_ = box->currentText();
  // A session without a table has nothing to report.
  if (index < 0 && !name.empty()) ShowMessage(box->window(), "Source DB Table: \"" + name + "\" not exists.");
}

bool TSourceTableView::CheckInput() {
  QComboBox* box = p_.cbbSourceTable;
  if (box->currentText().isEmpty()) {
    ShowMessage(box->window(), "choice or input table name");
    box->setFocus();
    return false;
  }
  // A name typed but not yet confirmed counts when the page is left.
  if (box->currentText() != notified_) emit box->activated(box->currentIndex());
  return true;
}

void TSourceTableController::SetOptions(TDataConvertModel* model) {
  TDataConvertController::SetOptions(model);
  TableOptions = &CheckedCast<TSourceTableOptions>(model, "TDataConvertModel", "TSourceTableOptions");
}

void TSourceTableController::CreateView() {
  View = std::make_unique<TSourceTableView>(
      CheckedCast<TSourceTableUIPackage>(UIPackage, "TPartUIPackage", "TSourceTableUIPackage"));
}

void TSourceTableController::LoadOptions() {
  // Does nothing until both SetOptions and CreateView have run.
  if (!View || !TableOptions) return;
  TDataConvertView::TEventsSuppressed suppressed(*View);
  // Order matters: the schema and Show Views refill the list before the saved table is looked up
  // in it.
  TableView().SetSchema(TableOptions->SourceSchema);
  TableView().SetShowViews(TableOptions->ShowViews);
  TableView().SelectTable(TableOptions->SourceTable);
}

void TSourceTableController::SaveOptions() {
  if (!View || !TableOptions) return;
  // The schema is not saved here; it arrives through SchemaChanged.
  TableOptions->SourceTable = TableView().GetTableName();
  TableOptions->ShowViews = TableView().GetShowViews();
}

void TSourceTableController::SchemaChanged(TSourceSchemaOptions& schemaOptions) {
  // The options take the new schema even when no view exists yet.
  if (TableOptions) TableOptions->SourceSchema = schemaOptions.SourceSchema;
  if (!View) return;
  // Each call refills only when its value changed, so a change to both the schema and the flag
  // reads the dictionary twice.
  TableView().SetSchema(schemaOptions.SourceSchema);
  TableView().SetShowViews(schemaOptions.ShowViews);
}

void TSourceTableController::SelectTable(const std::string& name) {
  if (View) TableView().SelectTable(name);
}

}  // namespace pelmora
