#pragma once
// The page forms of the wizards. Each page builds its work panel with the controls the page
// areas bind by object name; the packages and controllers of each area fill and read them.
#include <QDialog>

#include "ui/wizard/wizard_dlg.h"

namespace pelmora {

// Source of "TableToTable": schema, table and the first rows of the table.
class TOpenTableDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TOpenTableDlg(QWidget* parent = nullptr);
};

// Source of "QueryToTable": the query and the first rows of its result.
class TOpenQueryDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TOpenQueryDlg(QWidget* parent = nullptr);
};

// Source of both many-table kinds: the tables of a schema to include. It has no Back button.
class TSelectSourceDBSchemaDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TSelectSourceDBSchemaDlg(QWidget* parent = nullptr);
};

// Target of the one-table kinds: schema, table, load type, update key and the column map.
class TSetTableDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TSetTableDlg(QWidget* parent = nullptr);
};

// Target of "TableSetToTableSet": schema, target tables and import type.
class TSelectDestDBSchemaDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TSelectDestDBSchemaDlg(QWidget* parent = nullptr);
};

// The table map of "TableSetToTableSet".
class TItemMapDlg : public TWizardDlg {
  Q_OBJECT
public:
  explicit TItemMapDlg(QWidget* parent = nullptr);
};

// The summary with run options; with a preview grid when the target is one table.
class TPreviewSummaryDlg : public TSummaryDlg {
  Q_OBJECT
public:
  explicit TPreviewSummaryDlg(QWidget* parent = nullptr);

protected:
  TPreviewSummaryDlg(const QString& name, bool withPreview, QWidget* parent);
};

class TSimpleSummaryDlg : public TPreviewSummaryDlg {
  Q_OBJECT
public:
  explicit TSimpleSummaryDlg(QWidget* parent = nullptr);
};

// The run page of the one-table kinds.
class TOutputDlg : public TConvertDlg {
  Q_OBJECT
public:
  explicit TOutputDlg(QWidget* parent = nullptr);

protected:
  TOutputDlg(const QString& name, bool withBatch, QWidget* parent);
};

// The run page of the many-table kinds: also the progress over the tables.
class TOutputAllDlg : public TOutputDlg {
  Q_OBJECT
public:
  explicit TOutputAllDlg(QWidget* parent = nullptr);
};

// The column map of one table pair, opened modally from the table map.
class TMapFieldsDlg : public QDialog {
  Q_OBJECT
public:
  explicit TMapFieldsDlg(QWidget* parent = nullptr);
};

}  // namespace pelmora
