// The restore message: the page's own scene text handed back to it with the
// growth state, after "tarvi-ready" and after every state restore.
#include <new>
#include <string>

#include "editor/editor.h"
#include "editor/numbers.h"

namespace tarvi {

namespace {

constexpr char head[] = "{\"type\":\"tarvi-restore\",\"state\":";
// The tail's longest text: its keys and punctuation and five numbers of at
// most 18 characters each in "%.12g".
constexpr std::size_t tailCapacity = 256;

}  // namespace

void Editor::restore() noexcept {
  if (webview == nullptr || !pageReady) return;
  seenRevision = plugin->sceneRevision.load();
  const std::string& scene = plugin->scene;
  if (scene.empty()) return;

  std::wstring message;
  try {
    std::string text;
    text.reserve(sizeof head + scene.size() + tailCapacity);
    text += head;
    text += scene;
    text += ",\"growth\":[";
    for (std::size_t i = 0; i < plugin->growth.size(); ++i) {
      if (i != 0) text += ',';
      appendNumber(text, plugin->growth[i].load(), general12);
    }
    text += "],\"phaseTime\":";
    appendNumber(text, plugin->phaseTime.load(), general12);
    text += '}';

    // The scene limit keeps the length within a 32-bit count.
    const int length = static_cast<int>(text.size());
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                          text.data(), length, nullptr, 0);
    if (units <= 0) return;
    message.resize(static_cast<std::size_t>(units));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length,
                        message.data(), units);
  } catch (const std::bad_alloc&) {
    // Not sent; the next state restore or "tarvi-ready" tries again.
    return;
  }
  webview->PostWebMessageAsJson(message.c_str());
}

}  // namespace tarvi
