// The module's resources as Windows reads them from the built DLL: the
// version information and the icon group that the editor's window class
// loads.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr WORD usEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr int iconGroupId = 101;
constexpr int iconType = 3;        // RT_ICON
constexpr int iconGroupType = 14;  // RT_GROUP_ICON
constexpr std::array<int, 7> iconSizes = {16, 24, 32, 48, 64, 128, 256};

// CMake gives the Unix path of the module; Wine shows the Unix root as Z:.
std::wstring modulePath() {
  std::string path = TARVI_MODULE_PATH;
  // For example "/build/m.vst3" becomes "Z:/build/m.vst3".
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  // With a length of -1, the count includes the terminating null, and the resize below drops it
  // from the string.
  int length = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), length);
  wide.resize(static_cast<std::size_t>(length) - 1);
  return wide;
}

// The bytes of one resource, empty when there is none of that type, name and
// language.
std::vector<std::uint8_t> resourceBytes(HMODULE module, int type, int id) {
  HRSRC found = FindResourceExW(module, MAKEINTRESOURCEW(type),
                                MAKEINTRESOURCEW(id), usEnglish);
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(module, found);
  // LockResource only runs when LoadResource gave a handle.
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (data == nullptr) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return {bytes, bytes + SizeofResource(module, found)};
}

std::uint16_t le16(const std::uint8_t* p) {
  // The bytes are promoted to int before shifting, so the result is assembled in int and then
  // narrowed.
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t le32(const std::uint8_t* p) {
  // The top byte is shifted as uint32_t, because shifting a byte of 0x80 or more left by 24 in int
  // would overflow.
  return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) |
         static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint32_t be32(const std::uint8_t* p) {
  // Here the first byte is the top one, so it is the one widened to uint32_t before its shift by
  // 24.
  return static_cast<std::uint32_t>(p[0]) << 24 |
         static_cast<std::uint32_t>(p[1] << 16 | p[2] << 8 | p[3]);
}

class ModuleResources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Loaded once per suite as a data file and image resource, so resources can be read without
    // running the library's code.
    module = LoadLibraryExW(
        modulePath().c_str(), nullptr,
        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  }
  static void TearDownTestSuite() {
    if (module != nullptr) FreeLibrary(module);
    module = nullptr;
  }
  void SetUp() override {
    // Checked in each test's SetUp, so a failed load fails every test with the path instead of
    // passing a null module on.
    ASSERT_NE(module, nullptr) << "cannot load " << TARVI_MODULE_PATH;
  }
  static HMODULE module;
};

HMODULE ModuleResources::module = nullptr;

class VersionInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    std::wstring path = modulePath();
    DWORD handle = 0;
    // The handle argument is only an out-parameter here and is not used afterwards.
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_GT(size, 0u) << "no version information in " << TARVI_MODULE_PATH;
    block.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
  }

  // The value under a sub-block path, or null when there is none.
  const void* query(const std::wstring& path, UINT& length) {
    // The returned pointer points into block, so it stays valid only while the fixture lives.
    void* value = nullptr;
    length = 0;
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length))
      return nullptr;
    return value;
  }

  std::vector<std::uint8_t> block;
};

TEST_F(VersionInfo, FixedFileAndProductVersionAre1900) {
  UINT length = 0;
  const auto* fixed =
      static_cast<const VS_FIXEDFILEINFO*>(query(L"\\", length));
  ASSERT_NE(fixed, nullptr);
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // The high word holds the major version and the low word the minor, so 1.9.0 packs as 0x00010009
  // with the build part in the LS word, which is 0.
  EXPECT_EQ(fixed->dwFileVersionMS, (1u << 16) | 9u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, (1u << 16) | 9u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
}

TEST_F(VersionInfo, TranslationIsUsEnglishUnicode) {
  UINT length = 0;
  const auto* pairs =
      static_cast<const WORD*>(query(L"\\VarFileInfo\\Translation", length));
  ASSERT_NE(pairs, nullptr);
  ASSERT_GE(length, 4u);
  // The pair is a language ID and then a code page; 0x0409 and 1200 (0x04B0) together make the
  // "040904B0" key used for the string table.
  EXPECT_EQ(pairs[0], 0x0409);
  EXPECT_EQ(pairs[1], 1200);
}

TEST_F(VersionInfo, StringTableHoldsTheProductTexts) {
  struct Entry {
    const wchar_t* name;
    const wchar_t* value;
  };
  const Entry entries[] = {
      {L"CompanyName", L"Quillmoor"},
      {L"FileDescription", L"Tarvi Spindrel visual instrument"},
      {L"FileVersion", L"1.9.0"},
      {L"ProductName", L"Tarvi Spindrel"},
      {L"ProductVersion", L"1.9.0"},
      {L"OriginalFilename", L"Tarvi Spindrel.vst3"},
  };
  for (const Entry& entry : entries) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(entry.name)));
    UINT length = 0;
    const auto* text = static_cast<const wchar_t*>(query(
        std::wstring(L"\\StringFileInfo\\040904B0\\") + entry.name, length));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::wstring(text), std::wstring(entry.value));
  }
}

