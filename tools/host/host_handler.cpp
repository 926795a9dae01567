#include "tools/host/host_handler.h"

#include <cstdio>

namespace tarvi::host {

void printHostCall(const RecordingComponentHandler::Call& call) {
  if (call.name == "performEdit")
    std::printf("host: performEdit %u = %.6f\n", call.id, call.value);
  else if (call.name == "beginEdit" || call.name == "endEdit")
    std::printf("host: %s %u\n", call.name.c_str(), call.id);
  else if (call.name == "setDirty")
    std::printf("host: setDirty %s\n", call.value != 0 ? "true" : "false");
  else if (call.name == "restartComponent")
    std::printf("host: restartComponent 0x%x\n",
                static_cast<unsigned>(call.value));
  else
    std::printf("host: %s\n", call.name.c_str());
  std::fflush(stdout);
}

}  // namespace tarvi::host
