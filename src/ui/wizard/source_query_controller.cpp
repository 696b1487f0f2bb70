/*
 * Binds the query page's SQL editor and optional Get Fields and Run buttons. The view reads and
 * writes the editor text and rejects a blank query. The controller copies that text to and from
 * TSourceQueryOptions::Sql.
 */
#include "ui/wizard/source_query_controller.h"

#include <QAbstractButton>
#include <QPlainTextEdit>

#include "platform/strings.h"
#include "session/source_options.h"
#include "ui/common/message_box.h"

namespace pelmora {

void TSourceQueryUIPackage::Bind(QWidget* owner) {
  edtSql = FindRequired<QPlainTextEdit>(owner, "edtSql", "TSynEdit");
  btnGetFields = FindOptional<QAbstractButton>(owner, "btnGetFields", "TButton");
  btnRun = FindOptional<QAbstractButton>(owner, "btnRun", "TToolButton");
}

TSourceQueryView::TSourceQueryView(TSourceQueryUIPackage& package) : p_(package) {
  // A click on the optional Get Fields button is reported as a change of this view.
  if (p_.btnGetFields)
    SetControlEvent(p_.btnGetFields, &QAbstractButton::clicked, "OnClick", [this](QObject* s) { DoChange(s); });
}

std::string TSourceQueryView::GetSql() const { return p_.edtSql->toPlainText().toStdString(); }

void TSourceQueryView::SetSql(const std::string& text) { p_.edtSql->setPlainText(QString::fromStdString(text)); }

bool TSourceQueryView::CheckInput() {
  // The text is trimmed first, so text made only of characters that Trim strips counts as no
  // query.
  if (Trim(GetSql()).empty()) {
    ShowMessage(p_.edtSql->window(), "Please input query.");
    p_.edtSql->setFocus();
    return false;
  }
  return true;
}

void TSourceQueryController::SetOptions(TDataConvertModel* model) {
  TDataConvertController::SetOptions(model);
  QueryOptions = &CheckedCast<TSourceQueryOptions>(model, "TDataConvertModel", "TSourceQueryOptions");
}

void TSourceQueryController::CreateView() {
  View = std::make_unique<TSourceQueryView>(
      CheckedCast<TSourceQueryUIPackage>(UIPackage, "TPartUIPackage", "TSourceQueryUIPackage"));
}

void TSourceQueryController::LoadOptions() {
  // Does nothing before both CreateView and SetOptions have run.
  if (View && QueryOptions) static_cast<TSourceQueryView&>(*View).SetSql(QueryOptions->Sql);
}

void TSourceQueryController::SaveOptions() {
  if (View && QueryOptions) QueryOptions->Sql = static_cast<TSourceQueryView&>(*View).GetSql();
}

}  // namespace pelmora
