// The plug-in factory interfaces and their class-information records.
#pragma once

#include "vst3/base.h"

namespace Steinberg {

// Fixed-size char8 arrays; vendor, url and email use the lengths of the enum below.
struct PFactoryInfo {
  // Bit 2 has no name here, so kComponentNonDiscardable is 8 and kUnicode is 16.
  enum FactoryFlags {
    kNoFlags = 0,
    kClassesDiscardable = 1 << 0,
    kLicenseCheck = 1 << 1,
    kComponentNonDiscardable = 1 << 3,
    kUnicode = 1 << 4,
  };
  enum { kURLSize = 256, kEmailSize = 128, kNameSize = 64 };

  char8 vendor[kNameSize];
  char8 url[kURLSize];
  char8 email[kEmailSize];
  int32 flags;
};

struct PClassInfo {
  // The largest int32, used as the cardinality value for an unlimited number of instances.
  enum ClassCardinality { kManyInstances = 0x7FFFFFFF };
  enum { kCategorySize = 32, kNameSize = 64 };

  TUID cid;
  int32 cardinality;
  char8 category[kCategorySize];
  char8 name[kNameSize];
};

// Opens with the same four fields as PClassInfo, at the same sizes. The full constructor zeroes
// the record, then copies each text with at most its field's size, so a text exactly as long as
// its field has no terminating zero.
struct PClassInfo2 {
  enum {
    kVendorSize = 64,
    kVersionSize = 64,
    kSubCategoriesSize = 128,
  };

  TUID cid;
  int32 cardinality;
  char8 category[PClassInfo::kCategorySize];
  char8 name[PClassInfo::kNameSize];
  uint32 classFlags;
  char8 subCategories[kSubCategoriesSize];
  char8 vendor[kVendorSize];
  char8 version[kVersionSize];
  char8 sdkVersion[kVersionSize];

  // Zeroing the whole record with memset leaves every text field empty and every number 0.
  PClassInfo2() { std::memset(this, 0, sizeof(*this)); }
  PClassInfo2(const TUID classId, int32 cardinality, const char8* category,
              const char8* name, int32 classFlags, const char8* subCategories,
              const char8* vendor, const char8* version,
              const char8* sdkVersion);
};

// name, vendor, version and sdkVersion are char16, while category and subCategories stay char8.
// fromAscii copies the 8-bit fields and widens the others byte by byte, always leaving a closing
// zero. A 64-byte name therefore keeps only its first 63 characters.
struct PClassInfoW {
  enum {
    kVendorSize = 64,
    kVersionSize = 64,
    kSubCategoriesSize = 128,
  };

  TUID cid;
  int32 cardinality;
  char8 category[PClassInfo::kCategorySize];
  char16 name[PClassInfo::kNameSize];
  uint32 classFlags;
  char8 subCategories[kSubCategoriesSize];
  char16 vendor[kVendorSize];
  char16 version[kVersionSize];
  char16 sdkVersion[kVersionSize];

  PClassInfoW() { std::memset(this, 0, sizeof(*this)); }
  void fromAscii(const PClassInfo2& ci2);
};

class IPluginFactory : public FUnknown {
 public:
  virtual tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) = 0;
  virtual int32 PLUGIN_API countClasses() = 0;
  virtual tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) = 0;
  // Takes the class ID and the wanted interface ID as byte strings and writes the created object
  // through obj.
  virtual tresult PLUGIN_API createInstance(FIDString cid, FIDString iid,
                                            void** obj) = 0;
  static constexpr InterfaceId iid =
      makeInterfaceId(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
};

// IPluginFactory3 extends IPluginFactory2, which extends IPluginFactory. Each level has its own
// iid, and the later levels add getClassInfo2, then Unicode class info and a host context.
class IPluginFactory2 : public IPluginFactory {
 public:
  virtual tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) = 0;
  static constexpr InterfaceId iid =
      makeInterfaceId(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
};

class IPluginFactory3 : public IPluginFactory2 {
 public:
  virtual tresult PLUGIN_API getClassInfoUnicode(int32 index,
                                                 PClassInfoW* info) = 0;
  virtual tresult PLUGIN_API setHostContext(FUnknown* context) = 0;
  static constexpr InterfaceId iid =
      makeInterfaceId(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
};

}  // namespace Steinberg

extern "C" {
using GetFactoryProc = Steinberg::IPluginFactory*(PLUGIN_API*)();
}
