/*
 * Builds each wizard page's controls inside the pnlWork panel that TWizardDlg provides, plus one
 * stand-alone column-map dialog. The controls carry fixed object names (cbbSourceSchema, grdData,
 * btnSelectAll, ...) because the page areas find them by name rather than through members.
 * Renaming an object therefore breaks that binding, while moving it within a layout does not. The
 * helpers in the anonymous namespace give all pages the same defaults. The summary and run pages
 * each share one constructor, with a flag that adds the optional preview grid or batch progress
 * block.
 */
#include "ui/wizard/wizard_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>

#include "ui/common/file_name_edit.h"

namespace pelmora {

namespace {

QLabel* NewLabel(QWidget* parent, const char* name, const char* caption) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  return label;
}

// editable decides whether the user may type a value that is not in the list. The width floor
// keeps an empty combo from collapsing before its items arrive.
QComboBox* NewCombo(QWidget* parent, const char* name, bool editable) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->setEditable(editable);
  combo->setMinimumWidth(180);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  return combo;
}

QPushButton* NewButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  // Auto-default is off, so Enter inside a page still goes to the dialog's default button rather
  // than to whichever button has focus.
  button->setAutoDefault(false);
  return button;
}

QSpinBox* NewSpin(QWidget* parent, const char* name) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  // The range starts at 0, and that minimum is the value at which the row-count spin shows its
  // special value text; the upper end admits any non-negative int.
  spin->setRange(0, INT_MAX);
  spin->setMinimumWidth(100);
  spin->setAccelerated(true);
  return spin;
}

QLabel* MaxRowsLabel(QWidget* parent) {
  auto* label = new QLabel("Max show 10 records in this grid", parent);
  label->setObjectName("lblMaxShow");
  // Disabled so it shows as greyed hint text.
  label->setEnabled(false);
  return label;
}

// Select All / Select None under a check-box grid.
QHBoxLayout* SelectButtons(QWidget* parent) {
  // The returned row has no parent yet; the caller adds it to its own layout. Every page that uses
  // it gets the same two button object names.
  auto* row = new QHBoxLayout();
  row->addWidget(NewButton(parent, "btnSelectAll", "Select All"));
  row->addWidget(NewButton(parent, "btnSelectNone", "Select None"));
  row->addStretch(1);
  return row;
}

void SetBuddy(QLabel* label, QWidget* control) { label->setBuddy(control); }

}  // namespace

TOpenTableDlg::TOpenTableDlg(QWidget* parent) : TWizardDlg("OpenTableDlg", parent) {
  auto* layout = new QGridLayout(pnlWork);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* schemaLabel = NewLabel(pnlWork, "lblSourceSchema", "Schema");
  auto* schema = NewCombo(pnlWork, "cbbSourceSchema", false);
  auto* views = new QCheckBox("Show Views", pnlWork);
  views->setObjectName("chkShowViews");
  auto* tableLabel = NewLabel(pnlWork, "lblSourceTable", "Table");
  // The schema list only offers existing choices, while a table name may also be typed.
  auto* table = NewCombo(pnlWork, "cbbSourceTable", true);
  SetBuddy(schemaLabel, schema);
  SetBuddy(tableLabel, table);
  layout->addWidget(schemaLabel, 0, 0);
  layout->addWidget(schema, 0, 1);
  layout->addWidget(views, 0, 2);
  layout->addWidget(tableLabel, 1, 0);
  // The table combo spans columns 1 and 2, so it lines up under the schema combo plus the Show
  // Views box.
  layout->addWidget(table, 1, 1, 1, 2);
  QTableWidget* grid = NewDataGrid(pnlWork, "grdData");
  layout->addWidget(grid, 2, 0, 1, 3);
  layout->addWidget(MaxRowsLabel(pnlWork), 3, 0, 1, 3);
  layout->setColumnStretch(1, 1);
  // Column 1 and the grid row absorb resizing, so the labels keep their width and the grid grows.
  layout->setRowStretch(2, 1);
  // Tab order follows the reading order: schema, views, table, then grid.
  setTabOrder(schema, views);
  setTabOrder(views, table);
  setTabOrder(table, grid);
}

