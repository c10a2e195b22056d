#include "platform/win/tray_icon.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include "platform/win/win_text.h"

namespace zuzu::win {
namespace {

constexpr UINT kIconId = 1;
constexpr UINT kCallback = WM_APP + 1;
// Command ids: the tray menu's from 1, the quick menu's from here, so one WM_COMMAND handler
// tells them apart.
constexpr UINT kQuickBase = 0x4000;
constexpr wchar_t kClassName[] = L"ZuzuTrayIcon";

NOTIFYICONDATAW base_data(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = kIconId;
  return data;
}

}  // namespace

ATOM TrayIcon::register_class() {
  static const ATOM atom = [] {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = &TrayIcon::procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = kClassName;
    return RegisterClassExW(&type);
  }();
  return atom;
}

std::wstring fit_field(const std::string& text, std::size_t units) {
  std::wstring wide = widen(text);
  if (units == 0) return {};
  if (wide.size() > units - 1) {
    wide.resize(units - 1);
    if (!wide.empty() && wide.back() >= 0xD800 && wide.back() <= 0xDBFF) wide.pop_back();
  }
  return wide;
}

HICON make_icon(const Image& picture) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgba.size() != static_cast<std::size_t>(picture.width) * picture.height * 4) {
    return nullptr;
  }
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = picture.width;
  header.bV5Height = -picture.height;  // top row first, as the image holds it
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                    &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!colour) return nullptr;
  // RGBA in, BGRA (little-endian 0xAARRGGBB) out; the alpha channel carries the shape.
  auto* out = static_cast<std::uint8_t*>(bits);
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    out[i + 0] = picture.rgba[i + 2];
    out[i + 1] = picture.rgba[i + 1];
    out[i + 2] = picture.rgba[i + 0];
    out[i + 3] = picture.rgba[i + 3];
  }
  HBITMAP mask = CreateBitmap(picture.width, picture.height, 1, 1, nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask;
  info.hbmColor = colour;
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(mask);
  DeleteObject(colour);
  return icon;
}

TrayIcon::TrayIcon(const std::string& tip) {
  register_class();
  window_ = CreateWindowExW(0, kClassName, L"Zuzu", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                            GetModuleHandleW(nullptr), this);
  if (!window_) return;
  tip_ = fit_field(tip, std::size(NOTIFYICONDATAW{}.szTip));
  add();
}

void TrayIcon::add() {
  auto data = base_data(window_);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  data.uCallbackMessage = kCallback;
  data.hIcon = icon_ ? icon_ : LoadIconW(nullptr, IDI_APPLICATION);
  std::copy(tip_.begin(), tip_.end(), data.szTip);
  shown_ = Shell_NotifyIconW(NIM_ADD, &data) != 0;
  if (shown_) {
    data.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &data);
  }
}

TrayIcon::~TrayIcon() {
  if (shown_) {
    auto data = base_data(window_);
    Shell_NotifyIconW(NIM_DELETE, &data);
  }
  if (tray_menu_) DestroyMenu(tray_menu_);
  if (quick_menu_) DestroyMenu(quick_menu_);
  if (icon_) DestroyIcon(icon_);
  if (window_) DestroyWindow(window_);
}

bool TrayIcon::modify(NOTIFYICONDATAW& data) {
  return shown_ && Shell_NotifyIconW(NIM_MODIFY, &data) != 0;
}

void TrayIcon::notify(const std::string& title, const std::string& body) {
  auto data = base_data(window_);
  data.uFlags = NIF_INFO;
  data.dwInfoFlags = NIIF_INFO;
  const auto heading = fit_field(title, std::size(data.szInfoTitle));
  const auto text = fit_field(body, std::size(data.szInfo));
  std::copy(heading.begin(), heading.end(), data.szInfoTitle);
  std::copy(text.begin(), text.end(), data.szInfo);
  modify(data);
}

HMENU TrayIcon::build_menu(const std::vector<MenuItem>& items,
                           std::vector<std::string>& ids) const {
  HMENU menu = CreatePopupMenu();
  const UINT base = &ids == &quick_ids_ ? kQuickBase : 1;
  ids.clear();
  for (const auto& item : items) {
    if (item.id.empty()) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    ids.push_back(item.id);
    // The accelerator is a label only, shown right-aligned after a tab.
    std::wstring label = widen(item.text);
    if (!item.accelerator.empty()) label += L"\t" + widen(item.accelerator);
    AppendMenuW(menu, MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED),
                base + static_cast<UINT>(ids.size() - 1), label.c_str());
  }
  return menu;
}

void TrayIcon::set_tray(const std::vector<MenuItem>& items) {
  if (tray_menu_) DestroyMenu(tray_menu_);
  tray_menu_ = build_menu(items, tray_ids_);
}

void TrayIcon::set_tray_text(const std::string& id, const std::string& text) {
  const auto at = std::find(tray_ids_.begin(), tray_ids_.end(), id);
  if (at == tray_ids_.end() || !tray_menu_) return;
  const UINT command = 1 + static_cast<UINT>(at - tray_ids_.begin());
  // The accelerator label stays as it was.
  wchar_t old[256] = {};
  GetMenuStringW(tray_menu_, command, old, static_cast<int>(std::size(old)), MF_BYCOMMAND);
  std::wstring label = widen(text);
  if (const wchar_t* tab = std::wcschr(old, L'\t')) label += tab;
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING;
  info.dwTypeData = label.data();
  SetMenuItemInfoW(tray_menu_, command, FALSE, &info);
}

void TrayIcon::set_tray_icon(const Image& picture) {
  HICON icon = make_icon(picture);
  if (!icon) return;
  auto data = base_data(window_);
  data.uFlags = NIF_ICON;
  data.hIcon = icon;
  modify(data);
  if (icon_) DestroyIcon(icon_);
  icon_ = icon;
}

void TrayIcon::popup_quick_menu(const std::vector<MenuItem>& items) {
  if (quick_menu_) DestroyMenu(quick_menu_);
  quick_menu_ = build_menu(items, quick_ids_);
  show_menu(quick_menu_);
}

void TrayIcon::show_menu(HMENU menu) {
  if (!menu) return;
  POINT at{};
  GetCursorPos(&at);
  // Without the foreground the menu would stay open after a click elsewhere.
  SetForegroundWindow(window_);
  TrackPopupMenuEx(menu, TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, at.x, at.y, window_, nullptr);
  PostMessageW(window_, WM_NULL, 0, 0);
}

LRESULT CALLBACK TrayIcon::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<TrayIcon*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // The taskbar was (re)started: at log-in it may come after the program, and after a crash of
  // Explorer every icon is gone. The icon goes back in either way.
  static const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
  if (self && message == taskbar_created) {
    self->add();
    return 0;
  }
  if (self && message == kCallback) {
    const UINT event = LOWORD(l);
    if (event == WM_CONTEXTMENU || event == NIN_SELECT || event == NIN_KEYSELECT) {
      self->show_menu(self->tray_menu_);
    }
    return 0;
  }
  if (self && message == WM_COMMAND && HIWORD(w) == 0) {
    const UINT command = LOWORD(w);
    const std::vector<std::string>& ids = command >= kQuickBase ? self->quick_ids_ : self->tray_ids_;
    const UINT index = command - (command >= kQuickBase ? kQuickBase : 1);
    if (index < ids.size() && self->on_choice) self->on_choice(ids[index]);
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

}  // namespace zuzu::win
