/*
 * A modal dialog that opens one statement into a read-only grid and can show its record count.
 * Bind must come before OpenData, which throws otherwise. OpenData always detaches the model and
 * closes the query before reopening, and the destructor and ShowData end the same way. Both undo
 * in that order, so the model lets go of the query before the query closes.
 */
#include "ui/main/view_data_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "db/object_factory.h"
#include "platform/error.h"
#include "platform/uni_query.h"
#include "ui/main/pan_db_grid.h"
#include "ui/main/query_table_model.h"

namespace pelmora {

TViewDataForm::TViewDataForm(QWidget* parent)
    : QDialog(parent), qrySql_(std::make_unique<TUniQuery>()), model_(new TQueryTableModel(this)) {
  setObjectName("ViewDataForm");
  setWindowTitle("View Data");
  // The query is read 50 rows at a time.
  qrySql_->SetFetchRows(50);
  qrySql_->SetTrimFixedChar(false);
  // This is only the default; OpenData sets it again for each statement.
  qrySql_->SetQueryRecCount(true);
  qrySql_->SetParamCheck(false);

  auto* layout = new QVBoxLayout(this);
  grdData = new QTableView(this);
  grdData->setObjectName("grdData");
  grdData->setModel(model_);
  grdData->verticalHeader()->setDefaultSectionSize(grdData->fontMetrics().height() + 6);
  dbnvgr1 = new TDBNavigator(*grdData, this);
  // Only the navigation buttons stay, because the grid is used for browsing, not editing.
  for (QAction* a : {dbnvgr1->actInsert, dbnvgr1->actDelete, dbnvgr1->actPost, dbnvgr1->actCancel})
    a->setVisible(false);
  txtCount = new QLabel(this);
  txtCount->setObjectName("txtCount");
  auto* top = new QHBoxLayout;
  top->addWidget(dbnvgr1);
  top->addStretch(1);
  top->addWidget(txtCount);
  layout->addLayout(top);
  layout->addWidget(grdData, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  btnClose = new QPushButton("Close", this);
  btnClose->setObjectName("btnClose");
  bottom->addWidget(btnClose);
  layout->addLayout(bottom);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  // After each reattach the navigator's button states follow the new rows.
  connect(model_, &QAbstractItemModel::modelReset, dbnvgr1, &TDBNavigator::UpdateButtons);
  resize(800, 520);
}

TViewDataForm::~TViewDataForm() {
  model_->Detach();
  qrySql_->Close();
}

void TViewDataForm::Bind(TDBObjectFactory& factory) {
  factory_ = &factory;
  model_->Detach();
  qrySql_->SetConnection(factory.GetConnection());
  // FetchAll is off, so rows are fetched as the grid scrolls rather than all at open.
  qrySql_->SpecificOptions().SetValue("FetchAll", "False");
}

void TViewDataForm::OpenData(const std::string& statement) {
  if (!factory_) throw EPelmoraError("The data window is not bound to a database.");
  model_->Detach();
  qrySql_->Close();
  qrySql_->SetSQL(statement);
  // The connection's dictionary decides whether this statement may be counted.
  bool counting = factory_->GetDictionary()->CanUseRecordCount(statement);
  qrySql_->SetQueryRecCount(counting);
  qrySql_->Open();
  txtCount->clear();
  if (counting) {
    try {
      txtCount->setText(QString::number(qrySql_->RecordCount()) + " Records");
    } catch (const std::exception&) {
      qrySql_->SetQueryRecCount(false);
    }
  }
  model_->SetReleaseBetweenPages(!factory_->GetConnection()->IsPostgreSQL());  // see TSqlForm::OpenQuery
  model_->Attach(qrySql_.get());
  CapColumnWidths(*grdData, 200);
}

// An error from OpenData is thrown before exec, so the window never appears. On success the result
// is always true.
bool TViewDataForm::ShowData(const std::string& statement) {
  OpenData(statement);
  exec();
  model_->Detach();
  qrySql_->Close();
  return true;
}

void ViewData(TDBObjectFactory& factory, const std::string& statement, QWidget* parent) {
  // The form lives on the stack and is destroyed when the modal window closes.
  TViewDataForm form(parent);
  form.Bind(factory);
  form.ShowData(statement);
}

}  // namespace pelmora
