/*
 * Drives the query source through a single query sub-controller. It passes that controller the
 * model's query options and the query part of the UI package, and forwards each of its changes
 * under a busy cursor.
 */
#include "ui/wizard/query_source_controller.h"

#include <QAbstractButton>
#include <QPlainTextEdit>

#include "session/source_options.h"
#include "ui/common/busy_cursor.h"
#include "ui/wizard/source_query_controller.h"

namespace pelmora {

void TQuerySourceUIPackage::Bind(QWidget* owner) { QueryPackage.Bind(owner); }

// Listing the query controller in SubControllers lets the base handling reach it. The cursor stays
// busy until DoChange returns.
TQuerySourceController::TQuerySourceController() : query_(std::make_unique<TSourceQueryController>()) {
  SubControllers = {query_.get()};
  query_->OnChange = [this](QObject* sender) {
    TBusyCursor busy;  // the query runs for its columns and sample rows
    DoChange(sender);
  };
}

void TQuerySourceController::SetOptions(TDataConvertModel* model) {
  TSourceController::SetOptions(model);
  auto& options = CheckedCast<TQuerySourceOptions>(model, "TDataConvertModel", "TQuerySourceOptions");
  query_->SetOptions(&options.QueryOptions);
}

void TQuerySourceController::InitUI() {
  auto& package = CheckedCast<TQuerySourceUIPackage>(UIPackage, "TPartUIPackage", "TQuerySourceUIPackage");
  query_->BindUIPackage(&package.QueryPackage);
}

}  // namespace pelmora
