/*
 * Declares the source table area in three parts. A package holds the label, the table combo box
 * and an optional data button. A view keeps the schema, the Show Views flag and the last reported
 * text, and refills the list when either of the first two changes. A controller owns the view and
 * points at its TSourceTableOptions.
 */
#pragma once
// The source table box: its package, view and controller; the list follows the schema
// and Show Views.
#include <QString>
#include <string>

#include "ui/wizard/data_convert_controller.h"

class QAbstractButton;
class QComboBox;
class QLabel;

namespace pelmora {

class TDBDictionary;
class TSourceSchemaOptions;
class TSourceTableOptions;

class TSourceTableUIPackage : public TPartUIPackage {
public:
  void Bind(QWidget* owner) override;
  QLabel* lblSourceTable = nullptr;
  QComboBox* cbbSourceTable = nullptr;
  QAbstractButton* btnShowSourceTableData = nullptr;  // optional
};

class TSourceTableView : public TDataConvertView {
public:
  explicit TSourceTableView(TSourceTableUIPackage& package);
  std::string GetTableName() const;
  void SetSchema(const std::string& name);
  void SetShowViews(bool flag);
  bool GetShowViews() const { return showViews_; }
  void SelectTable(const std::string& name);
  bool CheckInput() override;

private:
  void FillTables();
  TSourceTableUIPackage& p_;
  TDBDictionary* dictionary_;
  // Empty means the dictionary's current schema.
  std::string schema_;
  bool showViews_ = false;
  QString notified_;  // the table text last reported as a change
};

class TSourceTableController : public TDataConvertController {
public:
  void SetOptions(TDataConvertModel* model) override;
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  void SchemaChanged(TSourceSchemaOptions& schemaOptions);
  void SelectTable(const std::string& name);
  // This is an unchecked downcast, valid only while View holds a TSourceTableView.
  TSourceTableView& TableView() { return static_cast<TSourceTableView&>(*View); }
  TSourceTableOptions* TableOptions = nullptr;
};

}  // namespace pelmora
