/*
 * Implements the column-mapping page and the sample preview grid. The view addresses grid cells by
 * fixed columns: include, source, target, date format and null-if. The table variant keeps a combo
 * box in each target cell and reports picks through OnTargetChanged. The controller fills source
 * rows from the source options and target choices from the table destination, auto-maps them,
 * detects date formats per target, validates, and copies the result into the source and dest
 * options and back. The preview controller shows sample rows under bold target headers and
 * collapses unselected columns.
 */
#include "ui/wizard/field_map.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>

#include "db/table_struct.h"
#include "parse/date_format_parser.h"
#include "platform/strings.h"
#include "session/dest_options.h"
#include "session/fields_map_string.h"
#include "session/source_options.h"
#include "ui/common/guarded.h"
#include "ui/common/message_box.h"
#include "ui/wizard/grid_cells.h"

namespace pelmora {

namespace {

// Column indexes of grdFields; the grid's column order must match them.
constexpr int kInclude = 0, kSource = 1, kTarget = 2, kFormat = 3, kNullIf = 4;

// Targets match only on exact, case-sensitive text.
bool SameTarget(const std::string& a, const std::string& b) { return a == b; }

int FontSize(QWidget* widget) {
  const QFont font = widget->font();
  // Uses the point size, or the pixel size when pointSize reports none, and never less than 1.
  return std::max(1, font.pointSize() > 0 ? font.pointSize() : font.pixelSize());
}

// Counts UTF-16 units, not bytes, so non-ASCII names are measured by characters.
int TextLength(const std::string& text) { return static_cast<int>(QString::fromStdString(text).size()); }

}  // namespace

void TFieldMapUIPackage::Bind(QWidget* owner) {
  cbMapColumns = FindOptional<QCheckBox>(owner, "cbMapColumns", "TCheckBox");
  grdFields = FindRequired<QTableWidget>(owner, "grdFields", "TNextGrid");
  btnSelectAll = FindRequired<QAbstractButton>(owner, "btnSelectAll", "TButton");
  btnSelectNone = FindRequired<QAbstractButton>(owner, "btnSelectNone", "TButton");
}

// ---------------------------------------------------------------------------------------------

TFieldMapView::TFieldMapView(TFieldMapUIPackage& package) : p_(package) {
  QTableWidget* grid = p_.grdFields;
  // Sorting stays off because rows are addressed by index, in source column order.
  grid->setSortingEnabled(false);
  SetControlEvent(p_.btnSelectAll, &QAbstractButton::clicked, "OnClick", [this](QObject* s) {
    CheckAllRows(p_.grdFields, kInclude, true);
    DoChange(s);
  });
  SetControlEvent(p_.btnSelectNone, &QAbstractButton::clicked, "OnClick", [this](QObject* s) {
    CheckAllRows(p_.grdFields, kInclude, false);
    DoChange(s);
  });
  if (p_.cbMapColumns) {
    // The checkbox shows the grid and its buttons, and the page starts with them hidden.
    QObject::connect(p_.cbMapColumns, &QCheckBox::clicked, p_.cbMapColumns, [this](bool on) { ShowMap(on); });
    ShowMap(false);
  }
  // The hidden null-if width is split between source and target: 80 pixels adds 40 to each.
  if (!WizardObjectFactory().ShowsNullIfColumn()) {
    const int half = grid->columnWidth(kNullIf) / 2;
    grid->setColumnHidden(kNullIf, true);
    grid->setColumnWidth(kSource, grid->columnWidth(kSource) + half);
    grid->setColumnWidth(kTarget, grid->columnWidth(kTarget) + half);
  }
  // With formats visible, source and target each lose 5 pixels and the format column gains 8.
  if (!grid->isColumnHidden(kFormat)) {
    grid->setColumnWidth(kSource, grid->columnWidth(kSource) - 5);
    grid->setColumnWidth(kTarget, grid->columnWidth(kTarget) - 5);
    grid->setColumnWidth(kFormat, grid->columnWidth(kFormat) + 8);
  }
}

void TFieldMapView::ShowMap(bool show) {
  p_.grdFields->setVisible(show);
  p_.btnSelectAll->setVisible(show);
  p_.btnSelectNone->setVisible(show);
}

int TFieldMapView::RowCount() const { return p_.grdFields->rowCount(); }

void TFieldMapView::SetRowCount(int n) {
  // Rows are dropped before the new count is set, so every row starts with fresh cells.
  p_.grdFields->setRowCount(0);
  SetGridRowCount(p_.grdFields, n);
}

int TFieldMapView::SelectedRow() const { return p_.grdFields->currentRow(); }
bool TFieldMapView::GetInclude(int row) const { return CellChecked(p_.grdFields, row, kInclude); }
void TFieldMapView::SetInclude(int row, bool value) { SetCellChecked(p_.grdFields, row, kInclude, value); }
std::string TFieldMapView::GetSourceField(int row) const { return CellText(p_.grdFields, row, kSource); }
void TFieldMapView::SetSourceField(int row, const std::string& name) { SetCellText(p_.grdFields, row, kSource, name); }
std::string TFieldMapView::GetFormat(int row) const { return CellText(p_.grdFields, row, kFormat); }
void TFieldMapView::SetFormat(int row, const std::string& text) { SetCellText(p_.grdFields, row, kFormat, text); }
std::string TFieldMapView::GetNullIf(int row) const { return CellText(p_.grdFields, row, kNullIf); }
void TFieldMapView::SetNullIf(int row, const std::string& text) { SetCellText(p_.grdFields, row, kNullIf, text); }

void TFieldMapView::ClearRow(int row) {
  SetTargetField(row, "");
  SetFormat(row, "");
  SetNullIf(row, "");
}

void TFieldMapView::MapRow(int row, const std::string& name) {
  SetTargetField(row, name);
  SetNullIf(row, "NULL");
}

void TFieldMapView::SetFormats(const std::vector<std::string>& list) {
  QTableWidget* grid = p_.grdFields;
  if (list.empty()) {
    // Hides only once: the flag, or an already hidden column, keeps a second empty list from
    // widening source and target again.
    if (formatsHidden_ || grid->isColumnHidden(kFormat)) return;
    // Rounded up: a 75-pixel format column gives 38 to each of source and target.
    const int half = (grid->columnWidth(kFormat) + 1) / 2;
    grid->setColumnHidden(kFormat, true);
    grid->setColumnWidth(kSource, grid->columnWidth(kSource) + half);
    grid->setColumnWidth(kTarget, grid->columnWidth(kTarget) + half);
    formatsHidden_ = true;
  } else {
    if (formatsHidden_) {
      // A later target with date formats shows the column again at the width it gave away.
      const int half = (grid->columnWidth(kFormat) + 1) / 2;
      grid->setColumnHidden(kFormat, false);
      grid->setColumnWidth(kSource, grid->columnWidth(kSource) - half);
      grid->setColumnWidth(kTarget, grid->columnWidth(kTarget) - half);
      formatsHidden_ = false;
    }
    // The list becomes the format column's choices.
    SetColumnItems(grid, kFormat, ToQStringList(list));
  }
  AfterFormatsSet();
}

// Without the checkbox, mapping is always on.
bool TFieldMapView::GetMapColumns() const { return !p_.cbMapColumns || p_.cbMapColumns->isChecked(); }

void TFieldMapView::SetMapColumns(bool value) {
  if (!p_.cbMapColumns) return;
  p_.cbMapColumns->setChecked(value);
  ShowMap(value);
}

bool TFieldMapView::CheckInput() {
  // With mapping switched off every check passes.
  if (p_.cbMapColumns && !p_.cbMapColumns->isChecked()) return true;
  QTableWidget* grid = p_.grdFields;
  QWidget* window = grid->window();
  std::vector<int> included;
  for (int r = 0; r < RowCount(); ++r)
    if (GetInclude(r)) included.push_back(r);
  // Checks run in order: at least one included row, then a target on every included row, then no
  // shared targets. Messages number rows from 1.
  if (included.empty()) {
    ShowMessage(window, "please select table fields.");
    grid->setFocus();
    return false;
  }
  for (int r : included)
    if (GetTargetField(r).empty()) {
      ShowMessage(window, "please config field #" + std::to_string(r + 1));
      FocusRow(grid, r);
      return false;
    }
  // The first pair found reports the inner row j: rows 0 and 2 both targeting id report field #3
  // as the same as field #1.
  for (int i : included)
    for (int j : included)
      if (j != i && SameTarget(GetTargetField(i), GetTargetField(j))) {
        ShowMessage(window, "field #" + std::to_string(j + 1) + " should not same as field #" + std::to_string(i + 1) +
                                " please change it.");
        FocusRow(grid, j);
        return false;
      }
  return true;
}

TTableFieldMapView::TTableFieldMapView(TFieldMapUIPackage& package) : TFieldMapView(package) {}

std::string TTableFieldMapView::GetTargetField(int row) const {
  QComboBox* combo = CellCombo(p_.grdFields, row, kTarget);
  // Only a selected list item counts; typed or unmatched text reads as no target.
  return combo->currentIndex() >= 0 ? combo->currentText().toStdString() : std::string();
}

void TTableFieldMapView::SetTargetField(int row, const std::string& name) {
  QComboBox* combo = CellCombo(p_.grdFields, row, kTarget);
  // Fixed-string matching ignores case; an empty or unknown name clears the selection.
  combo->setCurrentIndex(name.empty() ? -1 : combo->findText(QString::fromStdString(name), Qt::MatchFixedString));
}

void TTableFieldMapView::SetRowCount(int n) {
  TFieldMapView::SetRowCount(n);
  for (int r = 0; r < n; ++r) {
    QComboBox* combo = CellCombo(p_.grdFields, r, kTarget);
    // Each combo reports its own row and makes that cell current first, with the callback run
    // through Guarded.
    QObject::connect(combo, &QComboBox::activated, combo, [this, r](int) {
      p_.grdFields->setCurrentCell(r, kTarget);
      if (OnTargetChanged) Guarded([&] { OnTargetChanged(kTarget, r); });
    });
  }
}

void TTableFieldMapView::SetTargetList(const std::vector<std::string>& list) {
  SetColumnItems(p_.grdFields, kTarget, ToQStringList(list));
}

// ---------------------------------------------------------------------------------------------

void TTableFieldMapController::CreateView() {
  auto& package = CheckedCast<TFieldMapUIPackage>(UIPackage, "TPartUIPackage", "TFieldMapUIPackage");
  View = std::make_unique<TTableFieldMapView>(package);
  // A new target on a row makes TargetChanged detect that row's date format again.
  MapView().OnTargetChanged = [this](int column, int row) { TargetChanged(column, row); };
  // Covers a table destination set before the view existed; SetDestOptions covers the other order.
  GiveFormats();
}

void TTableFieldMapController::SetDestOptions(TSessionDestOptions* destOptions) {
  TFieldMapController::SetDestOptions(destOptions);
  // Null for destinations that are not tables, which turns off formats, target lists and the
  // update-key check.
  tableDest_ = dynamic_cast<TTableDestOptions*>(destOptions);
  GiveFormats();
}

void TTableFieldMapController::GiveFormats() {
  if (View && tableDest_) MapView().SetFormats(TTableDestDateFormats(*tableDest_).FormatList());
}

std::string TTableFieldMapController::DetectDateFormat(const std::string& targetField, int row) {
  // Empty without a table destination, a source or a chosen target.
  if (!tableDest_ || !SourceOptions || targetField.empty()) return {};
  return TTableDestDateFormats(*tableDest_).Detect(targetField, row, SourceOptions->SampleRows);
}

void TTableFieldMapController::TargetChanged(int, int row) {
  if (!View || row < 0) return;
  MapView().SetFormat(row, DetectDateFormat(MapView().GetTargetField(row), row));
}

void TTableFieldMapController::FillSourceFields() {
  if (!View || !SourceOptions) return;
  TTableFieldMapView& view = MapView();
  const std::vector<std::string>& names = SourceOptions->OriginColumnNames;
  view.SetRowCount(static_cast<int>(names.size()));
  for (int r = 0; r < static_cast<int>(names.size()); ++r) {
    view.SetInclude(r, true);
    view.SetSourceField(r, names[r]);
    // Every row starts included, unmapped and with null-if NULL.
    view.SetTargetField(r, "");
    view.SetNullIf(r, "NULL");
  }
}

void TTableFieldMapController::FillDestFields() {
  if (View && tableDest_) MapView().SetTargetList(tableDest_->GetTableFieldNames());
}

void TTableFieldMapController::AutoMap() {
  if (!View || !SourceOptions) return;
  TTableFieldMapView& view = MapView();
  std::vector<std::string> targets;
  for (const QString& item : ColumnItems(view.Grid(), kTarget)) targets.push_back(item.toStdString());
  const int rows = view.RowCount();
  // Runs only with targets, rows, and at least as many source columns as rows.
  if (targets.empty() || rows == 0 || SourceOptions->GetOriginColumnCount() < rows) return;
  std::vector<TFieldMatchRow> match;
  // Each row starts with only its source name; DefaultMatchFields fills target, format and
  // null-if.
  for (int r = 0; r < rows; ++r) match.push_back({view.GetSourceField(r), "", "", ""});
  DefaultMatchFields(match, SourceOptions->GetOriginColumnCount(), targets,
                     [this](const std::string& field, int row) { return DetectDateFormat(field, row); });
  // A target taken by position that another column found by name would get two columns: the
  // positional pairing gives way (rows found by name carry the NULL marker).
  std::vector<std::string> byName;
  for (const TFieldMatchRow& row : match)
    if (!row.DestField.empty() && !row.NullIf.empty()) byName.push_back(row.DestField);
  for (int r = 0; r < rows; ++r) {
    TFieldMatchRow& row = match[r];
    // If row 1 found "id" by name and row 4 got "id" by position, row 4 loses its target and
    // format.
    if (row.NullIf.empty() && std::find(byName.begin(), byName.end(), row.DestField) != byName.end()) {
      row.DestField.clear();
      row.DateFormat.clear();
    }
    // ClearRow runs first, so cells the match left empty keep no earlier values.
    view.ClearRow(r);
    view.SetTargetField(r, row.DestField);
    view.SetFormat(r, row.DateFormat);
    view.SetNullIf(r, row.NullIf);
  }
}

void TTableFieldMapController::SourceChanged() {
  FillSourceFields();
  AutoMap();
}

// A new destination rebuilds the rows and target lists before mapping again.
void TTableFieldMapController::DestChanged() {
  FillSourceFields();
  FillDestFields();
  AutoMap();
}

bool TTableFieldMapController::CheckOptions() {
  // Without a view or table destination there is nothing to check.
  if (!View || !tableDest_) return true;
  if (!CheckDateFormats()) return false;
  const std::string key = tableDest_->GetUpdateKey();
  const std::string type = tableDest_->GetLoadType();
  // The key matters only to the modes that use it; a key left over from them is ignored.
  if (key.empty() || (type != "Update" && type != "Upsert")) return true;
  TTableFieldMapView& view = MapView();
  for (int r = 0; r < view.RowCount(); ++r)
    if (view.GetInclude(r) && SameTarget(view.GetTargetField(r), key)) return true;
  ShowMessage(view.Grid()->window(), "Please check Update Key: " + key);
  view.Grid()->setFocus();
  return false;
}

bool TTableFieldMapController::CheckDateFormats() {
  TTableFieldMapView& view = MapView();
  auto* table = tableDest_->TableStruct();
  TDateFormatParser* parser = table ? table->GetDateFormatParser() : nullptr;
  // Skipped when the table has no date-format parser or mapping is off.
  if (!parser || !view.GetMapColumns()) return true;
  for (int r = 0; r < view.RowCount(); ++r) {
    const std::string target = view.GetTargetField(r);
    if (!view.GetInclude(r) || target.empty()) continue;
    // An empty message means the row's format suits the target field's kind.
    const std::string why = parser->DateFormatError(view.GetFormat(r), table->GetFieldKind(target));
    if (why.empty()) continue;
    ShowMessage(view.Grid()->window(), "field #" + std::to_string(r + 1) + " \"" + target + "\": " + why);
    FocusRow(view.Grid(), r);
    return false;
  }
  return true;
}

void TTableFieldMapController::SaveOptions() {
  if (!View || !SourceOptions) return;
  TTableFieldMapView& view = MapView();
  SourceOptions->MapColumns = view.GetMapColumns();
  // With mapping off, the earlier column selection and fields are left as they were.
  if (!SourceOptions->MapColumns) return;
  auto* dest = dynamic_cast<TDestOptions*>(DestOptions);
  // Selection and fields are rebuilt together from included rows in row order, so the k-th field
  // belongs to the k-th selected column.
  SourceOptions->ClearColumnSelection();
  if (dest) dest->ClearFields();
  for (int r = 0; r < view.RowCount(); ++r) {
    if (!view.GetInclude(r)) continue;
    SourceOptions->AddColumnSelection(r, view.GetSourceField(r));
    // When DestOptions is not a TDestOptions only the column selection is saved.
    if (dest) dest->AddField({view.GetTargetField(r), view.GetFormat(r), view.GetNullIf(r), view.GetFlag(r)});
  }
}

void TTableFieldMapController::LoadOptions() {
  if (!View || !SourceOptions) return;
  TTableFieldMapView& view = MapView();
  TDataConvertView::TEventsSuppressed suppressed(view);
  view.SetMapColumns(SourceOptions->MapColumns);
  if (!view.GetMapColumns()) return;
  FillSourceFields();
  FillDestFields();
  // Positions follow the names: the source's columns may have moved since the session was saved.
  for (size_t i = 0; i < SourceOptions->SelectedColumnNames.size() && i < SourceOptions->SelectedColumnIndexes.size(); ++i)
    SourceOptions->SelectedColumnIndexes[i] = std::to_string(SourceOptions->IndexOfOriginColumn(SourceOptions->SelectedColumnNames[i]));
  auto* dest = dynamic_cast<TDestOptions*>(DestOptions);
  // An empty saved selection includes every row.
  const bool hasSelection = SourceOptions->GetSelectedColumnCount() > 0;
  // k counts included rows only and indexes fields in the order SaveOptions wrote them: with rows
  // 0 and 2 selected, row 2 reads field 1.
  int k = 0;
  for (int r = 0; r < view.RowCount(); ++r) {
    if (hasSelection && !SourceOptions->IsColumnSelected(r)) {
      view.SetInclude(r, false);
      view.SetTargetField(r, "");
      continue;
    }
    view.SetInclude(r, true);
    // Without saved fields, included rows keep the blank targets that FillSourceFields set.
    if (dest && dest->GetFieldCount() > 0) {
      view.SetTargetField(r, dest->GetDestField(k));
      view.SetFormat(r, dest->GetDateFormat(k));
      view.SetNullIf(r, dest->GetNullIf(k));
      view.SetFlag(r, dest->IsMarked(k));
    }
    ++k;
  }
}

std::string TTableFieldMapController::GetFieldMapString() const {
  if (!View) return {};
  auto& view = static_cast<TTableFieldMapView&>(*View);
  std::vector<TFieldMapEntry> entries;
  for (int r = 0; r < view.RowCount(); ++r)
    entries.push_back({view.GetInclude(r), view.GetSourceField(r), view.GetTargetField(r), view.GetFormat(r), view.GetFlag(r)});
  return FieldMapStringText(entries);
}

void TTableFieldMapController::SetFieldMapString(const std::string& text) {
  if (!View) return;
  const std::vector<TFieldMapEntry> entries = ParseFieldMapString(text);
  FillSourceFields();
  FillDestFields();
  TTableFieldMapView& view = MapView();
  for (int r = 0; r < view.RowCount(); ++r) {
    view.ClearRow(r);
    view.SetInclude(r, false);
    // Entries follow the source columns by name, so a column added since keeps its own row.
    for (const TFieldMapEntry& entry : entries) {
      if (entry.SourceField != view.GetSourceField(r)) continue;
      view.SetInclude(r, entry.Selected);
      view.SetTargetField(r, entry.DestField);
      view.SetFormat(r, entry.DateFormat);
      // Null-if is derived rather than read: NULL for rows with a target, empty otherwise.
      view.SetNullIf(r, entry.DestField.empty() ? "" : "NULL");
      view.SetFlag(r, entry.Mark);
      // Only the first entry with this source name applies.
      break;
    }
  }
}

// ---------------------------------------------------------------------------------------------

void TGridPreviewUIPackage::Bind(QWidget* owner) {
  grdPreview = FindRequired<QTableWidget>(owner, "grdPreview", "TStringGrid");
}

void TGridPreviewController::CreateView() {
  grid_ = CheckedCast<TGridPreviewUIPackage>(UIPackage, "TPartUIPackage", "TGridPreviewUIPackage").grdPreview;
  // Row 0 and column 0 hold headers and row numbers as ordinary cells, so Qt's own headers are
  // hidden.
  grid_->horizontalHeader()->setVisible(false);
  grid_->verticalHeader()->setVisible(false);
  // A minimum of 0 lets Hide collapse columns completely.
  grid_->horizontalHeader()->setMinimumSectionSize(0);
  grid_->horizontalHeader()->setStretchLastSection(false);
  grid_->setSortingEnabled(false);
  Reset();
}

void TGridPreviewController::Reset() {
  if (!grid_) return;
  // Keeps the header row and one data row, plus the numbering column and one data column; column 1
  // goes back to 64 pixels.
  grid_->setColumnCount(2);
  grid_->setRowCount(2);
  grid_->setColumnWidth(1, 64);
}

void TGridPreviewController::Widen(int column, const std::string& text) {
  const int width = grid_->columnWidth(column);
  const int wanted = FontSize(grid_) * TextLength(text);
  // Wants font size times characters: size 9 and "customer" give 72. It grows only while the width
  // is below 201, and a column at 201 or more is cut to 200.
  if (width < 201 && wanted > width) grid_->setColumnWidth(column, wanted);
  else if (width >= 201) grid_->setColumnWidth(column, 200);
}

namespace {
void PutCell(QTableWidget* grid, int row, int column, const std::string& text) {
  auto* item = new QTableWidgetItem(QString::fromStdString(text));
  // Cells are enabled and selectable but not editable.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  grid->setItem(row, column, item);
}
}  // namespace

void TGridPreviewController::Data() {
  if (!grid_ || !SourceOptions) return;
  Reset();
  const int columns = SourceOptions->GetOriginColumnCount();
  if (columns == 0) return;
  // Column 0 holds row numbers, so data needs one extra column.
  grid_->setColumnCount(columns + 1);
  for (int c = 1; c <= columns; ++c) {
    // Text already in row 0 widens its column, and row 1 is blanked for sources with no sample
    // rows.
    const std::string header = CellText(grid_, 0, c);
    if (!header.empty()) Widen(c, header);
    PutCell(grid_, 1, c, "");
  }
  const TSampleRows& rows = SourceOptions->SampleRows;
  // Sample row r goes to grid row r because row 0 holds headers; the row count grows one row at a
  // time.
  for (int r = 1; r <= static_cast<int>(rows.size()); ++r) {
    grid_->setRowCount(std::max(2, r + 1));
    grid_->setColumnWidth(0, 20);
    PutCell(grid_, r, 0, std::to_string(r));
    const std::vector<std::string>& values = rows[r - 1];
    // Values past the column count are dropped, and short rows leave their cells blank.
    for (int c = 0; c < static_cast<int>(values.size()) && c < columns; ++c) {
      PutCell(grid_, r, c + 1, values[c]);
      Widen(c + 1, values[c]);
    }
  }
}

void TGridPreviewController::Headers() {
  auto* dest = dynamic_cast<TDestOptions*>(DestOptions);
  if (!grid_ || !SourceOptions || !dest) return;
  const int columns = SourceOptions->GetOriginColumnCount();
  const int fields = dest->GetFieldCount();
  if (columns == 0 || fields == 0) return;
  if (grid_->columnCount() < columns + 1) grid_->setColumnCount(columns + 1);
  for (int c = 1; c <= columns; ++c) {
    const int position = SourceOptions->PositionOfColumn(c - 1);
    // The header is the dest field at the column's selection position, and blank when that
    // position is negative or past the saved fields.
    const std::string header = position >= 0 && position < fields ? dest->GetDestField(position) : std::string();
    QFont bold = grid_->font();
    bold.setBold(true);
    PutCell(grid_, 0, c, header);
    grid_->item(0, c)->setFont(bold);
    if (!header.empty()) Widen(c, header);
  }
}

void TGridPreviewController::Hide() {
  // With no selection nothing is hidden; otherwise unselected columns get width 0.
  if (!grid_ || !SourceOptions || SourceOptions->GetSelectedColumnCount() == 0) return;
  for (int c = 1; c < grid_->columnCount() && c <= SourceOptions->GetOriginColumnCount(); ++c)
    if (!SourceOptions->IsColumnSelected(c - 1)) grid_->setColumnWidth(c, 0);
}

void TGridPreviewController::LoadOptions() {
  Data();
  Headers();
  Hide();
}

void TGridPreviewController::SourceChanged() { Data(); }

void TGridPreviewController::FieldMapChanged() {
  // The sample rows may have been read again since: the values follow the current source.
  Data();
  Headers();
  Hide();
}

void TGridPreviewController::SelectColumn(int index) {
  if (!grid_ || index < 0 || index >= grid_->columnCount()) return;
  grid_->selectColumn(index);
  // Selects the grid column and scrolls its top row into view; index 0 is the numbering column.
  grid_->scrollTo(grid_->model()->index(0, index), QAbstractItemView::PositionAtTop);
}

}  // namespace pelmora
