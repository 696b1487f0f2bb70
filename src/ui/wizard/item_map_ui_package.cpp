/*
 * Binds the table map's grid and its two select buttons by object name, and defines the two
 * helpers the columns use to test target names and to match names without case.
 */
#include "ui/wizard/item_map_ui_package.h"

#include <QAbstractButton>
#include <QTableWidget>

#include "session/column_map_options.h"

namespace pelmora {

void TItemMapUIPackage::Bind(QWidget* owner) {
  grdTables = FindRequired<QTableWidget>(owner, "grdTables", "TNextGrid");
  btnSelectAll = FindRequired<QAbstractButton>(owner, "btnSelectAll", "TButton");
  btnSelectNone = FindRequired<QAbstractButton>(owner, "btnSelectNone", "TButton");
}

// Both "" and kToBeCreated give false; any other name gives true.
bool IsExistingTarget(const std::string& name) { return !name.empty() && name != kToBeCreated; }

int FindNoCase(const QStringList& list, const std::string& name) {
  const QString wanted = QString::fromStdString(name);
  // A linear scan in which the first case-insensitive match wins.
  for (int i = 0; i < list.size(); ++i)
    if (list[i].compare(wanted, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

}  // namespace pelmora
