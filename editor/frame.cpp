// The 33 ms tick: the restore message when the host has restored a state,
// the activity gate, and the audio frame posted to the page.
#include <limits>
#include <new>
#include <string>

#include "editor/editor.h"
#include "editor/numbers.h"

namespace tarvi {

namespace {

// Ticks in a row without a new block that still pass the gate.
constexpr int32 staleTickLimit = 7;
// A block below this RMS counts as silence.
constexpr double silence = 1e-6;
// The gain parameter's plain range is 0 to 4; the page is given its plain
// value.
constexpr double gainRange = 4.0;
// Room for the usual frame, so that it is built without growing.
constexpr std::size_t frameCapacity = 2048;

using Frame = std::wstring;

void appendText(Frame& frame, const char* text) {
  for (; *text != '\0'; ++text) frame.push_back(static_cast<wchar_t>(*text));
}

void appendWord(Frame& frame, bool value) {
  appendText(frame, value ? "true" : "false");
}

template <typename Values>
void appendArray(Frame& frame, const Values& values, double factor,
                 Conversion conversion) {
  frame.push_back(L'[');
  bool first = true;
  for (const auto& value : values) {
    if (!first) frame.push_back(L',');
    first = false;
    appendNumber(frame, static_cast<double>(value.load()) * factor, conversion);
  }
  frame.push_back(L']');
}

// The frame's members in their order, in seven pieces. The gate g multiplies
// the level-like values; everything else goes out as published.
void buildFrame(Frame& frame, Plugin& plugin, double g) {
  auto number = [&](const char* key, double value, Conversion conversion) {
    appendText(frame, key);
    appendNumber(frame, value, conversion);
  };
  auto widened = [](const std::atomic<float>& value) {
    return static_cast<double>(value.load());
  };

  // 1. The head, up to soundDriven.
  number("{\"type\":\"tarvi-audio\",\"bass\":", widened(plugin.bass) * g,
         fixed6);
  number(",\"mid\":", widened(plugin.mid) * g, fixed6);
  number(",\"high\":", widened(plugin.high) * g, fixed6);
  number(",\"level\":", widened(plugin.level) * g, fixed6);
  number(",\"pulse\":", widened(plugin.pulse) * g, fixed6);
  number(",\"bpm\":", widened(plugin.bpm), fixed3);
  number(",\"amount\":", plugin.params[0].load(), fixed5);
  number(",\"gain\":", gainRange * plugin.params[1].load(), fixed5);
  number(",\"motion\":", plugin.params[2].load(), fixed5);
  number(",\"color\":", plugin.params[3].load(), fixed5);
  appendText(frame, ",\"spectrum\":");
  appendArray(frame, plugin.spectrum, g, fixed6);
  number(",\"centroid\":", widened(plugin.centroid), fixed6);
  number(",\"flatness\":", widened(plugin.flatness), fixed6);
  number(",\"flux\":", widened(plugin.flux) * g, fixed6);
  number(",\"width\":", widened(plugin.width), fixed6);
  appendText(frame, ",\"growth\":");
  appendArray(frame, plugin.growth, 1.0, general12);
  number(",\"phaseTime\":", plugin.phaseTime.load(), general12);
  appendText(frame, ",\"soundDriven\":");
  appendWord(frame, plugin.soundDriven.load());

  // 2. Whether growth is held.
  appendText(frame, ",\"bypass\":");
  appendWord(frame, plugin.params[bypassParameter].load() > 0.5);

  // 3. The 24 detail bands.
  appendText(frame, ",\"detail\":");
  appendArray(frame, plugin.detail, g, fixed7);

  // 4. Onsets and pan.
  appendText(frame, ",\"onsets\":");
  appendArray(frame, plugin.onsets, g, fixed6);
  number(",\"pan\":", widened(plugin.pan), fixed6);

  // 5. The voices of the growth block.
  appendText(frame, ",\"voices\":");
  appendArray(frame, plugin.voices, 1.0, general12);

  // 6. The sixteen normalized parameters.
  appendText(frame, ",\"hostParams\":");
  appendArray(frame, plugin.params, 1.0, general12);

  // 7. The transport.
  appendText(frame, ",\"transportPlaying\":");
  appendWord(frame, plugin.transportPlaying.load());
  number(",\"transportSeconds\":", plugin.transportSeconds.load(), fixed8);
  frame.push_back(L'}');
}

}  // namespace

void Editor::tick() noexcept {
  if (webview == nullptr || !pageReady) return;
  if (plugin->sceneRevision.load() != seenRevision) restore();

  // The activity gate.
  double g = 1.0;
  const uint64 blocks = plugin->blockCount.load();
  bool stale = false;
  if (blocks == lastBlockCount) {
    stale = staleTicks > staleTickLimit;
    // Saturates: a count at the top of its range stays there.
    if (staleTicks < std::numeric_limits<int32>::max()) ++staleTicks;
  } else {
    staleTicks = 0;
  }
  lastBlockCount = blocks;
  if (stale || plugin->params[bypassParameter].load() > 0.5 ||
      static_cast<double>(plugin->blockRms.load()) < silence)
    g = 0.0;

  Frame frame;
  try {
    frame.reserve(frameCapacity);
    buildFrame(frame, *plugin, g);
  } catch (const std::bad_alloc&) {
    // This frame is lost; the next tick builds a new one.
    return;
  }
  webview->PostWebMessageAsJson(frame.c_str());
}

}  // namespace tarvi
