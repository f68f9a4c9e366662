// Menus: item lists kept by handle, built in code or from a module's menu
// resource. TrackPopupMenu has no screen to show a menu on: it takes the
// next scripted pick and records the menu it showed.
#include <deque>
#include <map>
#include <memory>

#include "internal/user_internal.h"
#include "plat/winsys.h"
#include "resources/resource_module.h"
#include "win/kernel.h"
#include "win/menus.h"
#include "win/resources.h"

namespace winsys {

namespace {

// Keeps the menus of the process in one table from handle to item list, which the exported calls
// search before they read or change an item. A popup is a menu of its own in that table, and its
// parent's item holds just the handle. LoadMenuW turns a compiled template into such menus.
// TrackPopupMenu takes picks that PlatUserExpectMenuPick queued and leaves records for
// PlatUserMenuAt, so a pick must be queued before the menu is shown.
struct MenuItem {
  std::u16string text;
  UINT id = 0;
  UINT flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP
  // Set only with MF_POPUP. It is a handle and no pointer, so a popup destroyed on its own is
  // noticed when Find fails.
  HMENU popup = nullptr;
};

struct Menu {
  bool popup = false;
  std::vector<MenuItem> items;
};

struct MenuState {
  std::map<HMENU, std::unique_ptr<Menu>> menus;
  uintptr_t next = 0x20000;  // handles are never small numbers nor reused
  std::deque<UINT> picks;
  std::vector<PlatMenuRecord> shown;
};

// Built on first use and never deleted, so it stays usable while other static objects are torn
// down.
MenuState& M() {
  static auto* m = new MenuState;
  return *m;
}

Menu* Find(HMENU h) {
  auto it = M().menus.find(h);
  if (it == M().menus.end()) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return it->second.get();
}

// The first menu gets handle 0x20000, the next 0x20010.
HMENU New(bool popup) {
  auto h = reinterpret_cast<HMENU>(M().next);
  M().next += 16;
  auto m = std::make_unique<Menu>();
  m->popup = popup;
  M().menus.emplace(h, std::move(m));
  return h;
}

// The item `item` of a menu: by position, or by command looked for depth
// first through the popups.
MenuItem* ItemOf(Menu* m, UINT item, UINT flags) {
  // A position counts in this menu alone; popups are not entered. The pointer returned holds only
  // until the item list changes.
  if (flags & MF_BYPOSITION) return item < m->items.size() ? &m->items[item] : nullptr;
  for (MenuItem& it : m->items) {
    if (!(it.flags & (MF_POPUP | MF_SEPARATOR)) && it.id == item) return &it;
    if (it.flags & MF_POPUP)
      if (Menu* sub = Find(it.popup))
        if (MenuItem* found = ItemOf(sub, item, flags)) return found;
  }
  return nullptr;
}

HMENU Build(const std::vector<MenuTemplateItem>& items, bool popup) {
  HMENU h = New(popup);
  for (const MenuTemplateItem& t : items) {
    MenuItem it;
    it.text = t.text;
    it.id = t.id;
    it.flags = t.flags;
    if (t.flags & MF_POPUP) it.popup = Build(t.items, true);
    // Looked up by handle after the popup is built, since the nested Build adds menus to the same
    // table.
    Find(h)->items.push_back(std::move(it));
  }
  return h;
}

void Destroy(HMENU h) {
  auto it = M().menus.find(h);
  if (it == M().menus.end()) return;
  // The menu leaves the table before its popups are visited: the recursion erases other entries,
  // and a handle met a second time is simply not found.
  std::unique_ptr<Menu> m = std::move(it->second);
  M().menus.erase(it);
  for (const MenuItem& item : m->items)
    if (item.popup) Destroy(item.popup);
}

}  // namespace

// The handle counter is left alone, so a handle from before the reset cannot come to name a new
// menu.
void ResetMenus() {
  M().menus.clear();
  M().picks.clear();
  M().shown.clear();
}

}  // namespace winsys

using namespace winsys;

WINUSERAPI HMENU CreateMenu() { return New(false); }
WINUSERAPI HMENU CreatePopupMenu() { return New(true); }

WINUSERAPI BOOL DestroyMenu(HMENU menu) {
  if (!Find(menu)) return FALSE;
  Destroy(menu);
  return TRUE;
}

WINUSERAPI BOOL IsMenu(HMENU menu) { return M().menus.count(menu) ? TRUE : FALSE; }

WINUSERAPI BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  Menu* m = Find(menu);
  if (!m) return FALSE;
  MenuItem it;
  it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP);
  if (flags & MF_POPUP) {
    it.popup = reinterpret_cast<HMENU>(idOrPopup);
    // Refuses a dead handle and the menu itself, which would send a search by command round
    // without end. Find sets the error only for the first case, so it is set here for both.
    if (!Find(it.popup) || it.popup == menu) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
  } else {
    it.id = static_cast<UINT>(idOrPopup);
  }
  if (!(flags & MF_SEPARATOR) && text) it.text = text;
  m->items.push_back(std::move(it));
  return TRUE;
}

