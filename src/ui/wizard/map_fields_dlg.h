#pragma once
// The Map Fields dialog.
#include <QDialog>

#include "ui/wizard/wizard_dlg.h"

namespace pelmora {

// The column map of one table pair, opened modally from the table map.
class TMapFieldsDlg : public QDialog {
  Q_OBJECT
public:
  explicit TMapFieldsDlg(QWidget* parent = nullptr);
};

}  // namespace pelmora
