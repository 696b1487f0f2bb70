#pragma once
// The run page's widgets as the outputers and progress monitors see them. All calls come on the
// window thread (the run processes pending events between rows), so the adapters write straight
// into the widgets.
#include <string>
#include <vector>

#include "run/outputer.h"
#include "run/progress_monitor.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTableWidget;

namespace pelmora {

class TQtProgressBar : public TProgressBarControl {
public:
  explicit TQtProgressBar(QProgressBar* bar) : bar_(bar) {}
  int GetMax() const override;
  void SetMax(int max) override;
  int GetPosition() const override;
  void SetPosition(int position) override;
  void Repaint() override;

private:
  QProgressBar* bar_;
};

class TQtLabel : public TLabelControl {
public:
  explicit TQtLabel(QLabel* label) : label_(label) {}
  std::string GetText() const override;
  void SetText(const std::string& text) override;
  void SetHint(const std::string& hint) override;
  void SetShowHint(bool show) override { showHint_ = show; }
  void SetFontColor(TColorBGR color) override;
  void Repaint() override;

private:
  QLabel* label_;
  bool showHint_ = false;
};

class TQtMessageList : public TMessageListControl {
public:
  explicit TQtMessageList(QPlainTextEdit* memo) : memo_(memo) {}
  void Clear() override;
  void AddLine(const std::string& text) override;

private:
  QPlainTextEdit* memo_;
};

// A QTableWidget item grid. A column's kind and list choices are kept in its header item
// (Qt::UserRole + 1: "button" or "list"; Qt::UserRole + 2: the choices); cells of the result
// column are coloured by their text.
class TQtBatchGrid : public TBatchGridControl {
public:
  explicit TQtBatchGrid(QTableWidget* grid, int resultColumn = -1) : grid_(grid), resultColumn_(resultColumn) {}
  int RowCount() const override;
  std::string GetCell(int column, int row) const override;
  void SetCell(int column, int row, const std::string& text) override;
  TColumnKind ColumnKind(int column) const override;
  std::vector<std::string> ListItems(int column) const override;
  void AddListItem(int column, const std::string& item) override;

private:
  QTableWidget* grid_;
  int resultColumn_;
};

}  // namespace pelmora
