// Where the calling thread stands in COM, for the fake runtime and the tests
// that check that the editor leaves the thread as deep in COM as it found it.
#pragma once

#include <objbase.h>

namespace fake {

inline bool inAnApartment() {
  APTTYPE type;
  APTTYPEQUALIFIER qualifier;
  return SUCCEEDED(CoGetApartmentType(&type, &qualifier));
}

// How often this thread has entered COM and not yet left it: left as often
// as it takes to be out, then entered as often again. The thread's apartment
// is torn down and made anew on the way, so no COM object of its may be
// alive.
inline int apartmentDepth() {
  constexpr int deepest = 64;
  int depth = 0;
  while (inAnApartment() && depth < deepest) {
    CoUninitialize();
    ++depth;
  }
  for (int i = 0; i < depth; ++i)
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  return depth;
}

}  // namespace fake
