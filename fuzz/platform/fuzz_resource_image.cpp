// Fuzz target: any bytes as a resource module's image. The reader must
// accept or refuse without reading outside the image; a refusal names an
// entry or the header; every resource of an accepted image can be used.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plat/loader.h"
#include "plat/winsys.h"
#include "win/dialogs.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/menus.h"
#include "win/resources.h"

namespace {

// The input is copied into a buffer of its own size, so that a read past
// its end is caught by the sanitizer.
std::vector<unsigned char>* g_image = nullptr;
const unsigned char* Serve(size_t* size) {
  *size = g_image->size();
  return g_image->data();
}
const PlatExport kModule[] = {{"ZemaResourceImage", reinterpret_cast<FARPROC>(&Serve)}, {nullptr, nullptr}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<unsigned char> image(data, data + size);
  g_image = &image;
  PlatUserReset();
  PlatRegisterModule(u"FUZZRES.DLL", kModule);
  HMODULE m = LoadLibraryW(u"FUZZRES.DLL");
  if (!m) abort();
  HRSRC any = FindResourceW(m, MAKEINTRESOURCEW(1), RT_BITMAP);
  if (!any && GetLastError() == ERROR_INVALID_DATA) {
    if (!*PlatUserResourceError()) abort();
  } else if (size >= 12) {
    // Accepted: use every entry the table names.
    uint32_t count;
    std::memcpy(&count, data + 8, 4);
    for (uint32_t k = 0; k < count && 12 + size_t{k} * 12 + 4 <= size; ++k) {
      uint16_t type, id;
      std::memcpy(&type, data + 12 + k * 12, 2);
      std::memcpy(&id, data + 14 + k * 12, 2);
      LPCWSTR name = MAKEINTRESOURCEW(id);
      switch (type) {
        case 1: LoadCursorW(m, name); break;
        case 2:
          if (HBITMAP b = LoadBitmapW(m, name)) DeleteObject(b);
          break;
        case 3: LoadIconW(m, name); break;
        case 4:
          if (HMENU menu = LoadMenuW(m, name)) DestroyMenu(menu);
          break;
        case 5:
          if (HWND dlg = CreateDialogParamW(m, name, nullptr, nullptr, 0)) DestroyWindow(dlg);
          break;
      }
      if (HRSRC r = FindResourceW(m, name, MAKEINTRESOURCEW(type))) {
        DWORD n = SizeofResource(m, r);
        const auto* p = static_cast<const unsigned char*>(LockResource(LoadResource(m, r)));
        if (!p || p < image.data() || p + n > image.data() + image.size()) abort();
      }
    }
  }
  FreeLibrary(m);
  PlatUserReset();
  return 0;
}
