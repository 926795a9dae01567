// A host-side IBStream over a byte vector, as hosts hand to getState and
// setState. Reads and writes move at most `chunk` bytes per call, so tests
// can feed a plug-in one byte at a time; a fault can be armed at any byte.
#pragma once

#include <cstdint>
#include <vector>

#include "vst3/base.h"

namespace tarvi::host {

class MemoryStream : public Steinberg::IBStream {
 public:
  enum class Fault {
    none,
    error,      // the call answers kResultFalse
    zeroBytes,  // kResultOk with nothing moved
    tooMany,    // kResultOk reporting more bytes than asked
  };

  MemoryStream() = default;
  explicit MemoryStream(std::vector<std::uint8_t> bytes)
      : data(std::move(bytes)) {}

  std::vector<std::uint8_t> data;
  std::size_t position = 0;
  std::size_t chunk = SIZE_MAX;    // most bytes moved by one call
  std::size_t faultAt = SIZE_MAX;  // position at which the fault hits
  Fault fault = Fault::none;
  int calls = 0;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid,
                                               void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
  Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes,
                                     Steinberg::int32* numBytesRead) override;
  Steinberg::tresult PLUGIN_API
  write(void* buffer, Steinberg::int32 numBytes,
        Steinberg::int32* numBytesWritten) override;
  Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos,
                                     Steinberg::int32 mode,
                                     Steinberg::int64* result) override;
  Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;

 private:
  // How many bytes one call may move: the chunk, cut short at an armed fault.
  std::size_t allowance(Steinberg::int32 numBytes) const;
  // Answers the armed fault when this call would reach its position; a
  // count that is too large exceeds what the caller asked, not the chunk.
  bool faultHits(std::size_t asked, Steinberg::int32* moved,
                 Steinberg::tresult& result) const;
};

}  // namespace tarvi::host
