/*
 * Creates and reads the cells of page grids by a kind string kept on each column's header item
 * under Qt::UserRole + 1. The column's list items are kept under Qt::UserRole + 2. SetGridRowCount
 * prepares only newly added rows, and CellCombo builds each combo cell from the header's item list
 * when it is first needed. SetColumnItems rewrites both the header list and every row's combo, so
 * combos created later start with the same items.
 */
#include "ui/wizard/grid_cells.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

namespace pelmora {

namespace {

// A column with no header item counts as text. A header with no kind gives an empty string, which
// PrepareCell also treats as text.
QString KindOf(QTableWidget* grid, int column) {
  const QTableWidgetItem* header = grid->horizontalHeaderItem(column);
  return header ? header->data(Qt::UserRole + 1).toString() : QString("text");
}

// Creates the item on demand, so setters work on cells that were never filled. setItem gives the
// grid ownership of the new item.
QTableWidgetItem* ItemAt(QTableWidget* grid, int row, int column) {
  QTableWidgetItem* item = grid->item(row, column);
  if (!item) {
    item = new QTableWidgetItem();
    grid->setItem(row, column, item);
  }
  return item;
}

void PrepareCell(QTableWidget* grid, int row, int column) {
  const QString kind = KindOf(grid, column);
  if (kind == "check") {
    QTableWidgetItem* item = ItemAt(grid, row, column);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // Only a cell that has no check state yet is set to unchecked, so an existing state is kept.
    if (item->data(Qt::CheckStateRole).isNull()) item->setCheckState(Qt::Unchecked);
  } else if (kind == "list" || kind == "combo") {
    CellCombo(grid, row, column);
  } else {
    QTableWidgetItem* item = ItemAt(grid, row, column);
    // Text and any other kinds become read-only items. Only check, list and combo cells take
    // input.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  }
}

}  // namespace

void NoInsert(QComboBox* box) { box->setInsertPolicy(QComboBox::NoInsert); }

void SetGridRowCount(QTableWidget* grid, int n) {
  const int old = grid->rowCount();
  grid->setRowCount(n);
  // Rows below the old count already have their controls. Shrinking the grid prepares nothing.
  for (int r = old; r < n; ++r)
    for (int c = 0; c < grid->columnCount(); ++c) PrepareCell(grid, r, c);
}

void SetCellChecked(QTableWidget* grid, int row, int column, bool checked) {
  ItemAt(grid, row, column)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool CellChecked(QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item && item->checkState() == Qt::Checked;
}

void SetCellText(QTableWidget* grid, int row, int column, const std::string& text) {
  if (auto* combo = qobject_cast<QComboBox*>(grid->cellWidget(row, column))) {
    // MatchFixedString compares without case, so "yyyy" finds an item "YYYY". In a list cell, both
    // empty text and text that is not an item give index -1, which leaves the cell blank.
    const int index = combo->findText(QString::fromStdString(text), Qt::MatchFixedString);
    if (combo->isEditable()) {
      combo->setCurrentText(QString::fromStdString(text));
      combo->lineEdit()->setCursorPosition(0);  // a long format shows its start in a narrow cell
    } else {
      combo->setCurrentIndex(text.empty() ? -1 : index);
    }
    return;
  }
  // A cell without a combo widget gets the text on its item, which is created if missing.
  ItemAt(grid, row, column)->setText(QString::fromStdString(text));
}

std::string CellText(QTableWidget* grid, int row, int column) {
  // An editable combo returns what was typed. A list combo returns its selected item, or an empty
  // string at index -1.
  if (auto* combo = qobject_cast<QComboBox*>(grid->cellWidget(row, column))) return combo->currentText().toStdString();
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text().toStdString() : std::string();
}

QComboBox* CellCombo(QTableWidget* grid, int row, int column) {
  if (auto* combo = qobject_cast<QComboBox*>(grid->cellWidget(row, column))) return combo;
  auto* combo = new QComboBox();
  // The name joins the grid name, the row and the column, e.g. "grdFields_2_3".
  combo->setObjectName(QString("%1_%2_%3").arg(grid->objectName()).arg(row).arg(column));
  combo->setEditable(KindOf(grid, column) == "combo");
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setFrame(false);
  combo->setFocusPolicy(Qt::StrongFocus);
  combo->addItems(ColumnItems(grid, column));
  // A new combo starts with no selection, so a list cell reads as empty until it is set.
  combo->setCurrentIndex(-1);
  grid->setCellWidget(row, column, combo);
  return combo;
}

void SetColumnItems(QTableWidget* grid, int column, const QStringList& items) {
  // The items are stored on the header so that combos CellCombo creates later get the same list.
  if (QTableWidgetItem* header = grid->horizontalHeaderItem(column)) header->setData(Qt::UserRole + 2, items);
  for (int r = 0; r < grid->rowCount(); ++r) {
    QComboBox* combo = CellCombo(grid, r, column);
    const QString text = combo->currentText();
    // Signals are blocked while the items are replaced, so clear() and the restore do not reach
    // handlers connected to the combo.
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItems(items);
    // An editable cell keeps its text as typed. A list cell looks up its old text again, ignoring
    // case, among the new items, and is cleared when that text is gone.
    if (combo->isEditable()) combo->setCurrentText(text);
    else combo->setCurrentIndex(text.isEmpty() ? -1 : combo->findText(text, Qt::MatchFixedString));
  }
}

QStringList ColumnItems(QTableWidget* grid, int column) {
  const QTableWidgetItem* header = grid->horizontalHeaderItem(column);
  return header ? header->data(Qt::UserRole + 2).toStringList() : QStringList();
}

void CheckAllRows(QTableWidget* grid, int column, bool checked) {
  for (int r = 0; r < grid->rowCount(); ++r) SetCellChecked(grid, r, column, checked);
}

void FocusRow(QTableWidget* grid, int row) {
  grid->setFocus();
  // An out-of-range row, such as -1, only moves the focus.
  if (row >= 0 && row < grid->rowCount()) {
    grid->selectRow(row);
    grid->scrollTo(grid->model()->index(row, 0));
  }
}

QStringList ToQStringList(const std::vector<std::string>& items) {
  QStringList list;
  for (const std::string& item : items) list << QString::fromStdString(item);
  return list;
}

int FindExact(QComboBox* box, const std::string& name) {
  // Unlike SetCellText's lookup, this one requires the exact case.
  return box->findText(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

}  // namespace pelmora
