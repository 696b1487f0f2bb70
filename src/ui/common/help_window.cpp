/*
 * Embeds the help resources and keeps a single help dialog in a QPointer. It is created on the
 * first ShowHelp and made again if it was deleted. Topics resolve to qrc:/help/ URLs, and an empty
 * or unknown topic falls back to index.html.
 */
#include "ui/common/help_window.h"

#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

// The resource file is built into this static library; its initializer must be named once.
static void InitHelpResources() { Q_INIT_RESOURCE(help); }

namespace pelmora {

namespace {
const char* const kContents = "index.html";
// The QPointer turns null when the form is destroyed, by CloseHelp or otherwise, so the next
// ShowHelp makes a new form.
QPointer<THelpForm> helpForm;
QString TopicUrl(const std::string& topic) { return QString("qrc:/help/") + QString::fromStdString(topic); }
}  // namespace

bool HasHelpTopic(const std::string& topic) {
  // The resources are initialised here too, so the check works before any help form exists.
  InitHelpResources();
  return !topic.empty() && QFile::exists(":/help/" + QString::fromStdString(topic));
}

THelpForm::THelpForm(QWidget* parent) : QDialog(parent) {
  InitHelpResources();
  setObjectName("HelpForm");
  setWindowTitle("Pelmora Help");
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  browser_ = new QTextBrowser(this);
  browser_->setObjectName("brwHelp");
  browser_->setOpenExternalLinks(true);
  auto* contents = new QPushButton("Contents", this);
  contents->setObjectName("btnContents");
  auto* back = new QPushButton("Back", this);
  back->setObjectName("btnBack");
  auto* close = new QPushButton("Close", this);
  close->setObjectName("btnClose");
  connect(contents, &QPushButton::clicked, this, [this] { ShowTopic(kContents); });
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  // Back follows the browser history. It starts disabled and is enabled whenever the browser
  // reports a page to go back to.
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  back->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(contents);
  buttons->addWidget(back);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(browser_);
  layout->addLayout(buttons);
  resize(720, 560);
}

void THelpForm::ShowTopic(const std::string& topic) {
  // An empty or unshipped topic shows the contents page rather than an empty browser.
  browser_->setSource(QUrl(TopicUrl(HasHelpTopic(topic) ? topic : kContents)));
}

THelpForm* ShowHelp(QWidget* parent, const std::string& topic) {
  // One help window for the whole program, on top of no particular window, so it stays
  // open while the dialog that asked for it closes.
  (void)parent;
  if (!helpForm) helpForm = new THelpForm(nullptr);
  helpForm->ShowTopic(topic);
  helpForm->show();
  helpForm->raise();
  helpForm->activateWindow();
  return helpForm;
}

// Deleting through data() does nothing when the pointer is already null.
void CloseHelp() { delete helpForm.data(); }

}  // namespace pelmora
