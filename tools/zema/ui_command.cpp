// `zema ui picture`: a dialog from a template file as a picture.
#include "ui_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli_text.h"
#include "gdiplay/file_read.h"
#include "plat/winsys.h"
#include "win/dialogs.h"
#include "win/kernel.h"

namespace {

// Templates are short texts; anything larger is not one.
constexpr size_t kMaxTemplateBytes = 1 << 20;

// The module the templates are filed under: any value unlike another
// module's, as nothing else runs in this process.
HINSTANCE TemplateModule() { return reinterpret_cast<HINSTANCE>(uintptr_t{0x5A00}); }

// A dialog with no procedure of its own: the controls show what the
// template gives them, and focus goes to the first tab stop.
INT_PTR CALLBACK ShowProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

// The whole file, or false with the reason in *problem.
bool ReadTemplate(const std::string& path, std::string* text, std::string* problem) {
  if (!gdiplay::PlayReadFile(path, kMaxTemplateBytes, text, problem)) return false;
  // The compiler takes text up to a NUL; one inside would hide the rest.
  if (text->find('\0') == std::string::npos) return true;
  *problem = "it holds a NUL byte; a dialog template is text";
  return false;
}

std::string CreateErrorText(DWORD error) {
  switch (error) {
    case ERROR_RESOURCE_NAME_NOT_FOUND: return "the file defines no such dialog";
    case ERROR_CANNOT_FIND_WND_CLASS: return "a control names a window class the window system does not have";
    case ERROR_TLW_WITH_WSCHILD: return "its style makes it a child window, which needs a parent to be shown in";
    default: return "error " + std::to_string(error);
  }
}

}  // namespace

int ZemaUiPicture(const std::string& templatePath, unsigned dialogId, const std::string& outPath) {
  std::string source, problem;
  if (!ReadTemplate(templatePath, &source, &problem)) {
    fprintf(stderr, "zema: cannot read the template file %s: %s\n", templatePath.c_str(), problem.c_str());
    return 1;
  }
  PlatUserReset();
  if (!PlatUserAddDialogTemplates(TemplateModule(), source.c_str())) {
    fprintf(stderr, "zema: %s: %s\n", templatePath.c_str(), PlatUserTemplateError());
    return 1;
  }
  HWND dlg = CreateDialogParamW(TemplateModule(), MAKEINTRESOURCEW(dialogId), nullptr, ShowProc, 0);
  if (!dlg) {
    fprintf(stderr, "zema: cannot open the dialog %u of %s: %s\n", dialogId, templatePath.c_str(),
            CreateErrorText(GetLastError()).c_str());
    PlatUserReset();
    return 1;
  }
  ShowWindow(dlg, SW_SHOW);
  const bool written = PlatUserWritePicture(dlg, outPath.c_str());
  const DWORD error = GetLastError();
  if (!written) {
    const char* gdi = PlatUserGdiError();
    if (*gdi)
      fprintf(stderr, "zema: cannot draw the dialog %u: %s\n", dialogId, gdi);
    else if (error == ERROR_INVALID_PARAMETER)
      fprintf(stderr, "zema: the dialog %u has no area to draw (its width or height is 0)\n", dialogId);
    else if (error == ERROR_NOT_ENOUGH_MEMORY)
      fprintf(stderr, "zema: the dialog %u is too large to draw (at most 16384 pixels a side)\n", dialogId);
    else
      fprintf(stderr, "zema: cannot write the picture %s: check that its folder exists and can be written\n",
              outPath.c_str());
  } else {
    printf("picture: %s\n", outPath.c_str());
  }
  // Everything the dialog made goes before the program ends, so a leak
  // check sees only real leaks.
  PlatUserReset();
  return written ? 0 : 1;
}
