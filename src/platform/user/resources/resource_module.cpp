// Resource modules: the image a library exports is read and checked once
// per loaded library (again when the library behind the handle changed),
// and the resource calls answer from it. Cursors and icons are shared
// handles kept until the window system is reset, so that a cursor set on a
// window outlives the library that provided it.
#include "resources/resource_module.h"

#include <map>
#include <memory>
#include <tuple>

#include "internal/gdi_internal.h"
#include "internal/user_internal.h"
#include "plat/winsys.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/resources.h"

namespace winsys {

namespace {

// Answers resource lookups for modules and hands out cursor and icon handles. A request goes
// through ImageOf, which fetches the module's exported bytes and parses them into a per-module
// cache; the lookups then search that image by type and id. Resource handles are addresses of
// entries inside the cached image, while cursor and icon handles are addresses of separately held
// pictures. All of this lives in one process-wide state object together with the current cursor,
// its position and the last error text, until ResetResources empties it.
typedef const unsigned char* (*ImageProc)(size_t* size);

// Holds either a parsed image (ok) or a refusal with its text. A new record has neither, which is
// how ImageOf tells that nothing was read yet.
struct Cached {
  const unsigned char* data = nullptr;
  size_t size = 0;
  bool ok = false;
  std::string error;
  ResourceImage image;
};

// A shared cursor or icon: the picture and the hot spot.
struct Pointer {
  int width = 0, height = 0, hotX = 0, hotY = 0;
  std::vector<uint32_t> pixels;
};

struct ResState {
  std::map<HMODULE, Cached> modules;
  // The address of each Pointer is the handle given to callers, so entries stay put until
  // ResetResources.
  std::map<std::tuple<HMODULE, const unsigned char*, uint16_t, uint16_t>, std::unique_ptr<Pointer>> shared;
  std::map<uintptr_t, std::unique_ptr<Pointer>> system;  // by system id
  std::string lastError;
  HCURSOR cursor = nullptr;
  POINT pos{};
};

// The state is created on first use and not deleted, so it can still be used while other static
// objects are destroyed at exit.
ResState& R() {
  static auto* r = new ResState;
  return *r;
}

// Gives the file name without its folders for error texts, so a path ending in \demo.dll yields
// demo.dll. Characters outside ASCII become question marks.
std::string ModuleName(HMODULE module) {
  WCHAR path[260] = {};
  GetModuleFileNameW(module, path, 260);
  std::u16string p(path);
  size_t cut = p.find_last_of(u"\\/");
  std::string out;
  for (char16_t c : p.substr(cut == std::u16string::npos ? 0 : cut + 1)) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

const ResourceEntry* Entry(HMODULE module, uint16_t type, LPCWSTR name) {
  const ResourceImage* image = ImageOf(module);
  if (!image) return nullptr;
  WORD id;
  if (!ResourceId(name, &id)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  auto it = image->entries.find({type, id});
  if (it == image->entries.end()) {
    // The scan runs only after a miss, to tell a type that is absent altogether from a known type
    // without this id.
    bool anyOfType = false;
    for (const auto& [key, e] : image->entries) anyOfType |= key.first == type;
    SetLastError(anyOfType ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  return &it->second;
}

// The entry behind a resource handle of module, or null.
const ResourceEntry* EntryOf(HMODULE module, HRSRC res) {
  const ResourceImage* image = ImageOf(module);
  if (!image) return nullptr;
  // The handle is compared with the entry addresses and not dereferenced, so a stale or foreign
  // value ends in ERROR_INVALID_HANDLE.
  for (const auto& [key, e] : image->entries)
    if (reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(&e)) == res) return &e;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

// A shared pointer handle of a module's cursor or icon, or of the system.
void* SharedPointer(HINSTANCE inst, LPCWSTR name, uint16_t type) {
  if (!inst) {
    WORD id;
    if (!ResourceId(name, &id) || id < 32512 || id > 32660) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    // The system's own are plain 32 x 32 arrows and symbols with no
    // picture of interest; cursors and icons get distinct handles.
    uintptr_t key = uintptr_t{type} << 16 | id;
    auto& slot = R().system[key];
    if (!slot) {
      slot = std::make_unique<Pointer>();
      slot->width = slot->height = 32;
      slot->pixels.assign(32 * 32, 0xFFFFFF);
    }
    return slot.get();
  }
  const ResourceEntry* e = Entry(inst, type, name);
  if (!e) return nullptr;
  // The key holds the data address as well as the module, so a reused module handle whose entry
  // lies elsewhere gets its own picture and the older handle stays valid. The names 5 and "#5"
  // reach the same entry and so share one handle.
  auto& slot = R().shared[{inst, e->data, type, e->id}];
  if (!slot) {
    DecodedDib picture;
    DecodeEntryPicture(*e, &picture);
    slot = std::make_unique<Pointer>();
    slot->width = picture.width;
    slot->height = picture.height;
    // A cursor carries its own hot spot; an icon takes its centre, 16,16 for a 32 x 32 picture.
    slot->hotX = type == kResCursor ? e->hotX : picture.width / 2;
    slot->hotY = type == kResCursor ? e->hotY : picture.height / 2;
    slot->pixels = std::move(picture.pixels);
  }
  return slot.get();
}

// Searches by address without dereferencing h, so an unknown handle gives null.
const Pointer* PointerOf(const void* h) {
  for (const auto& [k, p] : R().shared)
    if (p.get() == h) return p.get();
  for (const auto& [k, p] : R().system)
    if (p.get() == h) return p.get();
  return nullptr;
}

}  // namespace

bool ResourceId(LPCWSTR name, WORD* id) {
  // A null name counts as integer 0: it stores 0 in *id and returns false.
  if (IS_INTRESOURCE(name)) {
    *id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    return *id != 0;
  }
  if (!name || name[0] != u'#' || !name[1]) return false;
  unsigned v = 0;
  for (const char16_t* p = name + 1; *p; ++p) {
    // The limit is tested before multiplying, so v cannot overflow however long the text is.
    // "#65535" passes with v at 6553 before its last digit, "#65536" gets through the loop and
    // fails the final range check, and a further digit after 65535 is refused here.
    if (*p < u'0' || *p > u'9' || v > 6553) return false;
    v = v * 10 + static_cast<unsigned>(*p - u'0');
  }
  if (v == 0 || v > 65535) return false;
  *id = static_cast<WORD>(v);
  return true;
}

const ResourceImage* ImageOf(HMODULE module) {
  if (!module) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // The export lookups can change the last error, so the caller's value is put back after each one
  // that does not end the call.
  DWORD saved = GetLastError();
  auto proc = reinterpret_cast<ImageProc>(GetProcAddress(module, "ZemaResourceImage"));
  if (!proc) {
    R().modules.erase(module);
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  SetLastError(saved);
  size_t size = 0;
  const unsigned char* data = proc(&size);
  Cached& c = R().modules[module];
  // A handle can come back for another library after a free: the image is
  // read again whenever the library hands out other bytes.
  if (c.data != data || c.size != size || (!c.ok && c.error.empty())) {
    c = Cached{};
    c.data = data;
    c.size = size;
    std::string why;
    const bool dialogsOnDemand = GetProcAddress(module, "ZemaResourceDialogsOnDemand") != nullptr;
    SetLastError(saved);
    c.ok = ReadResourceImage(data, size, &c.image, &why, dialogsOnDemand);
    if (!c.ok) c.error = ModuleName(module) + ": " + why;
  }
  if (!c.ok) {
    R().lastError = c.error;
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return &c.image;
}

namespace {

// The dialog `id` of a module's image, compiled whole or (headerOnly) its
// header alone; see FindModuleDialog and FindModuleDialogHeader.
const DialogTemplate* ModuleDialog(HINSTANCE inst, WORD id, bool headerOnly, bool* refused) {
  *refused = false;
  if (!ImageOf(inst)) {
    *refused = GetLastError() == ERROR_INVALID_DATA;
    return nullptr;
  }
  // ImageOf has just filled this record. It is taken from the cache as non-const because compiling
  // works on the entry itself.
  ResourceImage& image = R().modules[inst].image;
  auto it = image.entries.find({kResDialog, id});
  // A missing dialog is not a refusal, so *refused stays false and no error is set here.
  if (it == image.entries.end()) return nullptr;
  // A module whose dialogs are compiled on demand has this one compiled
  // now; a faulty text refuses this dialog alone.
  std::string why;
  const DialogTemplate* t = headerOnly ? EntryDialogHeader(&it->second, &why)
                            : CompileEntryDialog(&it->second, &why) ? &it->second.dialog
                                                                    : nullptr;
  if (t == nullptr) {
    R().lastError = ModuleName(inst) + ": dialog " + std::to_string(id) + ": " + why;
    SetLastError(ERROR_INVALID_DATA);
    *refused = true;
  }
  return t;
}

}  // namespace

const DialogTemplate* FindModuleDialog(HINSTANCE inst, WORD id, bool* refused) {
  return ModuleDialog(inst, id, false, refused);
}

const DialogTemplate* FindModuleDialogHeader(HINSTANCE inst, WORD id, bool* refused) {
  return ModuleDialog(inst, id, true, refused);
}

// Frees the pictures and images, so cursor, icon and resource handles obtained earlier must not be
// used afterwards. The current cursor is cleared too, as it may point to a freed picture.
void ResetResources() {
  R().modules.clear();
  R().shared.clear();
  R().system.clear();
  R().lastError.clear();
  R().cursor = nullptr;
  R().pos = POINT{};
}

}  // namespace winsys

using namespace winsys;

WINUSERAPI HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  WORD t;
  if (!ResourceId(type, &t) || t < kResCursor || t > kResDialog) {
    // ImageOf sets its own error when it fails; the type error is reported only for a module with
    // a usable image.
    if (ImageOf(module)) SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  const ResourceEntry* e = Entry(module, t, name);
  return e ? reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(e)) : nullptr;
}

WINUSERAPI HGLOBAL LoadResource(HMODULE module, HRSRC res) {
  const ResourceEntry* e = EntryOf(module, res);
  // The handle is the address of the resource bytes themselves. Nothing is allocated, so
  // LockResource returns it as it is and FreeResource has nothing to release.
  return e ? reinterpret_cast<HGLOBAL>(const_cast<unsigned char*>(e->data)) : nullptr;
}

WINUSERAPI LPVOID LockResource(HGLOBAL data) { return data; }

WINUSERAPI DWORD SizeofResource(HMODULE module, HRSRC res) {
  const ResourceEntry* e = EntryOf(module, res);
  return e ? e->size : 0;
}

WINUSERAPI BOOL FreeResource(HGLOBAL) { return FALSE; }

// Unlike cursors and icons, bitmaps are not shared: each successful lookup decodes the picture
// again.
WINUSERAPI HBITMAP LoadBitmapW(HINSTANCE inst, LPCWSTR name) {
  const ResourceEntry* e = Entry(inst, kResBitmap, name);
  if (!e) return nullptr;
  DecodedDib picture;
  DecodeEntryPicture(*e, &picture);
  return BitmapFromPixels(picture.width, picture.height, picture.pixels);
}

WINUSERAPI HICON LoadIconW(HINSTANCE inst, LPCWSTR name) {
  return static_cast<HICON>(SharedPointer(inst, name, kResIcon));
}

WINUSERAPI BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
  const Pointer* p = PointerOf(icon);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  HBITMAP picture = BitmapFromPixels(p->width, p->height, p->pixels);
  HDC mem = CreateCompatibleDC(hdc);
  if (!picture || !mem) {
    // Either creation may have failed alone, so whichever object exists is released.
    if (mem) DeleteDC(mem);
    if (picture) DeleteObject(picture);
    return FALSE;
  }
  HGDIOBJ old = SelectObject(mem, picture);
  const BOOL drawn = BitBlt(hdc, x, y, p->width, p->height, mem, 0, 0, SRCCOPY);
  // The old bitmap goes back first, so that picture is no longer selected when it is deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(picture);
  return drawn;
}

WINUSERAPI HCURSOR LoadCursorW(HINSTANCE inst, LPCWSTR name) {
  return static_cast<HCURSOR>(SharedPointer(inst, name, kResCursor));
}

// The handle is stored without a lookup; null is accepted and leaves no current cursor.
WINUSERAPI HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = R().cursor;
  R().cursor = cursor;
  return old;
}

WINUSERAPI HCURSOR GetCursor() { return R().cursor; }

WINUSERAPI BOOL GetCursorPos(POINT* out) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *out = R().pos;
  return TRUE;
}

WINUSERAPI BOOL SetCursorPos(int x, int y) {
  R().pos = POINT{x, y};
  return TRUE;
}

// The text remains after later successful calls, until another refusal replaces it or a reset
// clears it. The returned pointer should be read before either happens.
WINUSERAPI const char* PlatUserResourceError() { return R().lastError.c_str(); }

WINUSERAPI BOOL PlatUserPointerInfo(const void* handle, int* width, int* height, int* hotX, int* hotY,
                                    const DWORD** pixels) {
  const Pointer* p = PointerOf(handle);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *width = p->width;
  *height = p->height;
  *hotX = p->hotX;
  *hotY = p->hotY;
  // The caller gets a view of the stored pixels, valid until ResetResources. Only this output may
  // be null; the other four are written unchecked.
  if (pixels) *pixels = reinterpret_cast<const DWORD*>(p->pixels.data());
  return TRUE;
}
