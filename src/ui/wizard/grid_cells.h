#pragma once
// Cells of the page grids by kind: check boxes are checkable items, list and combo cells are combo
// boxes placed in the cell (a list offers only its items, a combo can be typed into), text and
// button cells are plain items. Rows are read back by the same helpers.
#include <QStringList>
#include <string>
#include <vector>

class QComboBox;
class QTableWidget;

namespace pelmora {

// Editable name boxes of the pages never add what the user typed to their lists.
void NoInsert(QComboBox* box);

// Makes the grid's row count n; new cells of every check, list and combo column get their control.
void SetGridRowCount(QTableWidget* grid, int n);
void SetCellChecked(QTableWidget* grid, int row, int column, bool checked);
bool CellChecked(QTableWidget* grid, int row, int column);
void SetCellText(QTableWidget* grid, int row, int column, const std::string& text);
std::string CellText(QTableWidget* grid, int row, int column);
// The combo box of a list or combo cell (created when missing).
QComboBox* CellCombo(QTableWidget* grid, int row, int column);
// Replaces the items of every cell of a list or combo column, keeping each cell's text when it is
// still an item (list) or as typed (combo).
void SetColumnItems(QTableWidget* grid, int column, const QStringList& items);
QStringList ColumnItems(QTableWidget* grid, int column);
// Checks every row of the column, or none.
void CheckAllRows(QTableWidget* grid, int column, bool checked);
// Selects the row and gives the grid the focus.
void FocusRow(QTableWidget* grid, int row);

QStringList ToQStringList(const std::vector<std::string>& items);

// The index of the item that is name exactly (case included), -1 when none is.
int FindExact(QComboBox* box, const std::string& name);

}  // namespace pelmora
