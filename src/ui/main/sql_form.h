#pragma once
// The SQL window: an SQL editor above either a result grid or a message pane. A text that starts
// with "select" or "pragma" opens as a query into the grid; any other text runs as a script,
// statement by statement, counting the affected rows and stopping at the first failing statement
// with its message in red. DEFINE lines and &&name uses are resolved before the text runs, &name
// macros are asked of the user. The grid is editable when its rows can be found again (one table
// with a primary key, or a SQLite rowid table); edits are written on Post in one transaction.
//
// A plain widget: the main window hosts it in its tab pager; RunSqlModal shows one in a dialog.
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/class_registry.h"

class QAction;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QStatusBar;
class QToolButton;

namespace pelmora {

class TDBObjectFactory;
class TDBNavigator;
class TDefinedValuesParser;
class TPanDBGrid;
class TQueryTableModel;
class TSqlMruList;
class TTextViewerForm;
class TUniQuery;
class TUniScript;
struct TEditablePlan;

class TSqlForm : public QWidget, public TObject {
  Q_OBJECT
public:
  explicit TSqlForm(QWidget* parent = nullptr);
  // A window bound to the side's factory (source or target database).
  explicit TSqlForm(TDBObjectFactory& factory, QWidget* parent = nullptr);
  ~TSqlForm() override;

  // Keeps the factory (not owned); query and script use its connection.
  void Bind(TDBObjectFactory& factory);
  TDBObjectFactory* Factory() const { return factory_; }
  void SetSql(const std::string& text);
  // Loads a file into the editor; raises when it cannot be read.
  void LoadSqlFile(const std::string& path);
  // Runs the selected text, or the whole text without a selection.
  void Run();
  // Shows the window in a modal dialog after running its text; returns when the user closes it.
  int RunModal(QWidget* parent = nullptr);
  // The selected text when there is a selection, else the whole text.
  std::string GetSqlText() const;

  bool IsRunning() const { return running_; }
  long long AffectedTotal() const { return affectedTotal_; }
  bool ShowsGrid() const;
  // The message pane's text and whether it is shown in red.
  std::string InfoText() const;
  bool InfoIsError() const { return infoIsError_; }
  std::string StatusText() const;
  // Why the grid is read-only, or that it is editable.
  std::string EditStateText() const;
  TDefinedValuesParser& Parser() { return *parser_; }
  TTextViewerForm& TextViewer() { return *textViewer_; }
  TQueryTableModel& Model() { return *model_; }

  // Components (object names as in the form design).
  QPlainTextEdit* edtSql;
  QStackedWidget* pnlStack;
  QWidget* pnlGrid;
  QWidget* pnlInfo;
  QPlainTextEdit* memInfo;
  TPanDBGrid* SqlGrid;
  TDBNavigator* dbnvgr1;
  QLabel* lblGridError;
  QStatusBar* SqlStatusBar;
  QAction* actRunSql;
  QAction* actClear;
  QAction* actPause;
  QAction* actCopyGrid;
  QAction* actPasteGrid;
  QToolButton* tbLoad;
  QToolButton* tbSave;
  QToolButton* btnWrap;

signals:
  void runFinished();

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void BuildForm();
  bool Execute(bool recordCount, long long& records, bool& counted);
  bool OpenQuery(const std::string& sql, bool recordCount, long long& records, bool& counted);
  bool RunScript();
  void ShowInfo();
  void ShowGrid();
  void AddInfoLine(const std::string& line);
  void SetInfoError(bool error);
  void PostEdits();
  void GridCellClick(const QModelIndex& index);
  void LoadClick();
  void SaveClick();
  void PasteGrid();
  void UpdateEditActions();

  TDBObjectFactory* factory_ = nullptr;
  std::unique_ptr<TUniQuery> qrySql_;
  std::unique_ptr<TUniScript> scrSql_;
  std::vector<std::string> lines_;
  std::unique_ptr<TDefinedValuesParser> parser_;
  std::unique_ptr<TSqlMruList> mruList_;
  TTextViewerForm* textViewer_;
  TQueryTableModel* model_;
  QLabel* statusPanel_;
  QLabel* editState_;
  long long affectedTotal_ = 0;
  bool running_ = false;
  bool stopRequested_ = false;
  bool closeRequested_ = false;
  bool infoIsError_ = false;
};

// Opens a SQL window bound to the factory in a modal dialog, runs the statement in it and returns
// when the user closes it (the pages' "View Data").
void RunSqlModal(TDBObjectFactory& factory, const std::string& sql, QWidget* parent = nullptr);

}  // namespace pelmora
