/*
 * Implements IBStream over the public data vector and position, so tests can prepare bytes and
 * inspect what was written. read and write both ask faultHits first and then allowance to limit
 * how much one call may move. seek and tell work only on position. addRef and release always
 * return 1, so the stream's own lifetime decides how long it lives.
 */
#include "tools/hostkit/memory_stream.h"

#include <algorithm>
#include <cstring>

namespace tarvi::host {

using namespace Steinberg;

tresult PLUGIN_API MemoryStream::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IBStream::iid)) {
    *obj = static_cast<IBStream*>(this);
    return kResultOk;
  }
  return kNoInterface;
}

// Example: with chunk 1, a request for 4 bytes moves 1. With faultAt 10 and position 7, a request
// for 8 bytes moves 3, so the call stops exactly at the fault byte and the next call hits the
// fault. Callers reject negative numBytes before this point.
std::size_t MemoryStream::allowance(int32 numBytes) const {
  std::size_t wanted = std::min<std::size_t>(numBytes, chunk);
  if (fault != Fault::none && position < faultAt)
    wanted = std::min(wanted, faultAt - position);
  return wanted;
}

bool MemoryStream::faultHits(std::size_t asked, int32* moved,
                             tresult& result) const {
  // The fault hits once position reaches faultAt. Because position then stops moving, every later
  // call answers the same fault.
  if (fault == Fault::none || position < faultAt) return false;
  switch (fault) {
    case Fault::error:
      // An error leaves the caller's byte count as it was.
      result = kResultFalse;
      break;
    case Fault::zeroBytes:
      result = kResultOk;
      if (moved) *moved = 0;
      break;
    case Fault::tooMany:
      result = kResultOk;
      // Example: a request for 4 bytes reports 5 although nothing was moved.
      if (moved) *moved = static_cast<int32>(asked + 1);
      break;
    case Fault::none:
      break;
  }
  return true;
}

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes,
                                      int32* numBytesRead) {
  // calls counts every read and write, including calls that are rejected or faulted.
  ++calls;
  if (numBytes < 0 || buffer == nullptr) return kInvalidArgument;
  tresult result = kResultOk;
  if (faultHits(numBytes, numBytesRead, result)) return result;
  // After a seek past the end, position can exceed the size, and the min keeps available at 0
  // instead of wrapping around.
  const std::size_t available = data.size() - std::min(position, data.size());
  const std::size_t moved = std::min(allowance(numBytes), available);
  // An empty vector may have no storage at all, which memcpy must not see.
  if (moved > 0) std::memcpy(buffer, data.data() + position, moved);
  position += moved;
  if (numBytesRead) *numBytesRead = static_cast<int32>(moved);
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes,
                                       int32* numBytesWritten) {
  ++calls;
  if (numBytes < 0 || buffer == nullptr) return kInvalidArgument;
  tresult result = kResultOk;
  if (faultHits(numBytes, numBytesWritten, result)) return result;
  const std::size_t moved = allowance(numBytes);
  // Writing past the end grows the vector, and any gap left by an earlier seek beyond the end is
  // filled with zeros.
  if (data.size() < position + moved) data.resize(position + moved);
  if (moved > 0) std::memcpy(data.data() + position, buffer, moved);
  position += moved;
  if (numBytesWritten) *numBytesWritten = static_cast<int32>(moved);
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result) {
  // Any mode other than kIBSeekSet or kIBSeekCur is measured from the end.
  int64 base = mode == kIBSeekSet   ? 0
               : mode == kIBSeekCur ? static_cast<int64>(position)
                                    : static_cast<int64>(data.size());
  // A negative target is refused, while a position beyond the end is accepted.
  if (base + pos < 0) return kInvalidArgument;
  position = static_cast<std::size_t>(base + pos);
  if (result) *result = static_cast<int64>(position);
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos) {
  if (pos == nullptr) return kInvalidArgument;
  *pos = static_cast<int64>(position);
  return kResultOk;
}

}  // namespace tarvi::host
