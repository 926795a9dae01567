// The editor's way to the host: edit gestures, edits reported as automation,
// and the page's scene text with the host's dirty mark.
#include <cmath>
#include <utility>

#include "core/plugin.h"

namespace tarvi {

void Plugin::beginGesture(ParamID id) {
  if (id >= parameterCount) return;
  if (gestureOpen[id]) return;
  gestureOpen[id] = true;
  if (componentHandler != nullptr) componentHandler->beginEdit(id);
}

void Plugin::endGesture(ParamID id) {
  if (id >= parameterCount) return;
  if (!gestureOpen[id]) return;
  // Closed before the host hears of it, so that a host that ends the
  // gesture again from inside endEdit is not told twice.
  gestureOpen[id] = false;
  if (componentHandler != nullptr) componentHandler->endEdit(id);
}

void Plugin::edit(ParamID id, double value) {
  if (id >= parameterCount) return;
  store(id, std::isfinite(value) ? value : 0.0);
  // The processing thread may have stored another value in between; the
  // host is told what params holds now.
  const double reported = params[id].load();
  if (componentHandler == nullptr) return;
  // Outside a gesture the edit brings its own.
  const bool inGesture = gestureOpen[id];
  if (!inGesture) componentHandler->beginEdit(id);
  componentHandler->performEdit(id, reported);
  if (!inGesture) componentHandler->endEdit(id);
}

void Plugin::storeScene(std::string text) {
  if (text.size() > sceneLimit) return;
  // Exchanging frees the previous text now, where assigning a short text
  // would copy it into the previous storage and keep that.
  std::exchange(scene, std::move(text));
  if (componentHandler == nullptr) return;
  IComponentHandler2* handler2 = nullptr;
  if (componentHandler->queryInterface(IComponentHandler2::iid,
                                       reinterpret_cast<void**>(&handler2)) ==
          kResultOk &&
      handler2 != nullptr) {
    handler2->setDirty(true);
    handler2->release();
  }
}

}  // namespace tarvi
