/*
 * Adapts Qt widgets to the program's output interfaces: a progress bar, a label, a message list
 * and a batch grid, each forwarding calls to the widget it wraps. The grid keeps per-column
 * metadata on its header items: the column kind under Qt::UserRole + 1 and the list choices under
 * Qt::UserRole + 2. It also colours the result column's text by ResultColor.
 */
#include "ui/wizard/window_outputers.h"

#include <QColor>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStringList>
#include <QTableWidget>

namespace pelmora {

namespace {
// Colours are stored blue-green-red with red in the lowest byte, so 0x0000FF gives QColor(255, 0,
// 0).
QColor FromBGR(TColorBGR color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }
}  // namespace

int TQtProgressBar::GetMax() const { return bar_->maximum(); }
void TQtProgressBar::SetMax(int max) { bar_->setMaximum(max); }
// Negative values read as 0, since QProgressBar reports minimum - 1 after a reset.
int TQtProgressBar::GetPosition() const { return bar_->value() < 0 ? 0 : bar_->value(); }
void TQtProgressBar::SetPosition(int position) { bar_->setValue(position); }
void TQtProgressBar::Repaint() { bar_->update(); }

std::string TQtLabel::GetText() const { return label_->text().toStdString(); }
void TQtLabel::SetText(const std::string& text) { label_->setText(QString::fromStdString(text)); }
void TQtLabel::SetHint(const std::string& hint) {
  // With showHint_ off, the tooltip is cleared instead of set.
  label_->setToolTip(showHint_ ? QString::fromStdString(hint) : QString());
}
void TQtLabel::SetFontColor(TColorBGR color) {
  QPalette palette = label_->palette();
  palette.setColor(QPalette::WindowText, FromBGR(color));
  label_->setPalette(palette);
}
void TQtLabel::Repaint() { label_->update(); }

void TQtMessageList::Clear() { memo_->clear(); }
void TQtMessageList::AddLine(const std::string& text) { memo_->appendPlainText(QString::fromStdString(text)); }

int TQtBatchGrid::RowCount() const { return grid_->rowCount(); }

std::string TQtBatchGrid::GetCell(int column, int row) const {
  // QTableWidget::item takes the row first, while this interface takes the column first.
  const QTableWidgetItem* item = grid_->item(row, column);
  return item ? item->text().toStdString() : std::string();
}

void TQtBatchGrid::SetCell(int column, int row, const std::string& text) {
  QTableWidgetItem* item = grid_->item(row, column);
  // An empty cell has no item yet, so one is made and handed to the grid, which owns it.
  if (!item) {
    item = new QTableWidgetItem();
    grid_->setItem(row, column, item);
  }
  item->setText(QString::fromStdString(text));
  if (column == resultColumn_) item->setForeground(FromBGR(ResultColor(text)));
}

TBatchGridControl::TColumnKind TQtBatchGrid::ColumnKind(int column) const {
  const QTableWidgetItem* header = grid_->horizontalHeaderItem(column);
  // A missing header or an unknown tag makes the column plain text.
  const QString kind = header ? header->data(Qt::UserRole + 1).toString() : QString();
  if (kind == "list") return TColumnKind::List;
  if (kind == "button") return TColumnKind::Button;
  return TColumnKind::Text;
}

std::vector<std::string> TQtBatchGrid::ListItems(int column) const {
  std::vector<std::string> items;
  if (const QTableWidgetItem* header = grid_->horizontalHeaderItem(column))
    for (const QString& s : header->data(Qt::UserRole + 2).toStringList()) items.push_back(s.toStdString());
  return items;
}

void TQtBatchGrid::AddListItem(int column, const std::string& item) {
  QTableWidgetItem* header = grid_->horizontalHeaderItem(column);
  // A column without a header item cannot hold choices, so the item is dropped.
  if (!header) return;
  QStringList items = header->data(Qt::UserRole + 2).toStringList();
  items << QString::fromStdString(item);
  header->setData(Qt::UserRole + 2, items);
}

}  // namespace pelmora
