// What the host shows of its component handler: every edit, dirty mark and
// restart request that the plug-in reports, printed as it comes.
#pragma once

#include "tools/hostkit/component_handler.h"

namespace tarvi::host {

void printHostCall(const RecordingComponentHandler::Call& call);

}  // namespace tarvi::host
