/*
 * Implements the SQL window's result grid, its copy selections, its self-widening record-number
 * column and its record toolbar, all over a TQueryTableModel. TPanDBGrid turns clicks on the
 * column header, the row header, a cell and select-all into calls on its TDBGridSelectOptions,
 * which records a mode and a column and mirrors them in the view's selection. CopySelection later
 * builds its text from that recorded mode, not from what the view has selected, as tab-separated
 * fields and CRLF-ended lines. TDBNavigator moves the current index of its QTableView, hands
 * insert, delete and cancel to the model, and signals post outward.
 */
#include "ui/main/pan_db_grid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <cmath>

#include "ui/main/query_table_model.h"

namespace pelmora {

// ---- selection ---------------------------------------------------------------------------------

void TDBGridSelectOptions::ResetColors() { grid_.clearSelection(); }

// Records column mode and its index, then highlights the whole column in the view.
void TDBGridSelectOptions::SelectColumn(int index) {
  ResetColors();
  mode_ = smColumn;
  columnIndex_ = index;
  grid_.selectColumn(index);
}

void TDBGridSelectOptions::SelectRow() {
  ResetColors();
  mode_ = smRow;
  columnIndex_ = -1;
  // With no current index the mode still changes but nothing is highlighted; SelectionText then
  // falls back to row 0.
  if (grid_.currentIndex().isValid()) grid_.selectRow(grid_.currentIndex().row());
}

void TDBGridSelectOptions::SelectCell(int columnIndex) {
  ResetColors();
  mode_ = smCell;
  columnIndex_ = columnIndex;
  // ClearAndSelect leaves only the current cell selected.
  if (grid_.currentIndex().isValid())
    grid_.selectionModel()->select(grid_.currentIndex(), QItemSelectionModel::ClearAndSelect);
}

void TDBGridSelectOptions::SelectAll() {
  // Already in all mode: nothing to redo.
  if (mode_ == smAll) return;
  mode_ = smAll;
  columnIndex_ = -1;
  // Calls the base class explicitly, because TPanDBGrid::selectAll routes back here and would
  // recurse.
  grid_.QTableView::selectAll();
}

std::string TDBGridSelectOptions::SelectionText() {
  TQueryTableModel* m = grid_.DataModel();
  // Empty when nothing was chosen, no model is set, no query is open or there are no rows.
  if (mode_ == smNone || !m || !grid_.Active() || m->rowCount() == 0) return {};
  const int current = grid_.currentIndex().isValid() ? grid_.currentIndex().row() : 0;
  std::string out;
  switch (mode_) {
    case smColumn: {
      if (columnIndex_ < 0 || columnIndex_ >= m->columnCount()) return {};
      // FetchAll first so rowCount covers every row, not just those fetched so far; a column
      // "name" with rows a and b gives "name\r\na\r\nb\r\n".
      m->FetchAll();
      out = m->Label(columnIndex_).toStdString() + "\r\n";
      for (int r = 0; r < m->rowCount(); ++r) out += m->Text(r, columnIndex_) + "\r\n";
      break;
    }
    case smRow:
      // A row is its values joined by tabs, with no title line and no line end: "1\tx".
      for (int c = 0; c < m->columnCount(); ++c) out += (c ? "\t" : "") + m->Text(current, c);
      break;
    case smCell:
      if (columnIndex_ < 0 || columnIndex_ >= m->columnCount()) return {};
      // A cell is its bare text, which may be empty.
      out = m->Text(current, columnIndex_);
      break;
    case smAll:
      // A title line, then one line per row, each ending in CRLF; rows are fetched completely
      // first.
      m->FetchAll();
      for (int c = 0; c < m->columnCount(); ++c) out += (c ? "\t" : "") + m->Label(c).toStdString();
      out += "\r\n";
      for (int r = 0; r < m->rowCount(); ++r) {
        for (int c = 0; c < m->columnCount(); ++c) out += (c ? "\t" : "") + m->Text(r, c);
        out += "\r\n";
      }
      break;
  }
  return out;
}

void TDBGridSelectOptions::CopySelection() {
  TQueryTableModel* m = grid_.DataModel();
  if (mode_ == smNone || !m || m->rowCount() == 0) return;
  std::string text = SelectionText();
  // A cell may be empty and still be what the user copies.
  if (text.empty() && mode_ != smCell && mode_ != smRow) return;
  // Only column and all mode with empty text end early above; row and cell text go on the
  // clipboard even when empty.
  QApplication::clipboard()->setText(QString::fromStdString(text));
}

// ---- indicator column -----------------------------------------------------------------------------

TIndicatorHeader::TIndicatorHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
  setSectionsClickable(true);
  setHighlightSections(true);
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Starts at 30 pixels; paintSection widens it as needed.
  setFixedWidth(indicatorWidth_);
}

void TIndicatorHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  // The column grows to fit the numbers drawn so far and never narrows again.
  const QFont f = font();
  // Uses the point size, or derives it from the pixel size when the font is set in pixels: 16 px
  // gives 12.
  const int points = f.pointSize() > 0 ? f.pointSize() : static_cast<int>(std::lround(f.pixelSize() * 0.75));
  const int digits = static_cast<int>(std::to_string(logicalIndex + 1).size());
  // Row 100 has 3 digits, so at 9 points the wanted width is 3*9+11 = 38, which exceeds 30 and
  // widens the column to 38.
  const int wanted = digits * points + 11;
  if (wanted > indicatorWidth_) {
    indicatorWidth_ = wanted;
    // paintSection is const, so the width field is mutable and the resize goes through const_cast.
    const_cast<TIndicatorHeader*>(this)->setFixedWidth(indicatorWidth_);
  }
  QHeaderView::paintSection(painter, rect, logicalIndex);
}

// ---- grid ------------------------------------------------------------------------------------------

TPanDBGrid::TPanDBGrid(QWidget* parent)
    : QTableView(parent), indicator_(new TIndicatorHeader(this)),
      selectOptions_(std::make_unique<TDBGridSelectOptions>(*this)) {
  setVerticalHeader(indicator_);
  // Each row is one line of the grid's font plus 6 pixels.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                  QAbstractItemView::DoubleClicked);
  horizontalHeader()->setSectionsMovable(false);
  horizontalHeader()->setSectionsClickable(true);
  setCornerButtonEnabled(true);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    // Header clicks select nothing in copy terms while no query result is shown.
    if (Active()) selectOptions_->SelectColumn(section);
  });
  connect(verticalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    if (!Active()) return;
    // Moves the current index to the clicked row first (keeping the column, or column 0 when there
    // is none) so SelectRow reads that row.
    setCurrentIndex(model()->index(section, std::max(0, currentIndex().column())));
    selectOptions_->SelectRow();
  });
  connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
    if (!Active() || !index.isValid()) return;
    emit cellClicked(index);
    selectOptions_->SelectCell(index.column());
  });
}

TPanDBGrid::~TPanDBGrid() = default;

TQueryTableModel* TPanDBGrid::DataModel() const { return qobject_cast<TQueryTableModel*>(model()); }

// Active needs both a TQueryTableModel and a non-null Query.
bool TPanDBGrid::Active() const { return DataModel() && DataModel()->Query() != nullptr; }

void TPanDBGrid::selectAll() {
  // Without a result, select-all is the plain view behaviour and the copy mode is left alone.
  if (Active()) selectOptions_->SelectAll();
  else QTableView::selectAll();
}

void CapColumnWidths(QTableView& grid, int maxWidth) {
  // Sizes every column to its contents; only those wider than maxWidth are then narrowed.
  grid.resizeColumnsToContents();
  for (int c = 0; c < grid.horizontalHeader()->count(); ++c)
    if (grid.columnWidth(c) > maxWidth) grid.setColumnWidth(c, maxWidth);
}

// ---- navigator -------------------------------------------------------------------------------------

