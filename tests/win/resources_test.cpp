// The resources the build puts into the executable, read back through the Win32 resource API.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/window_icon.h"
#include "resources/resource_ids.h"
#include "test_support.h"

namespace {

// The test executable, found in the folder it runs from.
std::wstring own_path() { return (test_executable_folder() / L"parlune_windows_tests.exe").wstring(); }

TEST(Resources, CarryTheVersionInformation) {
  const std::wstring path = own_path();
  DWORD ignored = 0;
  // A size of 0 means the file has no version resource.
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> data(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The root query "\\" returns the fixed version block.
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(1, 0));
  EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, 63));
  EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(1, 0));
  EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(0, 63));

  const std::vector<std::pair<const wchar_t*, const wchar_t*>> strings{
      {L"CompanyName", L"Oskerfell"}, {L"FileDescription", L"Parlune"}, {L"FileVersion", L"0.1.63"},
      {L"ProductName", L"Parlune"},   {L"ProductVersion", L"0.1.63"}};
  for (const auto& [name, expected] : strings) {
    wchar_t* value = nullptr;
    // 040904B0 is US English (0409) with code page 1200 (04B0), the block the strings are looked
    // up in.
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    ASSERT_TRUE(VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)) << name;
    EXPECT_EQ(std::wstring(value), expected);
  }
}

#pragma pack(push, 2)
// Packing to 2 gives the group entry's 14-byte resource layout; without it each entry would be
// padded to 16 bytes and the entries array would start at offset 8 instead of 6.
struct IconGroupEntry {
  BYTE width;
  BYTE height;
  BYTE colours;
  BYTE reserved;
  WORD planes;
  WORD bit_count;
  DWORD bytes;
  WORD id;
};
// entries is declared with one element, but count entries follow it in the resource.
struct IconGroup {
  WORD reserved;
  WORD type;
  WORD count;
  IconGroupEntry entries[1];
};
#pragma pack(pop)

TEST(Resources, CarryTheIconGroupWithSixSizesAt32Bits) {
  // A null module means this executable.
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(PARLUNE_ICON_ID), RT_GROUP_ICON);
  ASSERT_NE(found, nullptr);
  const auto* group = static_cast<const IconGroup*>(LockResource(LoadResource(nullptr, found)));
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->count, 6);
  std::set<int> sizes;
  // A width or height byte of 0 means 256, so the set holds real sizes.
  for (WORD i = 0; i < group->count; ++i) {
    const IconGroupEntry& entry = group->entries[i];
    const int width = entry.width == 0 ? 256 : entry.width;  // 0 stands for 256
    EXPECT_EQ(width, entry.height == 0 ? 256 : entry.height);
    EXPECT_EQ(entry.bit_count, 32) << width;
    // Each entry's id names the RT_ICON resource holding that size's image.
    EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(entry.id), RT_ICON), nullptr) << width;
    sizes.insert(width);
  }
  EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 64, 256}));
}

TEST(Resources, AskForCommonControlsSixAndGetThem) {
  // The manifest is read from the resource with id 1.
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_NE(found, nullptr);
  const auto* text = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
  // The resource carries no terminator, so its length comes from SizeofResource.
  const std::string manifest(text, SizeofResource(nullptr, found));
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos)
      << manifest;

  // The system honours it: the common controls this executable is bound to come from the side-by-side
  // assembly of version 6, not from the system folder's older copy. (Wine's copy reports 5.81 as its
  // version either way, so the folder tells them apart.)
  INITCOMMONCONTROLSEX init{sizeof init, ICC_STANDARD_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&init));
  HMODULE controls = nullptr;
  // Finds the module that holds InitCommonControlsEx from that function's address, leaving its
  // reference count unchanged so no FreeLibrary is needed.
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&InitCommonControlsEx)), &controls));
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(controls, path, MAX_PATH);
  const std::wstring folder = std::filesystem::path(std::wstring(path, length)).parent_path().filename().wstring();
  // The folder name must be the side-by-side common controls assembly of version 6.
  EXPECT_EQ(folder.substr(0, 44), L"amd64_microsoft.windows.common-controls_6595") << std::wstring(path, length);
  EXPECT_NE(folder.find(L"_6.0."), std::wstring::npos) << folder;
}

TEST(DefaultWindowIcon, IsTheProgramIconAtTheLargeIconSize) {
  // The returned icon has four bytes per pixel, stored row after row.
  const auto icon = parlune::platform::default_window_icon();
  ASSERT_TRUE(icon);
  const auto size = static_cast<std::uint32_t>(GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(icon->width, size);
  EXPECT_EQ(icon->height, static_cast<std::uint32_t>(GetSystemMetrics(SM_CYICON)));
  ASSERT_EQ(icon->pixels.size(), std::size_t{icon->width} * icon->height * 4);
  const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    // The offset of pixel (x, y) is (y times width plus x) times 4.
    const std::size_t at = (std::size_t{y} * icon->width + x) * 4;
    return std::vector<int>(icon->pixels.begin() + static_cast<long>(at), icon->pixels.begin() + static_cast<long>(at) + 4);
  };
  // Transparent in the rounded corner, the dark tile at its edge, the violet disc beside the microphone.
  EXPECT_EQ(pixel(0, 0)[3], 0);
  // Near the top edge in the middle: dark, with its three colour channels summing under 120, and
  // fully opaque.
  const auto tile = pixel(size / 2, 2);
  EXPECT_LT(tile[0] + tile[1] + tile[2], 3 * 40);
  EXPECT_EQ(tile[3], 255);
  // At 32 pixels this is x = 9, y = 16 - 4 = 12; there channel 2 must exceed channel 1 by more
  // than 60.
  const auto disc = pixel(size * 9 / 32, size / 2 - size / 8);
  EXPECT_GT(disc[2], disc[1] + 60) << disc[0] << "," << disc[1] << "," << disc[2];
  EXPECT_EQ(disc[3], 255);
}

}  // namespace
