// Dialog templates in their compiled form, and the compiler of their text
// form (see dialog_template.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace winsys {

struct ControlTemplate {
  int id = 0;
  std::u16string cls;
  std::u16string text;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  DWORD style = 0;
  DWORD exStyle = 0;
};

struct DialogTemplate {
  WORD id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::u16string caption;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::vector<ControlTemplate> controls;
};

// Appends the UTF-16 form of one UTF-8 sequence starting at s[i] and moves
// i past it; false on a malformed or overlong sequence.
bool DecodeUtf8(std::string_view s, size_t& i, std::u16string& out);

// Compiles every dialog of `source`. On the first fault returns false with
// `error` set to "line N: what is wrong" and `out` untouched.
bool CompileDialogTemplates(std::string_view source, std::vector<DialogTemplate>* out, std::string* error);

// Compiles the lines of `source` up to the "{" that opens the first dialog's
// body: `out` then holds that dialog with its header (id, style, caption and
// size) and no controls. A fault in those lines is refused as
// CompileDialogTemplates refuses it; the body is not read. A text without a
// dialog yields none.
bool CompileDialogHeader(std::string_view source, std::vector<DialogTemplate>* out, std::string* error);

// Reads an in-memory template (DLGTEMPLATE, win/dialogs.h) of at most
// `limit` bytes into `out`; false on a malformed one (an extended template,
// a text or item past the limit, more items than a dialog takes), leaving
// `out` untouched. Nothing is read past `limit` bytes.
bool ReadBinaryDialogTemplate(const void* data, size_t limit, DialogTemplate* out);

// The template filed under (module, id); null when none.
const DialogTemplate* FindDialogTemplate(HINSTANCE inst, WORD id);

}  // namespace winsys