TOpenQueryDlg::TOpenQueryDlg(QWidget* parent) : TWizardDlg("OpenQueryDlg", parent) {
  auto* layout = new QVBoxLayout(pnlWork);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* queryLabel = NewLabel(pnlWork, "lblQuery", "Query");
  auto* sql = new QPlainTextEdit(pnlWork);
  sql->setObjectName("edtSql");
  sql->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Tab moves focus out of the editor instead of inserting a tab character.
  sql->setTabChangesFocus(true);
  SetBuddy(queryLabel, sql);
  auto* show = NewButton(pnlWork, "btnGetFields", "Show Data");
  auto* top = new QHBoxLayout();
  top->addWidget(queryLabel);
  top->addStretch(1);
  top->addWidget(show);
  layout->addLayout(top);
  // Stretch 2 against the grid's 3: extra height goes two fifths to the query and three fifths to
  // the data grid.
  layout->addWidget(sql, 2);
  QTableWidget* grid = NewDataGrid(pnlWork, "grdData");
  layout->addWidget(grid, 3);
  layout->addWidget(MaxRowsLabel(pnlWork));
}

TSelectSourceDBSchemaDlg::TSelectSourceDBSchemaDlg(QWidget* parent) : TWizardDlg("SelectSourceDBSchemaDlg", parent) {
  btnBack->setVisible(false);  // the first page of its wizards
  auto* layout = new QGridLayout(pnlWork);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* schemaLabel = NewLabel(pnlWork, "lblSourceSchema", "Schema");
  auto* schema = NewCombo(pnlWork, "cbbSourceSchema", true);
  SetBuddy(schemaLabel, schema);
  auto* views = new QCheckBox("Show Views", pnlWork);
  views->setObjectName("chkShowViews");
  layout->addWidget(schemaLabel, 0, 0);
  layout->addWidget(schema, 0, 1);
  layout->addWidget(views, 0, 2);
  QTableWidget* grid = NewGrid(pnlWork, "grdTableList",
                               {{"clmSourceInclude", "Include", "check"}, {"clmSourceTable", "Table", "button"}});
  grid->setColumnWidth(0, 60);
  layout->addWidget(grid, 1, 0, 1, 3);
  layout->addLayout(SelectButtons(pnlWork), 2, 0, 1, 3);
  layout->setColumnStretch(1, 1);
  layout->setRowStretch(1, 1);
}

