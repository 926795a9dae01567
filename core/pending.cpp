// Stand-in until the Windows editor is built: no editor view yet.
#include "core/plugin.h"

namespace tarvi {

#if defined(_WIN32)
IPlugView* createEditor(Plugin*) { return nullptr; }
#endif

}  // namespace tarvi
