#include "tests/window/driver.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "app/Form1Controls.h"
#include "platform/api/windows.h"

namespace chronalt::test::window {
namespace {

constexpr wchar_t kFormClass[] = L"TForm1";
constexpr wchar_t kFormCaption[] = L"Chronalt v3.5";
constexpr wchar_t kMessageBoxClass[] = L"#32770";
constexpr int kMessageBoxTextId = 0xFFFF;

// This process's environment block with the extra variables after it.
std::wstring environmentWith(const std::vector<std::wstring>& extra) {
  std::wstring block;
  wchar_t* own = GetEnvironmentStringsW();
  for (const wchar_t* v = own; *v != L'\0'; v += wcslen(v) + 1) {
    block += v;
    block += L'\0';
  }
  FreeEnvironmentStringsW(own);
  for (const std::wstring& v : extra) {
    block += v;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

struct Search {
  int id;
  HWND found;
};

BOOL CALLBACK findById(HWND window, LPARAM lParam) {
  auto& search = *reinterpret_cast<Search*>(lParam);
  if (GetDlgCtrlID(window) != search.id) return TRUE;
  search.found = window;
  return FALSE;
}

struct BoxSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK findBox(HWND window, LPARAM lParam) {
  auto& search = *reinterpret_cast<BoxSearch*>(lParam);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search.processId || className(window) != kMessageBoxClass) return TRUE;
  search.found = window;
  return FALSE;
}

// Memory in another process for the messages whose pointers Windows does
// not carry across.
class RemoteBuffer {
 public:
  RemoteBuffer(HWND window, size_t size) : size_(size) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    process_ =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (process_ == nullptr) throw std::runtime_error("OpenProcess failed");
    address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
  }
  ~RemoteBuffer() {
    if (address_ != nullptr) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    CloseHandle(process_);
  }
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;

  void* address(size_t offset = 0) const { return static_cast<char*>(address_) + offset; }
  void write(size_t offset, const void* data, size_t size) const {
    WriteProcessMemory(process_, address(offset), data, size, nullptr);
  }
  void read(size_t offset, void* data, size_t size) const {
    ReadProcessMemory(process_, address(offset), data, size, nullptr);
  }

 private:
  HANDLE process_ = nullptr;
  void* address_ = nullptr;
  size_t size_;
};

}  // namespace

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    Sleep(20);
  }
  return true;
}

std::wstring ownFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

Program::Program(const std::wstring& executable, const std::vector<std::wstring>& extra) {
  const std::wstring path = ownFolder() + executable;
  std::wstring commandLine = L"\"" + path + L"\"";
  std::wstring environment = environmentWith(extra);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup,
                      &process_)) {
    throw std::runtime_error("CreateProcessW failed");
  }
}

Program::~Program() {
  DWORD exitCode = 0;
  if (!close(&exitCode, std::chrono::seconds(5))) TerminateProcess(process_.hProcess, 1);
  WaitForSingleObject(process_.hProcess, 5000);
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

HWND Program::form(std::chrono::milliseconds limit) {
  if (form_ != nullptr) return form_;
  waitUntil(
      [&] {
        HWND found = FindWindowW(kFormClass, kFormCaption);
        DWORD owner = 0;
        if (found != nullptr) GetWindowThreadProcessId(found, &owner);
        if (found != nullptr && owner == process_.dwProcessId && IsWindowVisible(found)) {
          form_ = found;
        }
        return form_ != nullptr;
      },
      limit);
  return form_;
}

bool Program::close(DWORD* exitCode, std::chrono::milliseconds limit) {
  if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) {
    HWND window = form_ != nullptr ? form_ : FindWindowW(kFormClass, kFormCaption);
    if (window != nullptr) PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
  if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
    return false;
  }
  return GetExitCodeProcess(process_.hProcess, exitCode) != 0;
}

HWND control(HWND form, std::string_view name) {
  for (const app::Form1Control& c : app::kForm1Controls) {
    if (c.name != name) continue;
    Search search{c.id, nullptr};
    EnumChildWindows(form, &findById, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
  return nullptr;
}

std::wstring className(HWND window) {
  wchar_t name[128] = {};
  GetClassNameW(window, name, 128);
  return name;
}

std::string text(HWND window) {
  const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  return api::FromWide(buffer.c_str());
}

void setText(HWND window, const std::string& value) {
  SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(api::ToWide(value).c_str()));
}

Bounds bounds(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

bool visible(HWND window) { return IsWindowVisible(window) != FALSE; }

HWND focusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

std::vector<std::string> tabCaptions(HWND tabControl) {
  constexpr size_t kTextUnits = 128;
  RemoteBuffer remote(tabControl, sizeof(TCITEMW) + kTextUnits * sizeof(wchar_t));
  std::vector<std::string> captions;
  const auto count = SendMessageW(tabControl, TCM_GETITEMCOUNT, 0, 0);
  for (int i = 0; i < count; ++i) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = static_cast<wchar_t*>(remote.address(sizeof(TCITEMW)));
    item.cchTextMax = kTextUnits;
    remote.write(0, &item, sizeof item);
    SendMessageW(tabControl, TCM_GETITEMW, static_cast<WPARAM>(i),
                 reinterpret_cast<LPARAM>(remote.address()));
    wchar_t caption[kTextUnits] = {};
    remote.read(sizeof(TCITEMW), caption, sizeof caption);
    caption[kTextUnits - 1] = L'\0';
    captions.push_back(api::FromWide(caption));
  }
  return captions;
}

int currentTab(HWND tabControl) {
  return static_cast<int>(SendMessageW(tabControl, TCM_GETCURSEL, 0, 0));
}

void showTab(HWND tabControl, int index) {
  SendMessageW(tabControl, TCM_SETCURFOCUS, static_cast<WPARAM>(index), 0);
}

std::vector<std::string> comboItems(HWND combo) {
  std::vector<std::string> items;
  const auto count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; ++i) {
    const auto length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    std::wstring item(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                 reinterpret_cast<LPARAM>(item.data()));
    items.push_back(api::FromWide(item.c_str()));
  }
  return items;
}

int comboPick(HWND combo) { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }

void pickComboItem(HWND combo, int index) {
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo));
}

void press(HWND window) {
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

MessageBox findMessageBox(DWORD processId) {
  BoxSearch search{processId, nullptr};
  EnumWindows(&findBox, reinterpret_cast<LPARAM>(&search));
  MessageBox box;
  if (search.found == nullptr) return box;
  box.window = search.found;
  box.caption = text(search.found);
  if (HWND label = GetDlgItem(search.found, kMessageBoxTextId)) box.text = text(label);
  return box;
}

void answer(const MessageBox& box) {
  PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box.window, IDOK)));
}

bool screenshot(HWND window, const std::wstring& path) {
  RECT r{};
  GetWindowRect(window, &r);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file stores it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  const DWORD rowBytes = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  const DWORD imageBytes = rowBytes * static_cast<DWORD>(height);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof info.bmiHeader;
  file.bfSize = file.bfOffBits + imageBytes;
  bool written = false;
  if (FILE* out = _wfopen(path.c_str(), L"wb")) {
    written = fwrite(&file, sizeof file, 1, out) == 1 &&
              fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
              fwrite(bits, 1, imageBytes, out) == imageBytes;
    written = fclose(out) == 0 && written;
  }
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return written;
}

}  // namespace chronalt::test::window
