#pragma once
// The screenshot program: each scene puts windows into a realistic state (real SQLite files, the
// private PostgreSQL server) and saves a PNG of every window, dialog or page it shows.
// A scene file registers its scenes with PELMORA_SCENE; scenes run in the order of their names.
#include <functional>
#include <string>

class QWidget;

namespace pelmora::screens {

struct TSceneContext {
  std::string outDir;   // where the PNGs go (build/screens)
  std::string workDir;  // a scratch folder of this run for sample files
};

using TSceneFn = std::function<void(TSceneContext&)>;

// Registers a scene; returns a dummy value so a namespace-scope variable can call it.
int RegisterScene(const std::string& name, TSceneFn fn);

// Lays out, shows and paints the widget (a top-level window or dialog), then saves it as
// outDir/<file>.png. Raises when the picture cannot be written.
void SaveScreen(QWidget* widget, const TSceneContext& ctx, const std::string& file);

// Lets pending events run for the given time (repaints, queued signals, timers).
void Settle(int milliseconds = 50);

}  // namespace pelmora::screens

#define PELMORA_SCENE_CAT2(a, b) a##b
#define PELMORA_SCENE_CAT(a, b) PELMORA_SCENE_CAT2(a, b)
// PELMORA_SCENE("10_wizard_pages", [](TSceneContext& ctx) { ... });
#define PELMORA_SCENE(name, fn) \
  static const int PELMORA_SCENE_CAT(scene_registered_, __LINE__) = ::pelmora::screens::RegisterScene(name, fn)
