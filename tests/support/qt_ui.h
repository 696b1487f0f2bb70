#pragma once
// Helpers of the Qt test programs: answering modal message boxes the way a user does, catching
// what the error-report hook shows, and per-test user folders.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "log/error_report.h"
#include "support/test_support.h"

namespace pelmora::test {

// While it lives, every message box that shows is read and answered by pressing `button` (or the
// box's only button when it has not that one), from a timer, as a user would.
class TMessageBoxAnswerer {
public:
  explicit TMessageBoxAnswerer(QMessageBox::StandardButton button = QMessageBox::Ok) : button_(button) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { AnswerVisible(); });
    timer_.start(20);
  }
  void SetButton(QMessageBox::StandardButton button) { button_ = button; }
  const std::vector<std::string>& Texts() const { return texts_; }
  std::string Last() const { return texts_.empty() ? std::string() : texts_.back(); }

private:
  void AnswerVisible() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible()) continue;
      texts_.push_back(box->text().toStdString());
      QAbstractButton* b = box->button(button_);
      if (!b && !box->buttons().isEmpty()) b = box->buttons().first();
      if (b) b->click();
    }
  }
  QMessageBox::StandardButton button_;
  QTimer timer_;
  std::vector<std::string> texts_;
};

// While it lives, runs act once on each top-level window of class T that becomes visible (a modal
// dialog started with exec(), driven from a timer as a user would).
template <class T>
class TWhenShown {
public:
  explicit TWhenShown(std::function<void(T*)> act) : act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<T*>(w);
        if (!window || !window->isVisible()) continue;
        ++count;
        timer_.stop();  // act may open further modal windows; no second call meanwhile
        act_(window);
        timer_.start(20);
        return;
      }
    });
    timer_.start(20);
  }
  int count = 0;

private:
  std::function<void(T*)> act_;
  QTimer timer_;
};

// Catches what reaches the error-report hook (the application's exception event) while it lives.
class TErrorReports {
public:
  TErrorReports() {
    previous_ = SetErrorReportHandler([this](const std::string& m) { messages.push_back(m); });
  }
  ~TErrorReports() { SetErrorReportHandler(std::move(previous_)); }
  std::vector<std::string> messages;

private:
  TErrorReportHandler previous_;
};

// HOME and the XDG folders of a fresh, empty temporary folder while it lives: no remembered
// servers, settings or logs of an earlier test.
class TFreshUserFolders {
public:
  TFreshUserFolders() {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      saved_.emplace_back(v ? v : "");
    }
    setenv("HOME", dir_.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_.Path() + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_.Path() + "/.local/share").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (dir_.Path() + "/Documents").c_str(), 1);
  }
  ~TFreshUserFolders() {
    for (size_t i = 0; i < saved_.size(); ++i) setenv(kNames[i], saved_[i].c_str(), 1);
  }
  const std::string& Path() const { return dir_.Path(); }

private:
  static constexpr const char* kNames[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR"};
  TempDir dir_;
  std::vector<std::string> saved_;
};

}  // namespace pelmora::test
