#pragma once
// Controls of the page forms as the pages build them: labels, boxes, buttons and grids whose
// header items carry each column's object name and kind.
#include <QString>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

namespace pelmora {

// A grid column: object name, header caption and kind ("text", "check", "button", "list",
// "combo", "image").
struct TGridColumn {
  const char* Name;
  const char* Header;
  const char* Kind;
};

// A grid whose header items carry the column's object name (Qt::UserRole) and kind
// (Qt::UserRole + 1).
QTableWidget* NewGrid(QWidget* parent, const char* name, const std::vector<TGridColumn>& columns);
// A read-only grid of rows as they are (the first rows of a table, a preview).
QTableWidget* NewDataGrid(QWidget* parent, const char* name);
// The index of the named column, -1 when the grid has none.
int GridColumn(QTableWidget* grid, const QString& columnName);

// Controls with their object names: a combo box at least 180 wide, a button that is no default
// button.
QLabel* NewLabel(QWidget* parent, const char* name, const char* caption);
QComboBox* NewCombo(QWidget* parent, const char* name, bool editable);
QPushButton* NewButton(QWidget* parent, const char* name, const char* caption);

// The greyed note under a sample grid ("lblMaxShow").
QLabel* MaxRowsLabel(QWidget* parent);

// Select All / Select None under a check-box grid.
QHBoxLayout* SelectButtons(QWidget* parent);

void SetBuddy(QLabel* label, QWidget* control);

}  // namespace pelmora
