// Fuzz target: any bytes as an in-memory dialog template (DLGTEMPLATE), as
// a plug-in hands one to the window system. The input lies at the start of
// a buffer of exactly the reader's limit, the rest filled with 0xFF (no
// text ends there): the reader must accept or refuse without going past the
// limit; an accepted template builds a dialog and a property page that can
// be destroyed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plat/winsys.h"
#include "win/dialogs.h"
#include "win/prsht.h"

namespace {
INT_PTR CALLBACK Proc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> buffer(DLGTEMPLATE_MAX_BYTES, 0xFF);
  std::memcpy(buffer.data(), data, size < buffer.size() ? size : buffer.size());
  const auto* tmpl = reinterpret_cast<LPCDLGTEMPLATEW>(buffer.data());
  PlatUserReset();
  if (HWND dlg = CreateDialogIndirectParamW(nullptr, tmpl, nullptr, &Proc, 0)) DestroyWindow(dlg);
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof page;
  page.dwFlags = PSP_DLGINDIRECT;
  page.pResource = tmpl;
  page.pfnDlgProc = &Proc;
  if (HPROPSHEETPAGE h = CreatePropertySheetPageW(&page)) DestroyPropertySheetPage(h);
  PlatUserReset();
  return 0;
}
