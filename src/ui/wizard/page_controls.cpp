/*
 * Builds the wizard pages' controls with their object names set, so binding code can later find
 * each one by name. Grid header items also store each column's name and kind as user-role data,
 * which GridColumn searches to turn a column name back into an index.
 */
#include "ui/wizard/page_controls.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace pelmora {

QTableWidget* NewGrid(QWidget* parent, const char* name, const std::vector<TGridColumn>& columns) {
  auto* grid = new QTableWidget(0, static_cast<int>(columns.size()), parent);
  grid->setObjectName(name);
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    auto* header = new QTableWidgetItem(columns[i].Header);
    header->setData(Qt::UserRole, QString(columns[i].Name));
    header->setData(Qt::UserRole + 1, QString(columns[i].Kind));
    grid->setHorizontalHeaderItem(i, header);
  }
  grid->verticalHeader()->setDefaultSectionSize(22);
  grid->verticalHeader()->setVisible(false);
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->horizontalHeader()->setMinimumSectionSize(48);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setAlternatingRowColors(true);
  return grid;
}

// Unlike NewGrid, no columns are set here and editing is switched off; the caller fills in both
// columns and rows. The vertical header stays visible.
QTableWidget* NewDataGrid(QWidget* parent, const char* name) {
  auto* grid = new QTableWidget(parent);
  grid->setObjectName(name);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->setDefaultSectionSize(22);
  grid->setAlternatingRowColors(true);
  return grid;
}

// Scans the headers in order and returns the first one whose UserRole data equals the name;
// columns without a header item are skipped. For columns named "Source" and "Target", "Target"
// gives 1 and "Rows" gives -1.
int GridColumn(QTableWidget* grid, const QString& columnName) {
  for (int i = 0; i < grid->columnCount(); ++i)
    if (const QTableWidgetItem* h = grid->horizontalHeaderItem(i); h && h->data(Qt::UserRole).toString() == columnName)
      return i;
  return -1;
}

QLabel* NewLabel(QWidget* parent, const char* name, const char* caption) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  return label;
}

QComboBox* NewCombo(QWidget* parent, const char* name, bool editable) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->setEditable(editable);
  combo->setMinimumWidth(180);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  return combo;
}

QPushButton* NewButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  // With autoDefault off, the button does not become the dialog's default button when it gets
  // focus.
  button->setAutoDefault(false);
  return button;
}

QLabel* MaxRowsLabel(QWidget* parent) {
  auto* label = new QLabel("Max show 10 records in this grid", parent);
  label->setObjectName("lblMaxShow");
  label->setEnabled(false);
  return label;
}

// The layout is made without a parent, so the caller must add it to one of its own layouts. The
// two buttons belong to parent and are found by "btnSelectAll" and "btnSelectNone".
QHBoxLayout* SelectButtons(QWidget* parent) {
  auto* row = new QHBoxLayout();
  row->addWidget(NewButton(parent, "btnSelectAll", "Select All"));
  row->addWidget(NewButton(parent, "btnSelectNone", "Select None"));
  row->addStretch(1);
  return row;
}

void SetBuddy(QLabel* label, QWidget* control) { label->setBuddy(control); }

}  // namespace pelmora
