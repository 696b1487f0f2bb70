#pragma once
// "View Data": a modal window with the rows of one statement, read 50 at a time as the grid needs
// them, and the record count when the statement can be counted.
#include <QDialog>
#include <memory>
#include <string>

#include "platform/class_registry.h"

class QLabel;
class QPushButton;
class QTableView;

namespace pelmora {

class TDBObjectFactory;
class TDBNavigator;
class TQueryTableModel;
class TUniQuery;

class TViewDataForm : public QDialog, public TObject {
  Q_OBJECT
public:
  explicit TViewDataForm(QWidget* parent = nullptr);
  ~TViewDataForm() override;

  // The query uses the factory's connection (not owned).
  void Bind(TDBObjectFactory& factory);
  // Opens the statement and shows the window modally; the query is closed when it closes. An error
  // opening the statement reaches the caller. Returns true.
  bool ShowData(const std::string& statement);
  // The first half of ShowData: opens the statement into the grid without showing the window.
  void OpenData(const std::string& statement);

  TQueryTableModel& Model() { return *model_; }
  TUniQuery& Query() { return *qrySql_; }

  TDBNavigator* dbnvgr1;
  QLabel* txtCount;
  QTableView* grdData;
  QPushButton* btnClose;

private:
  TDBObjectFactory* factory_ = nullptr;
  std::unique_ptr<TUniQuery> qrySql_;
  TQueryTableModel* model_;
};

// Shows the statement's rows in a modal "View Data" window bound to the factory.
void ViewData(TDBObjectFactory& factory, const std::string& statement, QWidget* parent = nullptr);

}  // namespace pelmora
