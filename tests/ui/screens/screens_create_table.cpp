// Scenes of the create-table dialog: prefilled for a PostgreSQL target, its SQL view, and a
// validation message.
#include <QApplication>
#include <QMessageBox>
#include <QTableWidget>
#include <QTimer>

#include "db/object_factory.h"
#include "schema/table_creator.h"
#include "screens.h"
#include "support/connected_sides.h"
#include "support/test_support.h"
#include "ui/main/create_table_dlg.h"

namespace pelmora::screens {
namespace {

// Fills a five-column table with one index for a connected PostgreSQL target and saves the dialog
// in form view and in SQL view. It then provokes a validation message and saves both the message
// and the form.
void CreateTableScene(TSceneContext& ctx) {
  test::RegisterCoreClasses();
  auto pg = test::ConnectPostgres();
  auto creator = TDBObjectFactory::CreateTableCreator<TTableCreator>("Postgres");
  TTableInfo info("public", "Customer Orders");
  // Each row holds name, type, default and flag. The flag sets both the primary key and not null,
  // so only order_id gets "-1" for both, and an empty default is not stored.
  const char* columns[][4] = {{"order_id", "bigint", "", "-1"},
                              {"customer", "varchar(80)", "", "0"},
                              {"placed", "timestamp", "now", "0"},
                              {"amount", "numeric(12,2)", "0", "0"},
                              {"note", "text", "", "0"}};
  for (auto& c : columns) {
    info.Columns.push_back(c[0]);
    info.ColumnTypes.SetValue(c[0], c[1]);
    if (*c[2]) info.DefaultValues.SetValue(c[0], c[2]);
    info.PrimaryKeyFlags.SetValue(c[0], c[3]);
    info.NotNullFlags.SetValue(c[0], c[3]);
  }
  info.IndexColumns.SetValue("ix_customer", "customer,placed");
  info.IndexKinds.SetValue("ix_customer", "NON_UNIQUE");

  TCreateTableDlg dlg;
  dlg.SetCreator(creator.get());
  dlg.SetDictionary(pg->GetDictionary());
  dlg.LoadTableInfo(info);
  SaveScreen(&dlg, ctx, "create_table_form");
  dlg.ShowSqlView();
  SaveScreen(&dlg, ctx, "create_table_sql");
  dlg.ShowFormView();

  // A primary key on a text column is refused.
  dlg.grdColumns->item(4, TCreateTableDlg::clmNotNull)->setCheckState(Qt::Checked);
  dlg.grdColumns->item(4, TCreateTableDlg::clmPK)->setCheckState(Qt::Checked);
  std::string error;
  // The message box runs modally inside Validate, so a timer grabs it from within that event loop.
  // An exception there is kept in error and thrown again only after Validate has returned.
  QTimer::singleShot(100, [&] {
    try {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        SaveScreen(box, ctx, "create_table_validation_message");
        box->close();
      }
    } catch (const std::exception& e) {
      error = e.what();
    }
  });
  dlg.Validate();
  if (!error.empty()) throw std::runtime_error(error);
  // The form is saved once more after the box has closed.
  SaveScreen(&dlg, ctx, "create_table_validation_form");
}
PELMORA_SCENE("45_create_table", CreateTableScene);

}  // namespace
}  // namespace pelmora::screens
