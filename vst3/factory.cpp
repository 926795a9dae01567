#include "vst3/factory.h"

namespace Steinberg {
namespace {

// Copies like strncpy: at most `size` characters, the rest zero-filled, so a
// text as long as the field fills it without a terminator.
void copyAscii(char8* field, const char8* text, std::size_t size) {
  if (text == nullptr) return;
  std::size_t i = 0;
  for (; i < size && text[i] != 0; ++i) field[i] = text[i];
  for (; i < size; ++i) field[i] = 0;
}

// Widens byte by byte up to the terminator (or the end of the source field),
// keeping the last character of the destination for a closing zero.
void widenAscii(char16* field, std::size_t fieldSize, const char8* text,
                std::size_t textSize) {
  std::size_t i = 0;
  for (; i + 1 < fieldSize && i < textSize && text[i] != 0; ++i)
    field[i] = static_cast<char16>(static_cast<unsigned char>(text[i]));
  field[i] = 0;
}

}  // namespace

PClassInfo2::PClassInfo2(const TUID classId, int32 cardinality_,
                         const char8* category_, const char8* name_,
                         int32 classFlags_, const char8* subCategories_,
                         const char8* vendor_, const char8* version_,
                         const char8* sdkVersion_) {
  std::memset(this, 0, sizeof(*this));
  std::memcpy(cid, classId, sizeof(TUID));
  cardinality = cardinality_;
  copyAscii(category, category_, sizeof(category));
  copyAscii(name, name_, sizeof(name));
  classFlags = static_cast<uint32>(classFlags_);
  copyAscii(subCategories, subCategories_, sizeof(subCategories));
  copyAscii(vendor, vendor_, sizeof(vendor));
  copyAscii(version, version_, sizeof(version));
  copyAscii(sdkVersion, sdkVersion_, sizeof(sdkVersion));
}

void PClassInfoW::fromAscii(const PClassInfo2& ci2) {
  std::memcpy(cid, ci2.cid, sizeof(TUID));
  cardinality = ci2.cardinality;
  copyAscii(category, ci2.category, sizeof(category));
  classFlags = ci2.classFlags;
  copyAscii(subCategories, ci2.subCategories, sizeof(subCategories));
  widenAscii(name, PClassInfo::kNameSize, ci2.name, sizeof(ci2.name));
  widenAscii(vendor, kVendorSize, ci2.vendor, sizeof(ci2.vendor));
  widenAscii(version, kVersionSize, ci2.version, sizeof(ci2.version));
  widenAscii(sdkVersion, kVersionSize, ci2.sdkVersion, sizeof(ci2.sdkVersion));
}

}  // namespace Steinberg
