// Resource modules: entries parsed and broken files rejected, compiled
// resources found in the current module (else in the others), strings, bitmaps,
// icons and cursors loaded.
#include "platform/ui/resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/gdi.h"
#include "platform/ui/tests/ui_test_resources.h"
#include "platform/ui/window.h"
#include "platform/win32/errors.h"

namespace {

using platform::ResourceEntry;
using platform::ResourceId;

// A .res file written by hand: the leading empty entry, then one entry of
// the type and name with the data.
std::vector<BYTE> ResFile(WORD type, WORD name, const std::vector<BYTE>& data) {
  std::vector<BYTE> out;
  auto dword = [&](DWORD v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  auto entry = [&](WORD t, WORD n, const std::vector<BYTE>& bytes) {
    dword(static_cast<DWORD>(bytes.size()));
    dword(32);
    dword(0x0000FFFFu | (static_cast<DWORD>(t) << 16));
    dword(0x0000FFFFu | (static_cast<DWORD>(n) << 16));
    dword(0);           // data version
    dword(0x04090030);  // memory flags, language 0x0409
    dword(0);           // version
    dword(0);           // characteristics
    out.insert(out.end(), bytes.begin(), bytes.end());
    while (out.size() % 4 != 0) out.push_back(0);
  };
  entry(0, 0, {});
  entry(type, name, data);
  return out;
}

TEST(ResourceFile, ParsesEntriesAndRejectsBrokenFiles) {
  const std::vector<BYTE> file = ResFile(10, 7, {1, 2, 3});
  auto entries = platform::ParseResourceFile(file.data(), file.size());
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 1u);  // the leading empty entry is skipped
  EXPECT_EQ((*entries)[0].type, (ResourceId{true, 10, u""}));
  EXPECT_EQ((*entries)[0].name, (ResourceId{true, 7, u""}));
  EXPECT_EQ((*entries)[0].language, 0x0409);
  EXPECT_EQ((*entries)[0].data, (std::vector<BYTE>{1, 2, 3}));

  // Every cut inside an entry's header or data fails; the padding after the
  // last data may be missing.
  for (std::size_t cut = 1; cut < file.size() - 1; ++cut) {
    if (cut == 32) continue;  // right after the empty entry: a file of one entry
    EXPECT_FALSE(platform::ParseResourceFile(file.data(), cut)) << cut;
  }
  EXPECT_TRUE(platform::ParseResourceFile(file.data(), file.size() - 1));

  std::vector<BYTE> bad = file;
  bad[32 + 4] = 20;  // a header size that disagrees with its fields
  EXPECT_FALSE(platform::ParseResourceFile(bad.data(), bad.size()));
  bad = file;
  bad[32] = 0xF0;  // a data size past the end
  EXPECT_FALSE(platform::ParseResourceFile(bad.data(), bad.size()));
  EXPECT_EQ(platform::ResourceModuleFromBytes(bad.data(), bad.size()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}

TEST(ResourceModule, FindsCompiledResourcesInTheCurrentModule) {
  HMODULE module = UiTestResources();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(UiTestResources(), module);  // one module for the same bytes

  {
    platform::ScopedResourceModule current(nullptr);
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(ui_test::kExtendedDialog), RT_DIALOG), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
  }
  platform::ScopedResourceModule current(module);
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(ui_test::kExtendedDialog), RT_DIALOG);
  ASSERT_NE(found, nullptr);
  EXPECT_GT(SizeofResource(nullptr, found), 26u);
  EXPECT_NE(LockResource(LoadResource(module, found)), nullptr);
  // "#100" names the number 100.
  EXPECT_EQ(FindResourceW(module, u"#100", RT_DIALOG), found);

  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(999), RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_MENU), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
}