TSetTableDlg::TSetTableDlg(QWidget* parent) : TWizardDlg("SetTableDlg", parent) {
  auto* layout = new QGridLayout(pnlWork);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* schemaLabel = NewLabel(pnlWork, "lblDestSchema", "Schema");
  auto* schema = NewCombo(pnlWork, "cbbDestSchema", true);
  SetBuddy(schemaLabel, schema);
  auto* tableLabel = NewLabel(pnlWork, "lbl3", "Table");
  auto* table = NewCombo(pnlWork, "cbbDestTable", false);
  SetBuddy(tableLabel, table);
  auto* newTable = new QToolButton(pnlWork);
  newTable->setObjectName("btnNewTable");
  newTable->setToolTip("Create New Table");
  newTable->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
  auto* refresh = new QToolButton(pnlWork);
  refresh->setObjectName("btnRefreshTables");
  refresh->setToolTip("Refresh Tables");
  refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  auto* loadLabel = NewLabel(pnlWork, "lbl1", "Load Type ");
  auto* load = NewCombo(pnlWork, "cbbLoadType", false);
  // The order fixes the indexes: Append is 0 and selected at start, Replace 1, Update 2, Upsert 3.
  // Anything that reads the choice by index depends on this order.
  load->addItems({"Append", "Replace", "Update", "Upsert"});
  load->setCurrentIndex(0);
  load->setMinimumWidth(120);
  SetBuddy(loadLabel, load);
  auto* keyLabel = NewLabel(pnlWork, "lblUpdateKey", "Update Key");
  auto* key = NewCombo(pnlWork, "cbbUpdateKey", true);
  SetBuddy(keyLabel, key);
  // The update key label and combo start hidden; nothing in this constructor shows them again.
  keyLabel->setVisible(false);
  key->setVisible(false);

  auto* tableRow = new QHBoxLayout();
  // The table combo takes the spare width, and the two tool buttons keep their own size.
  tableRow->addWidget(table, 1);
  tableRow->addWidget(newTable);
  tableRow->addWidget(refresh);
  auto* loadRow = new QHBoxLayout();
  loadRow->addWidget(load);
  loadRow->addSpacing(12);
  loadRow->addWidget(keyLabel);
  loadRow->addWidget(key, 1);
  layout->addWidget(schemaLabel, 0, 0);
  layout->addWidget(schema, 0, 1);
  layout->addWidget(tableLabel, 1, 0);
  layout->addLayout(tableRow, 1, 1);
  layout->addWidget(loadLabel, 2, 0);
  layout->addLayout(loadRow, 2, 1);
  layout->addWidget(NewLabel(pnlWork, "lbl4", "Columns Map"), 3, 0, 1, 2);
  QTableWidget* grid = NewGrid(pnlWork, "grdFields",
                               {{"clmInclude", "Include", "check"},
                                {"clmFileData", "File Column", "text"},
                                {"clmFieldName", "Table Field", "list"},
                                {"clmDataFormat", "Date/Number Format", "combo"},
                                {"clmNullIf", "NULLIF", "text"}});
  // The two name columns share the width; the others keep theirs.
  grid->horizontalHeader()->setStretchLastSection(false);
  for (int c : {1, 2}) grid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
  // Fixed widths matter only for columns 0, 3 and 4, because columns 1 and 2 are in Stretch mode
  // and follow the view width.
  grid->setColumnWidth(0, 56);
  grid->setColumnWidth(3, 150);
  grid->setColumnWidth(4, 70);
  layout->addWidget(grid, 4, 0, 1, 2);
  layout->addLayout(SelectButtons(pnlWork), 5, 0, 1, 2);
  layout->setColumnStretch(1, 1);
  layout->setRowStretch(4, 1);
}

TSelectDestDBSchemaDlg::TSelectDestDBSchemaDlg(QWidget* parent) : TWizardDlg("SelectDestDBSchemaDlg", parent) {
  auto* layout = new QGridLayout(pnlWork);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* schemaLabel = NewLabel(pnlWork, "lblDestSchema", "Schema");
  auto* schema = NewCombo(pnlWork, "cbbDestSchema", true);
  SetBuddy(schemaLabel, schema);
  layout->addWidget(schemaLabel, 0, 0);
  layout->addWidget(schema, 0, 1);
  QTableWidget* grid = NewGrid(pnlWork, "grdTableList", {{"clmDestTable", "Table", "button"}});
  layout->addWidget(grid, 1, 0, 1, 2);
  layout->addWidget(NewLabel(pnlWork, "lblSaveType", "Import Type"), 2, 0, 1, 2);
  auto* group = new QGroupBox(pnlWork);
  group->setObjectName("rgConvertType");
  auto* radios = new QHBoxLayout(group);
  // i both numbers the radio names and picks the checked button. Replace becomes rgConvertType0
  // and is checked, Append becomes rgConvertType1, and Struct Only becomes rgConvertType2.
  int i = 0;
  for (const char* item : {"Replace", "Append", "Struct Only"}) {
    auto* radio = new QRadioButton(item, group);
    radio->setObjectName(QString("rgConvertType%1").arg(i));
    radio->setChecked(i++ == 0);
    // Equal stretch spreads the three buttons evenly across the group.
    radios->addWidget(radio, 1);
  }
  layout->addWidget(group, 3, 0, 1, 2);
  layout->setColumnStretch(1, 1);
  layout->setRowStretch(1, 1);
}