TEST_F(ModuleResources, IconGroupListsSevenPngSizesInOrder) {
  std::vector<std::uint8_t> group =
      resourceBytes(module, iconGroupType, iconGroupId);
  constexpr std::size_t headerSize = 6;
  constexpr std::size_t entrySize = 14;
  // A 6-byte header plus one 14-byte entry per image: 6 + 7 × 14 = 104 bytes.
  ASSERT_EQ(group.size(), headerSize + iconSizes.size() * entrySize);
  EXPECT_EQ(le16(&group[0]), 0);  // reserved
  EXPECT_EQ(le16(&group[2]), 1);  // icons, not cursors
  // The header's third word is the number of entries.
  EXPECT_EQ(le16(&group[4]), iconSizes.size());

  for (std::size_t i = 0; i < iconSizes.size(); ++i) {
    SCOPED_TRACE("image of " + std::to_string(iconSizes[i]) + " pixels");
    const std::uint8_t* entry = &group[headerSize + i * entrySize];
    // The width and height fields are single bytes, so 256 is stored as 0.
    const int stored = iconSizes[i] == 256 ? 0 : iconSizes[i];
    EXPECT_EQ(entry[0], stored);     // width
    EXPECT_EQ(entry[1], stored);     // height
    EXPECT_EQ(entry[2], 0);          // colour count
    EXPECT_EQ(entry[3], 0);          // reserved
    EXPECT_EQ(le16(entry + 4), 1);   // planes
    EXPECT_EQ(le16(entry + 6), 32);  // bits per pixel
    // Bytes 8 to 11 hold the image's byte size and bytes 12 to 13 its resource ID, which must run
    // 1 to 7 in size order.
    const int id = le16(entry + 12);
    EXPECT_EQ(id, static_cast<int>(i) + 1);

    // The image it names is a PNG of that size, 8 bits per channel, RGBA.
    std::vector<std::uint8_t> image = resourceBytes(module, iconType, id);
    // 33 bytes is the 8-byte signature plus the IHDR chunk's 4-byte length, 4-byte type, 13 data
    // bytes and 4-byte CRC, so every field read below is in range.
    ASSERT_GE(image.size(), 33u) << "no image with ID " << id;
    EXPECT_EQ(le32(entry + 8), image.size());
    const std::uint8_t signature[] = {0x89, 'P',  'N',  'G',
                                      '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(std::memcmp(image.data(), signature, sizeof(signature)), 0);
    EXPECT_EQ(std::memcmp(&image[12], "IHDR", 4), 0);
    // IHDR data starts at 16: big-endian width, then height at 20, then bit depth and colour type
    // at 24 and 25.
    EXPECT_EQ(be32(&image[16]), static_cast<std::uint32_t>(iconSizes[i]));
    EXPECT_EQ(be32(&image[20]), static_cast<std::uint32_t>(iconSizes[i]));
    EXPECT_EQ(image[24], 8);  // bit depth
    EXPECT_EQ(image[25], 6);  // colour type RGBA
  }
}

// What the window class does with the group: the system picks the image of
// the asked size and decodes it.
TEST_F(ModuleResources, IconGroupLoadsAtEverySize) {
  for (int size : iconSizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    HICON icon = static_cast<HICON>(LoadImageW(
        module, MAKEINTRESOURCEW(iconGroupId), IMAGE_ICON, size, size, 0));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap{};
    // A monochrome icon has only a mask bitmap, so the colour bitmap is preferred when present,
    // and only its width is checked.
    HBITMAP shown = info.hbmColor ? info.hbmColor : info.hbmMask;
    ASSERT_NE(GetObjectW(shown, sizeof(bitmap), &bitmap), 0);
    EXPECT_EQ(bitmap.bmWidth, size);
    // GetIconInfo creates both bitmaps for the caller, so they are deleted here along with the
    // icon to avoid leaking GDI objects on each size.
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
}

}  // namespace
