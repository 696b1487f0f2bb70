#pragma once
// The table map page of the tables-to-tables wizard: one row per chosen source table with the
// target table it goes into (an existing one or "To Be Created") and a Fields cell that opens the
// Map Fields dialog for the pair. Three column controllers share the grid and the item map options;
// this is the grid's package and its columns.
#include <QStringList>
#include <string>

#include "ui/wizard/data_convert_controller.h"

class QAbstractButton;
class QTableWidget;

namespace pelmora {

class TItemMapUIPackage : public TItemMapPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  QTableWidget* grdTables = nullptr;
  QAbstractButton* btnSelectAll = nullptr;
  QAbstractButton* btnSelectNone = nullptr;
};

// Grid columns of the table map.
enum TItemMapColumn { imcInclude = 0, imcSource = 1, imcTarget = 2, imcFields = 3, imcResult = 4, imcRows = 5 };

// A target cell naming an existing table: neither empty nor "To Be Created".
bool IsExistingTarget(const std::string& name);
// The index of name in the list, compared without case; -1 when missing.
int FindNoCase(const QStringList& list, const std::string& name);

}  // namespace pelmora
