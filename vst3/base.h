// Basic VST 3 types, result codes, interface IDs and the interfaces every
// other declaration builds on: FUnknown, IPluginBase and IBStream.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#define PLUGIN_API __stdcall
#else
#define PLUGIN_API
#endif

namespace Steinberg {

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using TUID = char[16];
using FIDString = const char8*;
using tresult = int32;
using TBool = uint8;
using TSize = int64;

// Windows hosts expect COM HRESULTs; every other platform uses small codes.
#if defined(_WIN32)
enum : tresult {
  kNoInterface = static_cast<tresult>(0x80004002L),
  kResultOk = 0,
  kResultTrue = kResultOk,
  kResultFalse = 1,
  kInvalidArgument = static_cast<tresult>(0x80070057L),
  kNotImplemented = static_cast<tresult>(0x80004001L),
  kInternalError = static_cast<tresult>(0x80004005L),
  kNotInitialized = static_cast<tresult>(0x8000FFFFL),
  kOutOfMemory = static_cast<tresult>(0x8007000EL),
};
#else
enum : tresult {
  kNoInterface = -1,
  kResultOk = 0,
  kResultTrue = kResultOk,
  kResultFalse = 1,
  kInvalidArgument = 2,
  kNotImplemented = 3,
  kInternalError = 4,
  kNotInitialized = 5,
  kOutOfMemory = 6,
};
#endif

// A 16-byte interface or class ID. On Windows the bytes follow the COM GUID
// layout so that a COM-style host can compare them with its own GUIDs.
struct InterfaceId {
  char8 bytes[16];
  operator const char8*() const { return bytes; }
};

constexpr InterfaceId makeInterfaceId(uint32 l1, uint32 l2, uint32 l3,
                                      uint32 l4) {
  auto byte = [](uint32 word, int shift) {
    return static_cast<char8>((word >> shift) & 0xFF);
  };
#if defined(_WIN32)
  return {{byte(l1, 0), byte(l1, 8), byte(l1, 16), byte(l1, 24), byte(l2, 16),
           byte(l2, 24), byte(l2, 0), byte(l2, 8), byte(l3, 24), byte(l3, 16),
           byte(l3, 8), byte(l3, 0), byte(l4, 24), byte(l4, 16), byte(l4, 8),
           byte(l4, 0)}};
#else
  return {{byte(l1, 24), byte(l1, 16), byte(l1, 8), byte(l1, 0), byte(l2, 24),
           byte(l2, 16), byte(l2, 8), byte(l2, 0), byte(l3, 24), byte(l3, 16),
           byte(l3, 8), byte(l3, 0), byte(l4, 24), byte(l4, 16), byte(l4, 8),
           byte(l4, 0)}};
#endif
}

// Compares two IDs as 16 bytes; a null ID matches nothing.
inline bool iidEqual(const void* a, const void* b) {
  return a != nullptr && b != nullptr && std::memcmp(a, b, 16) == 0;
}

class FUnknown {
 public:
  virtual tresult PLUGIN_API queryInterface(const TUID iid, void** obj) = 0;
  virtual uint32 PLUGIN_API addRef() = 0;
  virtual uint32 PLUGIN_API release() = 0;
  static constexpr InterfaceId iid =
      makeInterfaceId(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
};

class IPluginBase : public FUnknown {
 public:
  virtual tresult PLUGIN_API initialize(FUnknown* context) = 0;
  virtual tresult PLUGIN_API terminate() = 0;
  static constexpr InterfaceId iid =
      makeInterfaceId(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
};

class IBStream : public FUnknown {
 public:
  enum IStreamSeekMode { kIBSeekSet = 0, kIBSeekCur, kIBSeekEnd };
  virtual tresult PLUGIN_API read(void* buffer, int32 numBytes,
                                  int32* numBytesRead = nullptr) = 0;
  virtual tresult PLUGIN_API write(void* buffer, int32 numBytes,
                                   int32* numBytesWritten = nullptr) = 0;
  virtual tresult PLUGIN_API seek(int64 pos, int32 mode,
                                  int64* result = nullptr) = 0;
  virtual tresult PLUGIN_API tell(int64* pos) = 0;
  static constexpr InterfaceId iid =
      makeInterfaceId(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
};

}  // namespace Steinberg