WINUSERAPI int GetMenuItemCount(HMENU menu) {
  Menu* m = Find(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

WINUSERAPI UINT GetMenuItemID(HMENU menu, int pos) {
  Menu* m = Find(menu);
  if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size()) return static_cast<UINT>(-1);
  const MenuItem& it = m->items[static_cast<size_t>(pos)];
  // A popup has no command id, so it answers -1 just as a bad position does.
  return (it.flags & MF_POPUP) ? static_cast<UINT>(-1) : it.id;
}

WINUSERAPI HMENU GetSubMenu(HMENU menu, int pos) {
  Menu* m = Find(menu);
  if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size()) return nullptr;
  // Null for an item that is no popup, as its handle was never set.
  return m->items[static_cast<size_t>(pos)].popup;
}

WINUSERAPI int GetMenuStringW(HMENU menu, UINT item, LPWSTR out, int cap, UINT flags) {
  Menu* m = Find(menu);
  MenuItem* it = m ? ItemOf(m, item, flags) : nullptr;
  if (!it) return 0;
  // Without a buffer the answer is the full length, not counting the final zero.
  if (!out || cap <= 0) return static_cast<int>(it->text.size());
  // One place is kept for the final zero: "Store" with cap 4 copies "Sto" and returns 3.
  size_t n = std::min(it->text.size(), static_cast<size_t>(cap - 1));
  it->text.copy(out, n);
  out[n] = 0;
  return static_cast<int>(n);
}

WINUSERAPI UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  Menu* m = Find(menu);
  MenuItem* it = m ? ItemOf(m, item, flags) : nullptr;
  // A missing item gives -1, because 0 is the state of a plain enabled item.
  return it ? it->flags : static_cast<UINT>(-1);
}

WINUSERAPI BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  Menu* m = Find(menu);
  // The one argument carries both the way to look the item up and its new state.
  MenuItem* it = m ? ItemOf(m, item, enable) : nullptr;
  if (!it) return -1;
  UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
  // Both bits are replaced together, so passing neither enables the item; the check mark and the
  // item's kind stay.
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(old);
}

WINUSERAPI DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  Menu* m = Find(menu);
  MenuItem* it = m ? ItemOf(m, item, check) : nullptr;
  if (!it) return static_cast<DWORD>(-1);
  UINT old = it->flags & MF_CHECKED;
  it->flags = (it->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  // 0 means the item was unchecked, which differs from the -1 of a missing item.
  return old;
}

WINUSERAPI BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  Menu* m = Find(menu);
  if (!m) return FALSE;
  // Checked before the queue is touched, so a refused call uses up no pick and leaves no record.
  if (!IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  UINT pick = 0;
  if (!M().picks.empty()) {
    pick = M().picks.front();
    M().picks.pop_front();
  }
  // Only an enabled command of this menu can be chosen; anything else is
  // the user clicking beside the menu.
  MenuItem* it = pick ? ItemOf(m, pick, MF_BYCOMMAND) : nullptr;
  // A pick of 0, an unknown id or a greyed item all end as 0, and the menu is still recorded as
  // shown.
  UINT chosen = it && !(it->flags & (MF_GRAYED | MF_DISABLED)) ? pick : 0;
  M().shown.push_back(PlatMenuRecord{menu, owner, x, y, chosen});
  // The caller gets the command itself, 0 for none, and no message is posted. Without this flag
  // the result is TRUE even when nothing was chosen.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  if (chosen && !(flags & TPM_NONOTIFY)) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}

WINUSERAPI HMENU LoadMenuW(HINSTANCE inst, LPCWSTR name) {
  const ResourceImage* image = ImageOf(inst);
  if (!image) return nullptr;
  WORD id;
  auto it = ResourceId(name, &id) ? image->entries.find({kResMenu, id}) : image->entries.end();
  if (it == image->entries.end()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // Each load builds a fresh set of menus, so changes to one leave the template and earlier loads
  // as they were.
  return Build(it->second.menu.items, false);
}

// Picks are taken first in, first out, one for each menu shown; queue 0 to script a menu closed
// without a choice.
WINUSERAPI void PlatUserExpectMenuPick(UINT id) { M().picks.push_back(id); }

WINUSERAPI UINT PlatUserMenuCount() { return static_cast<UINT>(M().shown.size()); }

WINUSERAPI BOOL PlatUserMenuAt(UINT index, PlatMenuRecord* out) {
  if (index >= M().shown.size() || !out) return FALSE;
  *out = M().shown[index];
  return TRUE;
}
