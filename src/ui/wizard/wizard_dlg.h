#pragma once
// The frame of every wizard page: the step list on the left (selected step bold), the page's work
// panel and a bottom panel with Back, Next and Cancel. Each page form (open_table_dlg.h, ...) builds
// its work panel with the controls that the packages of its areas bind by object name; their views
// fill and read them, their controllers copy them to and from the session's options.
#include <QDialog>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "persist/session_object_factory.h"
#include "platform/class_registry.h"

class QHBoxLayout;
class QListWidget;
class QPushButton;

namespace pelmora {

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

}  // namespace pelmora
