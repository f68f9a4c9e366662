// Menus in their text form, as resource modules carry them:
//
//   # a comment
//   MENU 20001
//   {
//     POPUP "Presets"
//     {
//       MENUITEM "Store" 101
//       MENUITEM "Delete" 102 GRAYED
//       MENUITEM "Shown" 103 CHECKED
//       MENUITEM SEPARATOR
//     }
//   }
//
// One statement a line; text UTF-8 in double quotes with the escapes \" and
// \\; ids 0-65535; options GRAYED, DISABLED, CHECKED. Popups nest at most 8
// deep, a menu holds at most 1024 items in all.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace winsys {

struct MenuTemplateItem {
  std::u16string text;
  UINT id = 0;
  UINT flags = 0;  // MF_* of the item (MF_POPUP, MF_SEPARATOR, MF_GRAYED, ...)
  std::vector<MenuTemplateItem> items;  // a popup's items
};

struct MenuTemplate {
  WORD id = 0;
  std::vector<MenuTemplateItem> items;
};

// Compiles the one menu of `source`; false with `error` set to "line N:
// what is wrong" on the first fault.
bool CompileMenuTemplate(std::string_view source, MenuTemplate* out, std::string* error);

}  // namespace winsys
