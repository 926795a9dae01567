// A plug-in object for one test, a host handler that it holds, and the whole
// observable persistent state of the object, to prove that a refused call
// changed nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "core/plugin.h"
#include "tools/hostkit/component_handler.h"
#include "tools/hostkit/memory_stream.h"
#include "tools/hostkit/state_bytes.h"

namespace tarvi::test {

// The handler is declared first so that it outlives the plug-in, which
// releases it when destroyed.
struct PluginWithHandler {
  explicit PluginWithHandler(bool offersHandler2 = true)
      : handler(offersHandler2), plugin(std::make_unique<Plugin>()) {}

  // Hands the handler over as setComponentHandler does: with a reference.
  void connect() {
    handler.addRef();
    plugin->componentHandler = &handler;
  }

  host::RecordingComponentHandler handler;
  std::unique_ptr<Plugin> plugin;
};

// What a restore may change: the saved stream of the object (parameters,
// growth block, scene) and the two values that it does not hold.
struct Persistent {
  std::vector<std::uint8_t> saved;
  bool soundDriven = false;
  std::uint32_t sceneRevision = 0;
  bool operator==(const Persistent&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Persistent& p) {
  return out << "{" << p.saved.size() << " saved bytes, soundDriven "
             << p.soundDriven << ", sceneRevision " << p.sceneRevision << "}";
}

inline std::vector<std::uint8_t> savedState(Plugin& plugin) {
  host::MemoryStream stream;
  if (plugin.getState(&stream) != kResultOk) return {};
  return stream.data;
}

inline Persistent persistent(Plugin& plugin) {
  return {savedState(plugin), plugin.soundDriven.load(),
          plugin.sceneRevision.load()};
}

// A version-4 stream of 16 parameter values, the 13 growth values in stream
// order and a scene text.
inline std::vector<std::uint8_t> versionFourStream(
    std::span<const double, 16> params, std::span<const double, 13> growth,
    std::string_view scene) {
  return host::StateBytes()
      .magic(4)
      .f64s(params)
      .f64s(growth)
      .u32(static_cast<std::uint32_t>(scene.size()))
      .text(scene)
      .bytes;
}

}  // namespace tarvi::test
