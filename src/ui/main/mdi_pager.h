#pragma once
// The tab bar of the main window's child windows: one tab per MDI child, tied to it by the
// child's sub-window. Selecting a tab brings its child to the front; closing a child removes its
// tab and activates the tab before it (the last one when the first closed); a tab's popup menu
// closes or renames it.
#include <QDialog>
#include <QObject>
#include <functional>
#include <string>

class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTabBar;

namespace pelmora {

// "Rename Tab Name": the current caption and an edit prefilled with it.
class TTabRenameDlg : public QDialog {
  Q_OBJECT
public:
  TTabRenameDlg(const QString& current, QWidget* parent = nullptr);
  QString NewName() const;

private:
  QLineEdit* edtNewName_;
};

class TMDIPager : public QObject {
  Q_OBJECT
public:
  // The tab bar is shown only while a child is open.
  TMDIPager(QMdiArea* area, QTabBar* tabs, QWidget* frame);

  // Creates the child (owned by the frame from then on), shows it maximized with a tab of that
  // caption and makes it the active one. When create raises, "System Error" says so and nullptr
  // is returned.
  QWidget* OpenChild(const std::function<QWidget*()>& create, const QString& caption);
  void ActivatePage(int index);
  // Closes every child, last first.
  void CloseAll();
  int PageCount() const;
  int ActivePage() const;
  QWidget* Child(int index) const;
  QTabBar* Tabs() const { return tabs_; }

  // The popup menu's commands on the tab at index.
  void ClosePage(int index);
  // Shows the rename dialog; a name that is blank after trimming changes nothing.
  void RenamePage(int index);
  // Renames without asking (what the dialog's OK does).
  void SetPageCaption(int index, const QString& caption);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  int IndexOf(QMdiSubWindow* window) const;
  void ChildDestroyed(QObject* window);
  void ShowTabMenu(const QPoint& pos);

  QMdiArea* area_;
  QTabBar* tabs_;
  QWidget* frame_;
  QMenu* menu_;
  int menuIndex_ = -1;
};

}  // namespace pelmora
