#pragma once
// The frame of every wizard page: the step list on the left (selected step bold), the page's work
// panel and a bottom panel with Back, Next and Cancel. The summary page shows the session's
// description; the run page has Back, Stop, Close, Save Session and View instead.
#include <QDialog>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "persist/session_object_factory.h"
#include "platform/class_registry.h"

class QHBoxLayout;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace pelmora {

class TConvertSession;

// Step caption = step comment, in page order.
using TWizardSteps = std::vector<std::pair<std::string, std::string>>;

class TWizardDlg : public QDialog, public TObject, public TFactoryCreatedObject {
  Q_OBJECT
public:
  // name: the form's object name, which binding errors report.
  explicit TWizardDlg(const QString& name, QWidget* parent = nullptr);
  void InitCreated(TFactoryCreateArgs&) override {}

  std::function<void(TWizardDlg* sender)> OnBack;
  std::function<void(TWizardDlg* sender)> OnNext;
  std::function<void(TWizardDlg* sender)> OnClose;

  // Lists the steps, highlights step index and takes its caption as the window title.
  void SetSteps(const TWizardSteps& steps, int index);
  void HideBack();

  QListWidget* StepImage;
  QWidget* pnlWork;
  QWidget* pnlBottom;
  QPushButton* btnBack;
  QPushButton* btnNext;
  QPushButton* btnCancel;

protected:
  void closeEvent(QCloseEvent* event) override;
  // Escape closes the page like Cancel.
  void reject() override { close(); }
  QPushButton* AddButton(const char* name, const char* caption);

  QHBoxLayout* buttons_;
};

class TSummaryDlg : public TWizardDlg {
  Q_OBJECT
public:
  using TWizardDlg::TWizardDlg;
  // "From : " source, CR LF, "To : " target into "memSummary".
  virtual void ShowSummary(TConvertSession& session);
};

class TConvertDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TConvertDlg(const QString& name, QWidget* parent = nullptr);

  std::function<void(TConvertDlg* sender)> OnStop;
  std::function<void(TConvertDlg* sender)> OnSaveSession;
  std::function<bool(TConvertDlg* sender)> OnCanClose;  // true when unset
  std::function<void(TConvertDlg* sender)> OnView;

  virtual void BeginConvert();
  virtual void EndConvert();
  bool Converting() const { return converting_; }

  QPushButton* btnStop;
  QPushButton* btnClose;
  QPushButton* btnSaveConfig;
  QPushButton* btnView;

protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

private:
  void StopClick();
  void CloseClick();

  bool converting_ = false;
  bool closeApproved_ = false;
};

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

}  // namespace pelmora
