// Runs every registered scene (offscreen) and reports which failed; exit code 1 when any did.
#include <QApplication>
#include <QImage>
#include <QThread>
#include <QWidget>
#include <chrono>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <stdexcept>

#include "screens.h"

namespace pelmora::screens {

namespace {
// A function-local static, so registrations made from other files' static initializers find the
// map built whatever the initialization order. std::map keeps the scenes sorted by name.
std::map<std::string, TSceneFn>& Scenes() {
  static std::map<std::string, TSceneFn> scenes;
  return scenes;
}
}  // namespace

// A repeated name replaces the earlier scene.
int RegisterScene(const std::string& name, TSceneFn fn) {
  Scenes()[name] = std::move(fn);
  return 0;
}

// Processes events in slices of up to 10 ms until the time is up, and at least once even for zero.
void Settle(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  } while (std::chrono::steady_clock::now() < end);
}

// Shows, raises and settles the widget before grabbing, so the picture holds its current paint.
void SaveScreen(QWidget* widget, const TSceneContext& ctx, const std::string& file) {
  widget->show();
  widget->raise();
  Settle();
  const std::string path = ctx.outDir + "/" + file + ".png";
  if (!widget->grab().save(QString::fromStdString(path), "PNG"))
    throw std::runtime_error("Cannot write " + path);
  std::cout << "saved " << path << std::endl;
}

}  // namespace pelmora::screens

int main(int argc, char** argv) {
  using namespace pelmora::screens;
  QApplication app(argc, argv);
  TSceneContext ctx;
  // The first argument is the output folder (default "screens"). The work folder under it is
  // emptied at every run.
  ctx.outDir = argc > 1 ? argv[1] : "screens";
  ctx.workDir = ctx.outDir + "/work/files";
  std::filesystem::remove_all(ctx.workDir);
  std::filesystem::create_directories(ctx.workDir);
  int failed = 0;
  for (auto& [name, fn] : Scenes()) {
    try {
      fn(ctx);
    } catch (const std::exception& e) {
      std::cerr << "scene " << name << " failed: " << e.what() << std::endl;
      ++failed;
    }
    // Closing every top-level window after each scene, even a failed one, keeps one scene's
    // windows out of the next.
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    Settle();
  }
  std::cout << Scenes().size() - failed << " of " << Scenes().size() << " scenes saved" << std::endl;
  return failed ? 1 : 0;
}