TDBNavigator::TDBNavigator(QTableView& grid, QWidget* parent) : QToolBar(parent), grid_(grid) {
  setObjectName("dbnvgr1");
  setIconSize(QSize(16, 16));
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  QStyle* s = style();
  actFirst = addAction(s->standardIcon(QStyle::SP_MediaSkipBackward), "First record");
  actPrior = addAction(s->standardIcon(QStyle::SP_MediaSeekBackward), "Prior record");
  actNext = addAction(s->standardIcon(QStyle::SP_MediaSeekForward), "Next record");
  actLast = addAction(s->standardIcon(QStyle::SP_MediaSkipForward), "Last record");
  addSeparator();
  actInsert = addAction(s->standardIcon(QStyle::SP_FileDialogNewFolder), "Insert record");
  actDelete = addAction(s->standardIcon(QStyle::SP_DialogDiscardButton), "Delete record");
  actPost = addAction(s->standardIcon(QStyle::SP_DialogApplyButton), "Post edit");
  actCancel = addAction(s->standardIcon(QStyle::SP_DialogCancelButton), "Cancel edit");
  connect(actFirst, &QAction::triggered, this, [this] { MoveTo(0); });
  // At row 0, or with no current index (row -1), the target is negative and MoveTo clamps it to 0.
  connect(actPrior, &QAction::triggered, this, [this] { MoveTo(grid_.currentIndex().row() - 1); });
  connect(actNext, &QAction::triggered, this, [this] {
    TQueryTableModel* m = Model();
    if (!m) return;
    const int next = grid_.currentIndex().row() + 1;
    // Past the fetched rows, fetches one more batch so the move can reach a new row; at the real
    // end the clamp in MoveTo keeps the last row.
    if (next >= m->rowCount() && m->canFetchMore(QModelIndex())) m->fetchMore(QModelIndex());
    MoveTo(next);
  });
  connect(actLast, &QAction::triggered, this, [this] {
    if (TQueryTableModel* m = Model()) {
      // Fetches everything first so the last row is the true last record.
      m->FetchAll();
      MoveTo(m->rowCount() - 1);
    }
  });
  connect(actInsert, &QAction::triggered, this, [this] {
    TQueryTableModel* m = Model();
    if (!m) return;
    // Inserts at the current row, or at row 0 when there is no current index, and moves there.
    const int row = std::max(0, grid_.currentIndex().row());
    m->InsertRecord(row);
    MoveTo(row);
  });
  connect(actDelete, &QAction::triggered, this, [this] {
    if (TQueryTableModel* m = Model()) m->DeleteRecord(grid_.currentIndex().row());
  });
  connect(actPost, &QAction::triggered, this, [this] {
    // A cell still being edited belongs to what is posted.
    QWidget* focus = QApplication::focusWidget();
    // An open editor is a child of the viewport: commitData writes its value into the model and
    // closeEditor closes it, both before postClicked is emitted.
    if (focus && focus != grid_.viewport() && grid_.viewport()->isAncestorOf(focus)) {
      emit grid_.itemDelegate()->commitData(focus);
      emit grid_.itemDelegate()->closeEditor(focus);
    }
    emit postClicked();
  });
  connect(actCancel, &QAction::triggered, this, [this] {
    if (TQueryTableModel* m = Model()) m->CancelUpdates();
  });
  // The buttons are set once here; they follow later model changes only when UpdateButtons is
  // called again.
  UpdateButtons();
}

TQueryTableModel* TDBNavigator::Model() const { return qobject_cast<TQueryTableModel*>(grid_.model()); }

void TDBNavigator::MoveTo(int row) {
  TQueryTableModel* m = Model();
  if (!m || m->rowCount() == 0) return;
  // Keeps row within the rows now fetched: with 5 rows, -2 becomes 0 and 9 becomes 4.
  row = std::clamp(row, 0, m->rowCount() - 1);
  // Keeps the current column, or uses column 0 when there is no current index.
  grid_.setCurrentIndex(m->index(row, std::max(0, grid_.currentIndex().column())));
}

void TDBNavigator::UpdateButtons() {
  TQueryTableModel* m = Model();
  const bool active = m && m->Query();
  // Moving needs an open query; insert and delete also need Editable; post and cancel also need
  // pending changes.
  const bool editable = active && m->Editable();
  for (QAction* a : {actFirst, actPrior, actNext, actLast}) a->setEnabled(active);
  actInsert->setEnabled(editable);
  actDelete->setEnabled(editable);
  actPost->setEnabled(editable && m->HasChanges());
  actCancel->setEnabled(editable && m->HasChanges());
}

}  // namespace pelmora
