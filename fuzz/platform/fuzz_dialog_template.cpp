// Fuzz target: any bytes as dialog-template text. The compiler must accept
// or refuse without reading past the text; a refusal names its line and
// files nothing (a template filed before stays as it was); every dialog of
// an accepted text can be built and destroyed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plat/winsys.h"
#include "win/dialogs.h"

namespace {

HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(uintptr_t{0x7000}); }

// A template the input may replace, when accepted, but never break.
constexpr WORD kKeptId = 9;
const char kKept[] = "DIALOG 9 0 0 50 20\n{\n  CONTROL 1 \"BUTTON\" \"OK\" 1 1 20 10\n}\n";

INT_PTR CALLBACK Proc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Builds and destroys the dialog filed under `id`, when there is one.
void Build(WORD id) {
  if (HWND dlg = CreateDialogParamW(Module(), MAKEINTRESOURCEW(id), nullptr, &Proc, 0)) DestroyWindow(dlg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The compiler reads a C string: the input up to its first NUL.
  std::string text(reinterpret_cast<const char*>(data), size);
  PlatUserReset();
  if (!PlatUserAddDialogTemplates(Module(), kKept)) abort();
  if (PlatUserAddDialogTemplates(Module(), text.c_str())) {
    // Each "DIALOG <id>" at the start of a line names a dialog to build.
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const char* line = text.c_str() + at;
      while (*line == ' ' || *line == '\t') ++line;
      if (std::strncmp(line, "DIALOG", 6) == 0) {
        long id = std::strtol(line + 6, nullptr, 10);
        if (id >= 0 && id <= 65535) Build(static_cast<WORD>(id));
      }
      at = end + 1;
    }
  } else {
    if (std::strncmp(PlatUserTemplateError(), "line ", 5) != 0) abort();
    // Nothing of a refused text was filed: the kept template is intact.
    HWND dlg = CreateDialogParamW(Module(), MAKEINTRESOURCEW(kKeptId), nullptr, &Proc, 0);
    if (!dlg || !GetDlgItem(dlg, IDOK)) abort();
    DestroyWindow(dlg);
  }
  PlatUserReset();
  return 0;
}
