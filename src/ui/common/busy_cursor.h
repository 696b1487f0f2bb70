#pragma once
// The hourglass for the length of a long action (a connect, a catalogue read, a drop), restored
// however the action ends.
#include <QApplication>
#include <QWidget>

namespace pelmora {

class TBusyCursor {
public:
  explicit TBusyCursor(QWidget* widget = nullptr) : widget_(widget) {
    if (widget_) widget_->setCursor(Qt::WaitCursor);
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~TBusyCursor() {
    QApplication::restoreOverrideCursor();
    if (widget_) widget_->unsetCursor();
  }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
  QWidget* widget_;
};

}  // namespace pelmora
