/*
 * Wraps any source controller and its package so that the page also shows a read-only sample grid.
 * The package takes ownership of the inner package from the factory arguments and binds it before
 * looking up grdData. The controller likewise takes the inner controller and gives it the same
 * model. On each inner change it refills the grid from the source options before passing the
 * change on. Refill does nothing until SetOptions has given it options and InitUI has given it a
 * grid.
 */
#include "ui/wizard/show_data_source_controller.h"

#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>

#include "platform/strings.h"
#include "session/source_options.h"
#include "ui/wizard/source_ui_package.h"

namespace pelmora {

void TShowDataSourceUIPackage::InitCreated(TFactoryCreateArgs& args) {
  TSourceUIPackage::InitCreated(args);
  // Without an inner package, Bind only looks up the sample grid.
  if (args.Inner) inner_ = TakeAs<TPartUIPackage>(std::move(args.Inner), "TSourceUIPackage");
}

void TShowDataSourceUIPackage::Bind(QWidget* owner) {
  if (inner_) inner_->Bind(owner);
  grdData = FindOptional<QTableWidget>(owner, "grdData", "TStringGrid");
}

void TSourceDataGridMapper::Refill() {
  if (!grid_ || !options_) return;
  const std::vector<std::string>& names = options_->OriginColumnNames;
  const TSampleRows& rows = options_->SampleRows;
  // One extra column holds row numbers and one extra row holds column names; each count is at
  // least 2, so an empty source still shows a 2-by-2 grid.
  const int columns = std::max(2, static_cast<int>(names.size()) + 1);
  const int rowCount = std::max(2, static_cast<int>(rows.size()) + 1);
  grid_->clear();
  grid_->setColumnCount(columns);
  grid_->setRowCount(rowCount);
  grid_->horizontalHeader()->setVisible(false);
  grid_->verticalHeader()->setVisible(false);
  grid_->horizontalHeader()->setStretchLastSection(false);
  // A rough width per character: the point size when set, else the pixel size, never below 1.
  const int fontSize = std::max(1, grid_->font().pointSize() > 0 ? grid_->font().pointSize() : grid_->font().pixelSize());
  auto put = [&](int row, int column, const std::string& text) {
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid_->setItem(row, column, item);
  };
  grid_->setColumnWidth(0, 30);
  for (int c = 0; c < static_cast<int>(names.size()); ++c) {
    put(0, c + 1, names[c]);
    // A header's width is its character count times that size; for example, 10 points and
    // "Customer" give 80 pixels.
    if (!names[c].empty()) grid_->setColumnWidth(c + 1, fontSize * static_cast<int>(QString::fromStdString(names[c]).size()));
  }
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    put(r + 1, 0, std::to_string(r + 1));
    // Values past the last header column are dropped.
    for (int c = 0; c < static_cast<int>(rows[r].size()) && c + 1 < columns; ++c) {
      put(r + 1, c + 1, rows[r][c]);
      const int wanted = fontSize * static_cast<int>(QString::fromStdString(rows[r][c]).size());
      const int width = grid_->columnWidth(c + 1);
      // A column of 200 pixels or less grows to fit a longer value; a column already over 200 is
      // set to 200 when its next value is placed.
      if (width <= 200 && wanted > width) grid_->setColumnWidth(c + 1, wanted);
      else if (width > 200) grid_->setColumnWidth(c + 1, 200);
    }
  }
  if (QTableWidgetItem* corner = grid_->item(0, 0)) corner->setText({});
}

void TShowDataSourceController::InitCreated(TFactoryCreateArgs& args) {
  TSourceController::InitCreated(args);
  // The factory must supply the inner controller; otherwise this throws, naming the item type.
  if (!args.Inner) throw EPelmoraError("TShowDataSourceController: no inner source controller for " + args.ItemType);
  inner_ = TakeAs<TSourceController>(std::move(args.Inner), "TSourceController");
  SubControllers = {inner_.get()};
  inner_->OnChange = [this](QObject* sender) {
    mapper_.Refill();
    ViewChanged(sender);
  };
}

void TShowDataSourceController::SetOptions(TDataConvertModel* model) {
  TSourceController::SetOptions(model);
  inner_->SetOptions(model);
  // The model must be a TSourceOptions, whose column names and sample rows the mapper reads.
  mapper_.SetSourceOptions(&CheckedCast<TSourceOptions>(model, "TDataConvertModel", "TSourceOptions"));
}

void TShowDataSourceController::InitUI() {
  auto& package = CheckedCast<TShowDataSourceUIPackage>(UIPackage, "TPartUIPackage", "TShowDataSourceUIPackage");
  inner_->BindUIPackage(package.Inner());
  mapper_.SetGrid(package.grdData);
}

void TShowDataSourceController::SelectSourceItem(const std::string& name) { inner_->SelectSourceItem(name); }

}  // namespace pelmora
