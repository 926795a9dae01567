// A stand-in for the plug-in module in the test bundles: the editor finds
// the loader library and the page folder from the module's file name, so
// tests point the module handle at this library inside the layout they want.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
