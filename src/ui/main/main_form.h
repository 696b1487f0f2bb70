#pragma once
// The main window (object name "MainForm", title "Pelmora"). For now an empty frame; the
// window application runs its message loop until this window closes.
#include <QMainWindow>

namespace pelmora {

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(QWidget* parent = nullptr);

signals:
  // Emitted when the window has accepted a close request.
  void closed();

protected:
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace pelmora
