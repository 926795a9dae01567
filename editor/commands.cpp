// The page's commands: plain-text messages from the page's own origin that
// mark it ready, open and close edit gestures, edit parameters and store the
// page's scene text.
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "editor/editor.h"

namespace tarvi {

namespace {

constexpr std::string_view readyCommand = "tarvi-ready";
constexpr std::string_view growthPrefix = "tarvi-growth:";
constexpr std::string_view statePrefix = "tarvi-state:";
constexpr std::string_view beginPrefix = "tarvi-begin:";
constexpr std::string_view endPrefix = "tarvi-end:";
constexpr std::string_view paramPrefix = "tarvi-param:";

// The message up to its first NUL as UTF-8; empty for a null message or a
// failed conversion.
std::string utf8(LPCWSTR message) {
  if (message == nullptr) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, message, -1, nullptr, 0,
                                       nullptr, nullptr);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  const int written = WideCharToMultiByte(CP_UTF8, 0, message, -1, text.data(),
                                          size, nullptr, nullptr);
  if (written <= 0) return {};
  text.resize(static_cast<std::size_t>(written) - 1);
  return text;
}

}  // namespace

void Editor::receive(ICoreWebView2WebMessageReceivedEventArgs* args) noexcept {
  LPWSTR source = nullptr;
  args->get_Source(&source);
  if (source == nullptr) return;
  const bool fromPage = onPageOrigin(source);
  CoTaskMemFree(source);
  if (!fromPage) return;

  LPWSTR message = nullptr;
  const HRESULT read = args->TryGetWebMessageAsString(&message);
  std::string text;
  bool converted = true;
  if (SUCCEEDED(read)) {
    try {
      text = utf8(message);
    } catch (const std::bad_alloc&) {
      converted = false;
    }
  }
  CoTaskMemFree(message);
  if (FAILED(read) || !converted) return;

  const std::string_view command = text;
  if (command == readyCommand) {
    pageReady = true;
    restore();
  } else if (command.starts_with(growthPrefix)) {
    // Accepted; the page's growth is its own business.
  } else if (command.starts_with(statePrefix)) {
    std::string scene;
    try {
      scene.assign(command.substr(statePrefix.size()));
    } catch (const std::bad_alloc&) {
      return;
    }
    plugin->storeScene(std::move(scene));
  } else if (command.starts_with(beginPrefix)) {
    unsigned id = 0;
    if (std::sscanf(text.c_str() + beginPrefix.size(), "%u", &id) == 1)
      plugin->beginGesture(id);
  } else if (command.starts_with(endPrefix)) {
    unsigned id = 0;
    if (std::sscanf(text.c_str() + endPrefix.size(), "%u", &id) == 1)
      plugin->endGesture(id);
  } else if (command.starts_with(paramPrefix)) {
    unsigned id = 0;
    double value = 0;
    if (std::sscanf(text.c_str() + paramPrefix.size(), "%u:%lf", &id, &value) ==
            2 &&
        id < static_cast<unsigned>(parameterCount) && std::isfinite(value))
      plugin->edit(id, value);
  }
}

}  // namespace tarvi
