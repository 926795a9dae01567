// The handle of the plug-in's own module: window class, icon and the paths
// of the WebView2 loader and the page folder are found through it.
#pragma once

#if defined(_WIN32)
#include <windows.h>

namespace tarvi {

// Written once by the library entry point at process attach.
extern HINSTANCE module;

}  // namespace tarvi
#endif
