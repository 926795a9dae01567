// The page's commands: plain-text messages from the page's own origin that
// mark it ready, open and close edit gestures, edit parameters and store the
// page's scene text.
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "editor/command_arguments.h"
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
    // The arguments read as sscanf reads "%u" and "%u:%lf" in the C locale,
    // whatever locale the host or another plug-in has set in the process.
    const CommandArguments read = readId(command.substr(beginPrefix.size()));
    if (read.conversions == 1) plugin->beginGesture(read.id);
  } else if (command.starts_with(endPrefix)) {
    const CommandArguments read = readId(command.substr(endPrefix.size()));
    if (read.conversions == 1) plugin->endGesture(read.id);
  } else if (command.starts_with(paramPrefix)) {
    const CommandArguments read =
        readIdAndValue(command.substr(paramPrefix.size()));
    if (read.conversions == 2 &&
        read.id < static_cast<std::uint32_t>(parameterCount) &&
        std::isfinite(read.value))
      plugin->edit(read.id, read.value);
  }
}

}  // namespace tarvi