TEST(ResourceModule, AResourceTheCurrentModuleLacksIsFoundInTheOtherModules) {
  const std::vector<BYTE> file = ResFile(5, 4242, {7, 7, 7});
  HMODULE other = platform::ResourceModuleFromBytes(file.data(), file.size());
  ASSERT_NE(other, nullptr);
  platform::ScopedResourceModule current(UiTestResources());
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(4242), RT_DIALOG);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, found), 3u);
  EXPECT_NE(LockResource(LoadResource(nullptr, found)), nullptr);
  // The current module's own resource comes first; a module named is
  // searched alone.
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(ui_test::kExtendedDialog), RT_DIALOG),
            FindResourceW(UiTestResources(), MAKEINTRESOURCEW(ui_test::kExtendedDialog), RT_DIALOG));
  EXPECT_EQ(FindResourceW(UiTestResources(), MAKEINTRESOURCEW(4242), RT_DIALOG), nullptr);
  EXPECT_EQ(LoadResource(UiTestResources(), found), nullptr);
}

TEST(ResourceModule, LoadsStrings) {
  platform::ScopedResourceModule current(UiTestResources());
  char16_t buffer[64];
  EXPECT_EQ(LoadStringW(nullptr, 17, buffer, 64), 9);
  EXPECT_EQ(std::u16string(buffer), u"seventeen");
  EXPECT_EQ(LoadStringW(nullptr, 40, buffer, 64), 5);
  EXPECT_EQ(std::u16string(buffer), u"forty");
  // Cut to the buffer, always terminated.
  EXPECT_EQ(LoadStringW(nullptr, 18, buffer, 5), 4);
  EXPECT_EQ(std::u16string(buffer), u"eigh");
  // A number of the same block without a text, and one of no block.
  EXPECT_EQ(LoadStringW(nullptr, 19, buffer, 64), 0);
  EXPECT_EQ(buffer[0], u'\0');
  EXPECT_EQ(LoadStringW(nullptr, 5000, buffer, 64), 0);
  // A buffer size of 0 answers the text in place.
  const char16_t* in_place = nullptr;
  EXPECT_EQ(LoadStringW(nullptr, 17, reinterpret_cast<LPWSTR>(&in_place), 0), 9);
  EXPECT_EQ(std::u16string(in_place, 9), u"seventeen");
}

TEST(ResourceModule, LoadsBitmapsIconsAndCursors) {
  platform::ScopedResourceModule current(UiTestResources());
  const std::size_t objects = platform::LiveDrawingObjects();
  HBITMAP bitmap = LoadBitmapW(nullptr, MAKEINTRESOURCEW(ui_test::kBitmap));
  ASSERT_NE(bitmap, nullptr);
  BITMAP info{};
  ASSERT_EQ(GetObjectW(bitmap, sizeof(info), &info), static_cast<int>(sizeof(info)));
  EXPECT_EQ(info.bmWidth, 4);
  EXPECT_EQ(info.bmHeight, 2);
  EXPECT_EQ(info.bmBitsPixel, 24);
  EXPECT_TRUE(DeleteObject(bitmap));

  // The icon of the group nearest the size asked for.
  HICON small = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(ui_test::kIcon), IMAGE_ICON, 16, 16, 0));
  ASSERT_NE(small, nullptr);
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
  EXPECT_EQ(ImageList_AddIcon(list, small), 0);
  EXPECT_TRUE(ImageList_Destroy(list));
  EXPECT_TRUE(DestroyIcon(small));
  EXPECT_FALSE(DestroyIcon(small));
  EXPECT_EQ(platform::LiveDrawingObjects(), objects);

  EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(ui_test::kIcon)), nullptr);
  EXPECT_EQ(LoadImageW(nullptr, MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, 0), nullptr);

  // System cursors: one shared handle per number.
  HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  ASSERT_NE(wait, nullptr);
  EXPECT_EQ(LoadCursorW(nullptr, IDC_WAIT), wait);
  EXPECT_NE(LoadCursorW(nullptr, IDC_HAND), wait);
  EXPECT_FALSE(DestroyCursor(wait));
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(5)), nullptr);
  HCURSOR before = SetCursor(wait);
  EXPECT_EQ(GetCursor(), wait);
  EXPECT_EQ(SetCursor(before), wait);
}

}  // namespace
