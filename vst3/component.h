// IComponent and the bus records it describes.
#pragma once

#include "vst3/base.h"

namespace Steinberg {
namespace Vst {

using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using String128 = TChar[128];

// Enumerators count from 0, so kNumMediaTypes equals 2, the number of types before it.
enum MediaTypes { kAudio = 0, kEvent, kNumMediaTypes };
enum BusDirections { kInput = 0, kOutput };
enum BusTypes { kMain = 0, kAux };
enum IoModes { kSimple = 0, kAdvanced, kOfflineProcessing };

// The record getBusInfo fills for one bus, chosen by media type, direction and index. name holds
// up to 128 UTF-16 units, since TChar is char16.
struct BusInfo {
  MediaType mediaType;
  BusDirection direction;
  int32 channelCount;
  String128 name;
  BusType busType;
  uint32 flags;
  // Flags combine as bits in flags: 3 means a default-active control-voltage bus.
  enum BusFlags { kDefaultActive = 1 << 0, kIsControlVoltage = 1 << 1 };
};

// Names one channel by media type, bus index and channel, in the form getRoutingInfo takes for
// both input and output.
struct RoutingInfo {
  MediaType mediaType;
  int32 busIndex;
  int32 channel;
};

// Adds bus description, activation and state handling to IPluginBase's initialize and terminate.
// Buses are addressed throughout by media type, direction and index.
class IComponent : public IPluginBase {
 public:
  virtual tresult PLUGIN_API getControllerClassId(TUID classId) = 0;
  virtual tresult PLUGIN_API setIoMode(IoMode mode) = 0;
  // Counted separately for each media type and direction, so audio inputs and event outputs each
  // have their own count.
  virtual int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) = 0;
  virtual tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir,
                                        int32 index, BusInfo& bus) = 0;
  virtual tresult PLUGIN_API getRoutingInfo(RoutingInfo& inInfo,
                                            RoutingInfo& outInfo) = 0;
  virtual tresult PLUGIN_API activateBus(MediaType type, BusDirection dir,
                                         int32 index, TBool state) = 0;
  virtual tresult PLUGIN_API setActive(TBool state) = 0;
  // setState and getState pass state through an IBStream rather than a buffer.
  virtual tresult PLUGIN_API setState(IBStream* state) = 0;
  virtual tresult PLUGIN_API getState(IBStream* state) = 0;
  static constexpr InterfaceId iid =
      makeInterfaceId(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
};

// Interfaces that hosts ask for and this plug-in does not offer; their IDs
// are declared so that tests can ask for them.
class IConnectionPoint : public FUnknown {
 public:
  // Each of these three classes adds no methods to FUnknown, so its iid is the only usable member.
  static constexpr InterfaceId iid =
      makeInterfaceId(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
};

class IEditController2 : public FUnknown {
 public:
  static constexpr InterfaceId iid =
      makeInterfaceId(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);
};

class IProcessContextRequirements : public FUnknown {
 public:
  static constexpr InterfaceId iid =
      makeInterfaceId(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
};

}  // namespace Vst
}  // namespace Steinberg
