#pragma once
// Opening a file or folder with the program the desktop has for it (a text editor for a log,
// a spreadsheet for a CSV file, the file manager for a folder).
#include <QUrl>
#include <functional>
#include <string>

class QWidget;

namespace pelmora {

// Opens path with the desktop's program; where the desktop has none (no opener installed, no
// desktop session), a message says so and names the path so that the user can open it by hand.
// Answers whether it was opened.
bool OpenWithDesktop(QWidget* parent, const std::string& path);

// What hands the URL to the desktop (QDesktopServices::openUrl unless replaced); answers whether
// a program took it. Replacing it answers the previous one.
using TDesktopOpener = std::function<bool(const QUrl&)>;
TDesktopOpener SetDesktopOpener(TDesktopOpener opener);

}  // namespace pelmora
