/*
 * Keeps a QTabBar in step with the sub-windows of a QMdiArea: each tab's data holds a pointer to
 * its QMdiSubWindow, and every lookup goes through that pointer rather than through any ordering
 * of the area. OpenChild wraps a created widget in a frameless sub-window, adds its tab and
 * activates it; when a sub-window is deleted, ChildDestroyed removes its tab and activates a
 * neighbour. Tab selection, sub-window activation and the tab popup menu all lead to ActivatePage
 * or a tab index change, and tab signals are blocked wherever an index is set in code so the tab
 * side and the area side do not re-enter each other. An event filter on each sub-window copies the
 * child's title changes onto its tab.
 */
#include "ui/main/mdi_pager.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <QVBoxLayout>

#include "ui/common/guarded.h"
#include "ui/common/message_box.h"

namespace pelmora {

namespace {
// The tab's tie to its child.
QMdiSubWindow* WindowOfTab(const QTabBar* tabs, int index) {
  // Reads back the pointer OpenChild stored; the cast is static, so every tab must have been added
  // by OpenChild.
  return static_cast<QMdiSubWindow*>(tabs->tabData(index).value<QObject*>());
}
}  // namespace

// Builds a two-row form (the current name as a label, the new name as an edit) above OK and
// Cancel; NewName reads the edit after exec returns.
TTabRenameDlg::TTabRenameDlg(const QString& current, QWidget* parent) : QDialog(parent) {
  setObjectName("TabRenameDlg");
  setWindowTitle("Rename Tab Name");
  auto* form = new QFormLayout;
  auto* currentName = new QLabel(current, this);
  currentName->setObjectName("lblCurrentName");
  form->addRow("Current Tab name: ", currentName);
  edtNewName_ = new QLineEdit(current, this);
  edtNewName_->setObjectName("edtNewName");
  // Selecting the prefilled text means typing replaces the old caption instead of appending to it.
  edtNewName_->selectAll();
  form->addRow("New Tab name: ", edtNewName_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  setMinimumWidth(360);
}

QString TTabRenameDlg::NewName() const { return edtNewName_->text(); }

// The menu and the pager are parented to the frame, so both are deleted with it.
TMDIPager::TMDIPager(QMdiArea* area, QTabBar* tabs, QWidget* frame)
    : QObject(frame), area_(area), tabs_(tabs), frame_(frame) {
  tabs_->setVisible(false);
  tabs_->setContextMenuPolicy(Qt::CustomContextMenu);
  tabs_->setExpanding(false);
  tabs_->setDocumentMode(true);
  menu_ = new QMenu(frame_);
  menu_->setObjectName("pmTabs");
  QAction* close = menu_->addAction("Close");
  close->setObjectName("actCloseTab");
  QAction* rename = menu_->addAction("Rename");
  rename->setObjectName("actRenameTab");
  // menuIndex_ is the tab that was under the cursor when the menu opened; Guarded keeps exceptions
  // from the close or rename out of Qt's signal delivery.
  connect(close, &QAction::triggered, this, [this] { Guarded([this] { ClosePage(menuIndex_); }); });
  connect(rename, &QAction::triggered, this, [this] { Guarded([this] { RenamePage(menuIndex_); }); });
  connect(tabs_, &QTabBar::customContextMenuRequested, this, &TMDIPager::ShowTabMenu);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    // currentChanged reports -1 once the last tab is removed; that case has no child to activate.
    if (index >= 0) ActivatePage(index);
  });
  // A child activated another way (the Window menu) selects its tab.
  connect(area_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
    const int index = IndexOf(window);
    if (index >= 0 && index != tabs_->currentIndex()) {
      // Blocking stops currentChanged from calling ActivatePage for a window the area has just
      // activated.
      QSignalBlocker block(tabs_);
      tabs_->setCurrentIndex(index);
    }
  });
}

QWidget* TMDIPager::OpenChild(const std::function<QWidget*()>& create, const QString& caption) {
  QWidget* form = nullptr;
  try {
    // An exception from create is treated like a null result and reported below.
    form = create();
  } catch (const std::exception&) {
    form = nullptr;
  }
  if (!form) {
    ShowMessage(frame_, "Form create error, please send mail to support@pelmora.example!", QMessageBox::Critical,
                "System Error");
    return nullptr;
  }
  // Both the form and its sub-window delete themselves on close; deleting the sub-window is what
  // reaches ChildDestroyed and removes the tab.
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->setWindowTitle(caption);
  QMdiSubWindow* window = area_->addSubWindow(form, Qt::FramelessWindowHint);
  window->setAttribute(Qt::WA_DeleteOnClose);
  // The filter picks up title changes of this sub-window.
  window->installEventFilter(this);
  connect(window, &QObject::destroyed, this, &TMDIPager::ChildDestroyed);
  // A child that closes itself takes its frame (and so its tab) along.
  connect(form, &QObject::destroyed, window, [window] { window->close(); });
  int index;
  {
    // Adding the first tab makes it current and emits currentChanged; unblocked, ActivatePage
    // would run before setTabData and read a null sub-window.
    QSignalBlocker block(tabs_);
    index = tabs_->addTab(caption);
    tabs_->setTabData(index, QVariant::fromValue<QObject*>(window));
    tabs_->setTabToolTip(index, caption);
  }
  tabs_->setVisible(true);
  window->showMaximized();
  ActivatePage(index);
  return form;
}

