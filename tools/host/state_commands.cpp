/*
 * Lets the host set parameters and save or load plug-in state, and each command returns 0 on
 * success or 1 on failure. saveState has the component write its state into a MemoryStream and
 * then copies those bytes to a file. loadState reads a file into memory and hands the same bytes
 * to the component and then to the controller.
 */
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/host/commands.h"
#include "tools/host/output.h"
#include "tools/hostkit/memory_stream.h"

namespace tarvi::host {

using namespace Steinberg;

// Every requested parameter is tried even after one fails, and the status becomes 1 when any
// setParamNormalized call does not answer kResultOk. The value shown after "now" is read back from
// the controller, so it shows what the plug-in kept, which may differ from the value asked for.
int applyParameters(const PluginInstance& instance, const Options& options) {
  int status = 0;
  for (const auto& [id, value] : options.params) {
    const tresult result = instance.controller->setParamNormalized(id, value);
    print("parameter %u set to %.6f: %s (now %.6f)\n", id, value,
          resultName(result).c_str(),
          instance.controller->getParamNormalized(id));
    if (result != kResultOk) status = 1;
  }
  return status;
}

int saveState(const PluginInstance& instance, const std::string& path) {
  MemoryStream stream;
  const tresult result = instance.component->getState(&stream);
  if (result != kResultOk) {
    std::fprintf(stderr, "getState answered %s; nothing saved\n",
                 resultName(result).c_str());
    return 1;
  }
  // trunc makes sure that a longer file already at the path leaves no old bytes after the new
  // state.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(stream.data.data()),
             static_cast<std::streamsize>(stream.data.size()));
  file.close();
  // Checking the stream after close also catches errors raised when buffered bytes are flushed.
  if (!file) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  print("state saved: %s (%zu bytes, getState answered %s)\n", path.c_str(),
        stream.data.size(), resultName(result).c_str());
  return 0;
}

int loadState(const PluginInstance& instance, const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    return 1;
  }
  // The extra parentheses stop this declaration from being parsed as a function declaration, and
  // the iterators read the whole file byte by byte.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
  // A host restores the component first and then hands the same bytes to
  // the controller, each from the start of its own stream.
  MemoryStream componentStream(bytes);
  const tresult componentResult =
      instance.component->setState(&componentStream);
  MemoryStream controllerStream(bytes);
  const tresult controllerResult =
      instance.controller->setComponentState(&controllerStream);
  print(
      "state loaded: %s (%zu bytes): IComponent::setState answered %s, "
      "IEditController::setComponentState answered %s\n",
      path.c_str(), bytes.size(), resultName(componentResult).c_str(),
      resultName(controllerResult).c_str());
  // The load counts as a success only when both the component and the controller answer kResultOk.
  return componentResult == kResultOk && controllerResult == kResultOk ? 0 : 1;
}

}  // namespace tarvi::host
