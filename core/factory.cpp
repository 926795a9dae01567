/*
 * Describes a single plug-in class to the host through the VST 3 factory interfaces and creates
 * its objects. Every info call fills a zero-initialized local structure and copies it out whole,
 * so the host's structure is written only on success. The reference count starts at one, the
 * reference held by whoever received the factory, and release destroys it when the count reaches
 * zero.
 */
#include "core/factory.h"

#include <cstring>
#include <new>

#include "core/plugin.h"

namespace tarvi {

const TUID classId = {'\x7A', '\x3C', '\x51', '\xE2', '\x9D', '\x04',
                      '\x4B', '\x8F', '\xB6', '\x21', '\xC8', '\x5E',
                      '\x13', '\xF0', '\x6A', '\xD9'};

namespace {

constexpr char vendorName[] = "Quillmoor";
constexpr int32 factoryFlags = PFactoryInfo::kUnicode;

constexpr int32 classIndex = 0;
constexpr int32 classCount = 1;
constexpr char category[] = "Audio Module Class";
constexpr char className[] = "Tarvi Spindrel";
constexpr int32 classFlags = 0;
constexpr char subCategories[] = "Fx|Analyzer";
constexpr char classVersion[] = "1.9.0";
constexpr char sdkVersion[] = "VST 3.8";

// Copies a literal with its terminator into a field that it fits.
template <std::size_t fieldSize, std::size_t textSize>
void copyText(char8 (&field)[fieldSize], const char (&text)[textSize]) {
  // A literal too long for its field fails to compile; a shorter one leaves the rest of the field
  // as it was, which is zero in the zero-initialized locals below.
  static_assert(textSize <= fieldSize);
  std::memcpy(field, text, textSize);
}

}  // namespace

tresult PLUGIN_API Factory::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  // Each of the four identifiers gets the same IPluginFactory3 pointer, since that interface
  // derives from the other three; obj was set to null first, so a refused caller holds no stale
  // pointer.
  if (!iidEqual(iid, FUnknown::iid) && !iidEqual(iid, IPluginFactory::iid) &&
      !iidEqual(iid, IPluginFactory2::iid) &&
      !iidEqual(iid, IPluginFactory3::iid))
    return kNoInterface;
  *obj = static_cast<IPluginFactory3*>(this);
  addRef();
  return kResultOk;
}

uint32 PLUGIN_API Factory::addRef() {
  // fetch_add returns the count before the increment, so adding one gives the new count: 1 becomes
  // 2.
  return static_cast<uint32>(refCount.fetch_add(1) + 1);
}

uint32 PLUGIN_API Factory::release() {
  const int32 count = refCount.fetch_sub(1) - 1;
  if (count == 0) delete this;
  hostReleasedObject();
  return static_cast<uint32>(count);
}

tresult PLUGIN_API Factory::getFactoryInfo(PFactoryInfo* info) {
  if (info == nullptr) return kInvalidArgument;
  PFactoryInfo local{};
  copyText(local.vendor, vendorName);
  local.flags = factoryFlags;
  *info = local;
  return kResultOk;
}

int32 PLUGIN_API Factory::countClasses() { return classCount; }

tresult PLUGIN_API Factory::getClassInfo(int32 index, PClassInfo* info) {
  // Only index 0 exists, so any other index, like a null info, is refused.
  if (index != classIndex || info == nullptr) return kInvalidArgument;
  PClassInfo local{};
  std::memcpy(local.cid, classId, sizeof(TUID));
  local.cardinality = PClassInfo::kManyInstances;
  copyText(local.category, category);
  copyText(local.name, className);
  *info = local;
  return kResultOk;
}

// The seven steps of creation: the new object reaches the caller only
// through its own queryInterface, and a refused interface destroys it.
tresult PLUGIN_API Factory::createInstance(FIDString cid, FIDString iid,
                                           void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  // A class ID other than classId is answered with kNoInterface before anything is allocated.
  if (!iidEqual(cid, classId)) return kNoInterface;
  Plugin* plugin = new (std::nothrow) Plugin;
  if (plugin == nullptr) return kOutOfMemory;
  const tresult result = plugin->queryInterface(iid, obj);
  releasePlugin(plugin);
  return result;
}

tresult PLUGIN_API Factory::getClassInfo2(int32 index, PClassInfo2* info) {
  if (index != classIndex || info == nullptr) return kInvalidArgument;
  const PClassInfo2 local(classId, PClassInfo::kManyInstances, category,
                          className, classFlags, subCategories, vendorName,
                          classVersion, sdkVersion);
  *info = local;
  return kResultOk;
}

tresult PLUGIN_API Factory::getClassInfoUnicode(int32 index,
                                                PClassInfoW* info) {
  if (info == nullptr) return kInvalidArgument;
  // Reuses getClassInfo2 so that the index check and every field match the narrow description,
  // then widens its text fields.
  PClassInfo2 narrow;
  IPluginFactory2& self = *this;
  const tresult result = self.getClassInfo2(index, &narrow);
  if (result != kResultOk) return result;
  PClassInfoW wide;
  wide.fromAscii(narrow);
  *info = wide;
  return kResultOk;
}

tresult PLUGIN_API Factory::setHostContext(FUnknown*) { return kResultOk; }

}  // namespace tarvi