// Linear search over the tabs; -1 when the window has no tab, for example the null window
// subWindowActivated sends when no child is active.
int TMDIPager::IndexOf(QMdiSubWindow* window) const {
  for (int i = 0; i < tabs_->count(); ++i)
    if (WindowOfTab(tabs_, i) == window) return i;
  return -1;
}

void TMDIPager::ActivatePage(int index) {
  if (index < 0 || index >= tabs_->count()) return;
  {
    // Setting the index with signals blocked keeps currentChanged from calling this method again.
    QSignalBlocker block(tabs_);
    tabs_->setCurrentIndex(index);
  }
  QMdiSubWindow* window = WindowOfTab(tabs_, index);
  // Maximizing each time makes a child that was restored fill the area again.
  window->showMaximized();
  area_->setActiveSubWindow(window);
  window->raise();
}

int TMDIPager::PageCount() const { return tabs_->count(); }
int TMDIPager::ActivePage() const { return tabs_->currentIndex(); }

QWidget* TMDIPager::Child(int index) const {
  if (index < 0 || index >= tabs_->count()) return nullptr;
  // Returns the form inside the sub-window, not the sub-window itself.
  return WindowOfTab(tabs_, index)->widget();
}

bool TMDIPager::eventFilter(QObject* watched, QEvent* event) {
  // A child's own caption change (a SQL window saved under a new name) shows on its tab.
  if (event->type() == QEvent::WindowTitleChange) {
    if (auto* window = qobject_cast<QMdiSubWindow*>(watched); window && window->widget()) {
      const int index = IndexOf(window);
      // The filter never consumes the event; it only mirrors the form's title onto the tab.
      if (index >= 0) tabs_->setTabText(index, window->widget()->windowTitle());
    }
  }
  return QObject::eventFilter(watched, event);
}

void TMDIPager::ChildDestroyed(QObject* window) {
  // Compares plain QObject pointers: destroyed is emitted from the QObject destructor, after the
  // sub-window part of the object is gone, so the pointer is not used as a sub-window here.
  int index = -1;
  for (int i = 0; i < tabs_->count(); ++i)
    if (tabs_->tabData(i).value<QObject*>() == window) index = i;
  if (index < 0) return;
  {
    QSignalBlocker block(tabs_);
    tabs_->removeTab(index);
  }
  if (tabs_->count() == 0) {
    tabs_->setVisible(false);
    return;
  }
  // Activates the tab before the removed one, or the last tab when the first was removed: closing
  // index 2 of 4 activates index 1; closing index 0 of 4 activates index 2, the last of the
  // remaining 3.
  ActivatePage(index == 0 ? tabs_->count() - 1 : index - 1);
}

void TMDIPager::ClosePage(int index) {
  if (index < 0 || index >= tabs_->count()) return;
  // Only closes; the tab goes when the sub-window's deletion reaches ChildDestroyed.
  WindowOfTab(tabs_, index)->close();
}

void TMDIPager::CloseAll() {
  // Walks from the end, so indices still to visit stay valid even if a close removes its tab at
  // once.
  for (int i = tabs_->count() - 1; i >= 0; --i) WindowOfTab(tabs_, i)->close();
}

void TMDIPager::SetPageCaption(int index, const QString& caption) {
  // A caption that is blank after trimming is ignored; any other is set untrimmed.
  if (index < 0 || index >= tabs_->count() || caption.trimmed().isEmpty()) return;
  tabs_->setTabText(index, caption);
  tabs_->setTabToolTip(index, caption);
  QMdiSubWindow* window = WindowOfTab(tabs_, index);
  // The form's title is set before the sub-window's, so the WindowTitleChange the filter sees on
  // the sub-window already reads the new caption.
  if (window->widget()) window->widget()->setWindowTitle(caption);
  window->setWindowTitle(caption);
}

void TMDIPager::RenamePage(int index) {
  if (index < 0 || index >= tabs_->count()) return;
  TTabRenameDlg dialog(tabs_->tabText(index), frame_);
  // Cancel leaves the caption as it was.
  if (dialog.exec() == QDialog::Accepted) SetPageCaption(index, dialog.NewName());
}

void TMDIPager::ShowTabMenu(const QPoint& pos) {
  // A right-click beside the tabs gives -1 and opens no menu.
  const int index = tabs_->tabAt(pos);
  if (index < 0) return;
  ActivatePage(index);
  // Stored because the menu's actions run later and carry no position of their own.
  menuIndex_ = index;
  menu_->popup(tabs_->mapToGlobal(pos));
}

}  // namespace pelmora
