#pragma once
// The run pages.
#include <string>
#include <vector>

#include "ui/wizard/convert_dlg.h"
#include "ui/wizard/wizard_dlg.h"

class QLabel;

namespace pelmora {

// The run page of the one-table kinds.
class TOutputDlg : public TConvertDlg {
  Q_OBJECT
public:
  explicit TOutputDlg(QWidget* parent = nullptr);

  void BeginConvert() override;
  // Also names the run's rejected-rows files and log below the output, with buttons to open them.
  void EndConvert() override;
  // The rejected-rows files the output names, in the order of the items.
  std::vector<std::string> RejectedRowsFiles() const;

  QLabel* lblRunFiles;
  QPushButton* btnOpenRejected;
  QPushButton* btnOpenFolder;
  QPushButton* btnOpenLog;

protected:
  TOutputDlg(const QString& name, bool withBatch, QWidget* parent);

private:
  void OpenChosen(QPushButton* button, bool folder);
};

// The run page of the many-table kinds: also the progress over the tables.
class TOutputAllDlg : public TOutputDlg {
  Q_OBJECT
public:
  explicit TOutputAllDlg(QWidget* parent = nullptr);
};

}  // namespace pelmora
