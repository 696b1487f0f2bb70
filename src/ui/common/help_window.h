#pragma once
// The help of the program: HTML topics embedded in the program (resources/help), shown in one
// help window (object name "HelpForm") that stays open beside the other windows.
#include <QDialog>
#include <string>

class QTextBrowser;

namespace pelmora {

class THelpForm : public QDialog {
  Q_OBJECT
public:
  explicit THelpForm(QWidget* parent = nullptr);
  // Shows the topic ("sqlite_logon.html"); the contents page for an empty or unknown topic.
  void ShowTopic(const std::string& topic);
  QTextBrowser* Browser() const { return browser_; }

private:
  QTextBrowser* browser_;
};

// Opens the help window (made on first use) at the topic and brings it to the front.
THelpForm* ShowHelp(QWidget* parent, const std::string& topic = {});
// Frees the help window (before the window library ends).
void CloseHelp();
// Whether the program ships the topic.
bool HasHelpTopic(const std::string& topic);

}  // namespace pelmora
