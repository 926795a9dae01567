// Builds without a window system have no editor view.
#include "core/plugin.h"

namespace tarvi {

IPlugView* createEditor(Plugin*) { return nullptr; }

void hostReleasedObject() {}

}  // namespace tarvi
