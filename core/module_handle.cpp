// The module handle lives with the rest of the plug-in's code, so that
// programs linking that code without the DLL entry point can name their own.
#include "core/module.h"

namespace tarvi {

HINSTANCE module = nullptr;

}  // namespace tarvi
