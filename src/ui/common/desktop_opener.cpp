/*
 * Keeps one replaceable opener function, defaulting to QDesktopServices::openUrl, and uses it to
 * open a local path. When the opener fails, a message names the path instead.
 */
#include "ui/common/desktop_opener.h"

#include <QDesktopServices>

#include "ui/common/message_box.h"

namespace pelmora {

namespace {

TDesktopOpener& Opener() {
  // A function-local static, built on first use.
  static TDesktopOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  return opener;
}

}  // namespace

TDesktopOpener SetDesktopOpener(TDesktopOpener opener) {
  // Moves the current opener out before installing the new one, so the caller gets back the old
  // one and can reinstall it.
  TDesktopOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}

bool OpenWithDesktop(QWidget* parent, const std::string& path) {
  if (Opener()(QUrl::fromLocalFile(QString::fromStdString(path)))) return true;
  ShowMessage(parent,
              "No program to open it with is set up on this desktop. Open it by hand:\n" + path,
              QMessageBox::Information);
  return false;
}

}  // namespace pelmora
