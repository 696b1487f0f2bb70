#pragma once
// The result grid of the SQL window: record numbers in the indicator column (which widens with
// the numbers' digits and never narrows), and four selections that decide what Copy puts on the
// clipboard: a column (its title click), a row (its indicator click), a cell, or all (the corner).
// TDBNavigator is the record toolbar above a grid.
#include <QHeaderView>
#include <QTableView>
#include <QToolBar>
#include <memory>
#include <string>

namespace pelmora {

class TQueryTableModel;
class TPanDBGrid;

class TDBGridSelectOptions {
public:
  enum TMode { smNone = 0, smColumn = 1, smRow = 2, smCell = 3, smAll = 4 };
  explicit TDBGridSelectOptions(TPanDBGrid& grid) : grid_(grid) {}

  int Mode() const { return mode_; }
  int ColumnIndex() const { return columnIndex_; }
  void SelectColumn(int index);
  void SelectRow();
  void SelectCell(int columnIndex);
  void SelectAll();
  void ResetColors();
  // The text of the selection (see CopySelection); empty with nothing selected or no records.
  std::string SelectionText();
  // Puts SelectionText on the clipboard; does nothing when it is empty.
  void CopySelection();

private:
  TPanDBGrid& grid_;
  int mode_ = smNone;
  int columnIndex_ = -1;
};

// The vertical header of a TPanDBGrid: record numbers, IndicatorWidth pixels wide.
class TIndicatorHeader : public QHeaderView {
  Q_OBJECT
public:
  explicit TIndicatorHeader(QWidget* parent);
  int IndicatorWidth() const { return indicatorWidth_; }

protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
  mutable int indicatorWidth_ = 30;
};

class TPanDBGrid : public QTableView {
  Q_OBJECT
public:
  explicit TPanDBGrid(QWidget* parent = nullptr);
  ~TPanDBGrid() override;

  TQueryTableModel* DataModel() const;
  TDBGridSelectOptions& SelectOptions() { return *selectOptions_; }
  int IndicatorWidth() const { return indicator_->IndicatorWidth(); }
  // True while a result is shown.
  bool Active() const;
  void CopySelection() { selectOptions_->CopySelection(); }

  void selectAll() override;

signals:
  // A data cell was clicked (after the selection was taken).
  void cellClicked(const QModelIndex& index);

private:
  TIndicatorHeader* indicator_;
  std::unique_ptr<TDBGridSelectOptions> selectOptions_;
};

// Sizes the columns to their contents, none wider than maxWidth.
void CapColumnWidths(QTableView& grid, int maxWidth);

// First, prior, next and last record; insert, delete, post and cancel while the grid is editable.
class TDBNavigator : public QToolBar {
  Q_OBJECT
public:
  TDBNavigator(QTableView& grid, QWidget* parent = nullptr);
  // Enables the buttons for the grid's model state.
  void UpdateButtons();

  QAction* actFirst;
  QAction* actPrior;
  QAction* actNext;
  QAction* actLast;
  QAction* actInsert;
  QAction* actDelete;
  QAction* actPost;
  QAction* actCancel;

signals:
  void postClicked();

private:
  void MoveTo(int row);
  TQueryTableModel* Model() const;
  QTableView& grid_;
};

}  // namespace pelmora