TItemMapDlg::TItemMapDlg(QWidget* parent) : TWizardDlg("ItemMapDlg", parent) {
  auto* layout = new QVBoxLayout(pnlWork);
  layout->setContentsMargins(0, 0, 0, 0);
  QTableWidget* grid = NewGrid(pnlWork, "grdTables",
                               {{"clmInclude", "Include", "check"},
                                {"clmSourceTable", "Source Item", "button"},
                                {"clmDestTable", "Destination Item", "list"},
                                {"clmFields", "Fields", "image"},
                                {"clmResult", "Result", "text"},
                                {"clmRows", "Rows", "button"}});
  grid->setColumnWidth(0, 56);
  grid->setColumnWidth(1, 150);
  grid->setColumnWidth(2, 150);
  // The Result and Rows columns start hidden; this constructor never shows them.
  grid->setColumnHidden(4, true);
  grid->setColumnHidden(5, true);
  layout->addWidget(grid, 1);
  layout->addLayout(SelectButtons(pnlWork));
}

// Delegates with the preview grid turned on; TSimpleSummaryDlg passes false instead.
TPreviewSummaryDlg::TPreviewSummaryDlg(QWidget* parent) : TPreviewSummaryDlg("PreviewSummaryDlg", true, parent) {}

TPreviewSummaryDlg::TPreviewSummaryDlg(const QString& name, bool withPreview, QWidget* parent)
    : TSummaryDlg(name, parent) {
  auto* layout = new QGridLayout(pnlWork);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(NewLabel(pnlWork, "lbl1", "Summary"), 0, 0, 1, 6);
  auto* summary = new QPlainTextEdit(pnlWork);
  summary->setObjectName("memSummary");
  summary->setReadOnly(true);
  summary->setTabChangesFocus(true);
  summary->setMinimumHeight(60);
  layout->addWidget(summary, 1, 0, 1, 6);

  auto* rowsLabel = NewLabel(pnlWork, "lbl2", "Convert Rows ");
  auto* rows = NewCombo(pnlWork, "cbbConvertRows", false);
  rows->addItems({"All", "Part"});
  rows->setMinimumWidth(90);
  SetBuddy(rowsLabel, rows);
  auto* count = NewSpin(pnlWork, "edtConvertRows");
  // 0 rows in a "Part" choice takes every row after the skipped ones.
  count->setSpecialValueText("All rows");
  count->setToolTip("Rows to convert; 0 converts every row after the skipped ones");
  auto* skipLabel = NewLabel(pnlWork, "lblSkipRows", "Skip Rows");
  auto* skip = NewSpin(pnlWork, "edtSkipRows");
  SetBuddy(skipLabel, skip);
  auto* errorsLabel = NewLabel(pnlWork, "lblErrorsToAllow", "Errors to allow");
  auto* errors = NewSpin(pnlWork, "edtErrorsToAllow");
  SetBuddy(errorsLabel, errors);
  auto* logLabel = NewLabel(pnlWork, "Label1", "Log File");
  auto* log = new TFileNameEdit(pnlWork);
  log->setObjectName("edtLogFile");
  SetBuddy(logLabel, log);

  layout->addWidget(rowsLabel, 2, 0);
  layout->addWidget(rows, 2, 1);
  layout->addWidget(count, 2, 2);
  layout->addWidget(skipLabel, 2, 3, Qt::AlignRight);
  layout->addWidget(skip, 2, 4);
  layout->addWidget(errorsLabel, 3, 0);
  // The errors spin spans columns 1 and 2 but is left-aligned, so it keeps its natural width.
  layout->addWidget(errors, 3, 1, 1, 2, Qt::AlignLeft);
  layout->addWidget(logLabel, 4, 0);
  layout->addWidget(log, 4, 1, 1, 5);
  // Column 5 is empty in rows 2 and 3, so its stretch keeps the spins at the left while the log
  // edit, spanning columns 1 to 5, widens.
  layout->setColumnStretch(5, 1);
  // With a preview, the summary memo and the preview grid share extra height 1:2; without one, the
  // memo takes all of it.
  if (withPreview) {
    layout->addWidget(NewLabel(pnlWork, "Label2", "Preview"), 5, 0, 1, 6);
    QTableWidget* preview = NewDataGrid(pnlWork, "grdPreview");
    layout->addWidget(preview, 6, 0, 1, 6);
    layout->setRowStretch(1, 1);
    layout->setRowStretch(6, 2);
  } else {
    layout->setRowStretch(1, 1);
  }
  setTabOrder(summary, rows);
  setTabOrder(rows, count);
  setTabOrder(count, skip);
  setTabOrder(skip, errors);
  setTabOrder(errors, log);
}

