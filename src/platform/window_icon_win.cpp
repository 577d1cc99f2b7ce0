/*
 * Loads the executable's icon resource at the system's large-icon size and copies its colour
 * bitmap into an RgbaImage. read_pixels converts the pixels and deletes the bitmaps that
 * GetIconInfo made, and default_window_icon destroys the icon afterwards.
 */
#include <windows.h>

#include <utility>

#include "platform/window_icon.h"
#include "resources/resource_ids.h"

namespace parlune::platform {

namespace {

int large_icon_metric(int metric) {
  const int size = GetSystemMetrics(metric);
  // A zero from GetSystemMetrics means failure, so 32 pixels is used instead.
  return size > 0 ? size : 32;
}

// The icon's colour bitmap as 32-bit top-down rows; our icon images carry their own alpha channel.
std::optional<RgbaImage> read_pixels(HICON icon, int width, int height) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return std::nullopt;
  std::optional<RgbaImage> image;
  HDC context = CreateCompatibleDC(nullptr);
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = width;
  // A negative height asks GetDIBits for top-down rows, which is the order RgbaImage uses.
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  const auto rows = static_cast<UINT>(height);
  // At four bytes a pixel, a 32 by 32 icon needs 4096 bytes.
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * rows * 4);
  if (context != nullptr && info.hbmColor != nullptr &&
      GetDIBits(context, info.hbmColor, 0, rows, bgra.data(), &format, DIB_RGB_COLORS) == static_cast<int>(rows)) {
    RgbaImage rgba{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), std::move(bgra)};
    // 32-bit BI_RGB rows hold blue, green, red, alpha, so swapping bytes 0 and 2 of each pixel
    // gives red, green, blue, alpha.
    for (std::size_t i = 0; i < rgba.pixels.size(); i += 4) std::swap(rgba.pixels[i], rgba.pixels[i + 2]);
    image = std::move(rgba);
  }
  if (context != nullptr) DeleteDC(context);
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  return image;
}

}  // namespace

std::optional<RgbaImage> default_window_icon() {
  const int width = large_icon_metric(SM_CXICON);
  const int height = large_icon_metric(SM_CYICON);
  auto* icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(PARLUNE_ICON_ID), IMAGE_ICON,
                                             width, height, LR_DEFAULTCOLOR));
  if (icon == nullptr) return std::nullopt;
  auto image = read_pixels(icon, width, height);
  DestroyIcon(icon);
  return image;
}

}  // namespace parlune::platform
