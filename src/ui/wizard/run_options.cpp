/*
 * Binds the summary page's run-option controls and moves their values to and from the session
 * options. The rows controller works through a view that shows the count and skip boxes only for
 * "Part". The misc controller keeps the error count and log file through its package and tests
 * each new log file name by opening it. Each controller needs SetOptions and CreateView to have
 * run first; until then, LoadOptions and SaveOptions return without doing anything.
 */
#include "ui/wizard/run_options.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QSpinBox>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "log/log.h"
#include "platform/strings.h"
#include "session/convert_options.h"
#include "ui/common/file_name_edit.h"
#include "ui/common/message_box.h"

namespace pelmora {

// Each control is looked up by the object name the summary page gives it; all four must be
// present.
void TConvertRowsSelectUIPackage::Bind(QWidget* owner) {
  cbbConvertRows = FindRequired<QComboBox>(owner, "cbbConvertRows", "TComboBox");
  edtConvertRows = FindRequired<QSpinBox>(owner, "edtConvertRows", "TSpinEdit");
  edtSkipRows = FindRequired<QSpinBox>(owner, "edtSkipRows", "TSpinEdit");
  lblSkipRows = FindRequired<QLabel>(owner, "lblSkipRows", "TLabel");
}

TConvertRowsSelectView::TConvertRowsSelectView(TConvertRowsSelectUIPackage& package)
    : cbbConvertRows(package.cbbConvertRows),
      edtConvertRows(package.edtConvertRows),
      edtSkipRows(package.edtSkipRows),
      lblSkipRows(package.lblSkipRows) {
  // The choice changes only by the user; the numbers also when loaded, hence suppressed then.
  SetControlEvent(cbbConvertRows, &QComboBox::activated, "OnChange", [this](QObject* sender) {
    // Any index other than 0 ("All") shows the part boxes.
    ShowPartControls(cbbConvertRows->currentIndex() != 0);
    DoChange(sender);
  });
  SetControlEvent(edtConvertRows, &QSpinBox::valueChanged, "OnChange", [this](QObject* s) { DoChange(s); });
  SetControlEvent(edtSkipRows, &QSpinBox::valueChanged, "OnChange", [this](QObject* s) { DoChange(s); });
  RegisterControlEvent(cbbConvertRows, "OnChange");
  RegisterControlEvent(edtConvertRows, "OnChange");
  // The skip count is suppressed too: a change fired half-way through loading would save the
  // half-loaded view back into the options.
  RegisterControlEvent(edtSkipRows, "OnChange");

  // The first state is set with events suppressed, so building the view reports no change. "All"
  // is index 0, so the part boxes start hidden.
  TEventsSuppressed suppressed(*this);
  cbbConvertRows->setCurrentIndex(0);
  ShowPartControls(false);
}

void TConvertRowsSelectView::ShowPartControls(bool show) {
  edtConvertRows->setVisible(show);
  edtSkipRows->setVisible(show);
  lblSkipRows->setVisible(show);
}

void TConvertRowsSelectController::SetOptions(TDataConvertModel* model) {
  TDataConvertController::SetOptions(model);
  rowsOptions_ = &CheckedCast<TConvertRowsSelectOptions>(model, "TDataConvertModel", "TConvertRowsSelectOptions");
}

void TConvertRowsSelectController::CreateView() {
  auto& package = CheckedCast<TConvertRowsSelectUIPackage>(UIPackage, "TPartUIPackage", "TConvertRowsSelectUIPackage");
  View = std::make_unique<TConvertRowsSelectView>(package);
}

void TConvertRowsSelectController::SaveOptions() {
  if (!rowsOptions_ || !View) return;
  TConvertRowsSelectView& view = RowsView();
  rowsOptions_->LoadRowsType = view.cbbConvertRows->currentText().toStdString();
  // With "All", the count is saved as 0 whatever the box shows: "Part" with 500 saves 500, "All"
  // with 500 saves 0. The skip count is saved as shown in both cases.
  rowsOptions_->LoadRows = rowsOptions_->LoadRowsType != "All" ? view.edtConvertRows->value() : 0;
  rowsOptions_->SkipRows = view.edtSkipRows->value();
}

void TConvertRowsSelectController::LoadOptions() {
  if (!rowsOptions_ || !View) return;
  TConvertRowsSelectView& view = RowsView();
  TDataConvertView::TEventsSuppressed suppressed(view);
  // Matched without case, as the run reads the choice ("part" restricts rows like "Part").
  const int index =
      view.cbbConvertRows->findText(QString::fromStdString(rowsOptions_->LoadRowsType), Qt::MatchFixedString);
  // A choice the combo does not list leaves it unchanged, but both numbers are still loaded.
  if (index >= 0) {
    view.cbbConvertRows->setCurrentIndex(index);
    if (SameText(rowsOptions_->LoadRowsType, "part")) view.ShowPartControls(true);
  }
  // Loaded under suppression, so valueChanged does not reach DoChange while the view is still
  // half-filled.
  view.edtConvertRows->setValue(rowsOptions_->LoadRows);
  view.edtSkipRows->setValue(rowsOptions_->SkipRows);
}

void TConvertMiscUIPackage::Bind(QWidget* owner) {
  edtErrorsToAllow = FindRequired<QSpinBox>(owner, "edtErrorsToAllow", "TSpinEdit");
  edtLogFile = FindRequired<TFileNameEdit>(owner, "edtLogFile", "TFilenameEdit");
}

void TConvertMiscController::SetOptions(TDataConvertModel* model) {
  TDataConvertController::SetOptions(model);
  miscOptions_ = &CheckedCast<TConvertMiscOptions>(model, "TDataConvertModel", "TConvertMiscOptions");
}

// The date is written as eight digits, year first, and placed directly after the folder string.
std::string TConvertMiscController::DefaultLogFile() {
  return AppDataDir("Pelmora") + QDate::currentDate().toString("yyyyMMdd").toStdString() + ".log";
}

void TConvertMiscController::CreateView() {
  package_ = &CheckedCast<TConvertMiscUIPackage>(UIPackage, "TPartUIPackage", "TConvertMiscUIPackage");
  package_->edtLogFile->setAcceptsTyping(false);
  package_->edtLogFile->setDialogFilter("Log Files (*.log);;All Files (*)");
  // Every name change runs CheckLogFile. Because the edit itself is the context object, the
  // connection ends when the edit is destroyed.
  QObject::connect(package_->edtLogFile, &TFileNameEdit::fileNameChanged, package_->edtLogFile,
                   [this] { CheckLogFile(); });
  // A proposed name for a new view; LoadOptions later replaces it with the log file from the
  // options.
  package_->edtLogFile->setFileName(QString::fromStdString(DefaultLogFile()));
}

void TConvertMiscController::CheckLogFile() {
  const std::string name = package_->edtLogFile->fileName().toStdString();
  // An empty name is not checked. If the clearing at the end of this method fires the change
  // signal again, this early return ends that second call.
  if (name.empty()) return;
  // Opening for append tests the name without touching an existing file; a file made only for
  // the test is removed again.
  std::error_code ec;
  // Existence is asked before the open, because opening for append creates a missing file.
  const bool existed = std::filesystem::exists(name, ec);
  std::ofstream probe(name, std::ios::app);
  if (probe) {
    probe.close();
    if (!existed) std::filesystem::remove(name, ec);
    return;
  }
  // errno is read right after the failed open, before other calls can change it.
  const std::string reason = std::strerror(errno);
  ShowMessage(package_->edtLogFile->window(), "Can not create log file \"" + name + "\": " + reason +
                                                        ", please select another file.");
  package_->edtLogFile->setFileName(QString());
}

void TConvertMiscController::LoadOptions() {
  if (!miscOptions_ || !package_) return;
  package_->edtErrorsToAllow->setValue(miscOptions_->ErrorsToAllow);
  package_->edtLogFile->setFileName(QString::fromStdString(miscOptions_->LogFile));
}

void TConvertMiscController::SaveOptions() {
  if (!miscOptions_ || !package_) return;
  miscOptions_->ErrorsToAllow = package_->edtErrorsToAllow->value();
  miscOptions_->LogFile = package_->edtLogFile->fileName().toStdString();
}

}  // namespace pelmora
