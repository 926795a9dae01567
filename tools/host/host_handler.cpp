/*
 * Prints one line per recorded component-handler call, formatting id and value by the call's name;
 * a name it does not know is printed alone.
 */
#include "tools/host/host_handler.h"

#include "tools/host/output.h"

namespace tarvi::host {

void printHostCall(const RecordingComponentHandler::Call& call) {
  if (call.name == "performEdit")
    print("host: performEdit %u = %.6f\n", call.id, call.value);
  else if (call.name == "beginEdit" || call.name == "endEdit")
    print("host: %s %u\n", call.name.c_str(), call.id);
  else if (call.name == "setDirty")
    print("host: setDirty %s\n", call.value != 0 ? "true" : "false");
  else if (call.name == "restartComponent")
    print("host: restartComponent 0x%x\n", static_cast<unsigned>(call.value));
  else
    print("host: %s\n", call.name.c_str());
}

}  // namespace tarvi::host