TSimpleSummaryDlg::TSimpleSummaryDlg(QWidget* parent) : TPreviewSummaryDlg("SimpleSummaryDlg", false, parent) {}

// Delegates without the batch block; TOutputAllDlg passes true instead.
TOutputDlg::TOutputDlg(QWidget* parent) : TOutputDlg("OutputDlg", false, parent) {}

TOutputDlg::TOutputDlg(const QString& name, bool withBatch, QWidget* parent) : TConvertDlg(name, parent) {
  auto* layout = new QGridLayout(pnlWork);
  layout->setContentsMargins(0, 0, 0, 0);
  int row = 0;
  // Each call adds three rows: notify text, then the bar with its percent label, then the message.
  // It advances the shared row counter by reference, so later widgets land below.
  auto addProgress = [&](const char* notify, const char* bar, const char* percent, const char* message) {
    auto* notifyLabel = NewLabel(pnlWork, notify, "");
    notifyLabel->setWordWrap(true);
    layout->addWidget(notifyLabel, row++, 0, 1, 2);
    auto* progress = new QProgressBar(pnlWork);
    progress->setObjectName(bar);
    // The bar draws no text of its own; a separate right-aligned label sits beside it.
    progress->setTextVisible(false);
    progress->setValue(0);
    auto* percentLabel = NewLabel(pnlWork, percent, "");
    percentLabel->setMinimumWidth(48);
    percentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(progress, row, 0);
    layout->addWidget(percentLabel, row++, 1);
    auto* messageLabel = NewLabel(pnlWork, message, "");
    messageLabel->setWordWrap(true);
    // The message text can be selected with the mouse, so it can be copied.
    messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(messageLabel, row++, 0, 1, 2);
  };
  // With the batch block, batch takes rows 0 to 2 and convert rows 3 to 5, then the "Output" label
  // goes on row 6 and the memo on row 7. Without it, convert takes rows 0 to 2, the label row 3
  // and the memo row 4.
  if (withBatch) addProgress("lblBatchNotify", "pbBatch", "lblBatchPercent", "lblBatchMessage");
  addProgress("lblNotify", "pbConvert", "lblPercent", "lblMessage");
  layout->addWidget(NewLabel(pnlWork, "lbl1", "Output"), row++, 0, 1, 2);
  auto* output = new QPlainTextEdit(pnlWork);
  output->setObjectName("memOutput");
  output->setReadOnly(true);
  // NoWrap keeps each output line on one row and scrolls sideways for long lines.
  output->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(output, row, 0, 1, 2);
  // Only the memo row stretches, so the progress rows stay compact.
  layout->setRowStretch(row, 1);
  layout->setColumnStretch(0, 1);
}

TOutputAllDlg::TOutputAllDlg(QWidget* parent) : TOutputDlg("OutputAllDlg", true, parent) {}

// A plain QDialog, not a wizard page. It has no step list and no Back or Next, closes with accept
// or reject, and builds its grid directly on the dialog.
TMapFieldsDlg::TMapFieldsDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("MapFieldsDlg");
  setWindowTitle("Map Fields");
  resize(560, 380);
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);
  QTableWidget* grid = NewGrid(this, "grdFields",
                               {{"clmInclude", "Include", "check"},
                                {"clmSourceField", "Source Field", "text"},
                                {"clmDestField", "Destination Field", "list"},
                                {"clmDateFormat", "Date Format", "combo"},
                                {"clmNullIf", "NULLIF", "text"}});
  grid->setColumnWidth(0, 56);
  grid->setColumnWidth(1, 140);
  grid->setColumnWidth(2, 140);
  // The NULLIF column starts hidden; nothing here shows it.
  grid->setColumnHidden(4, true);
  layout->addWidget(grid, 1);
  auto* buttons = SelectButtons(this);
  auto* ok = NewButton(this, "OKBtn", "OK");
  auto* cancel = NewButton(this, "CancelBtn", "Cancel");
  ok->setDefault(true);
  // OK and Cancel are added after the Select row's stretch, so they sit at the right of the same
  // row. OK is the default button and its auto-default is off, so Enter accepts.
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace pelmora
