// Property sheets: page handles (a private copy of the caller's page record,
// with whatever the caller appended to it) and the modal sheet. The sheet is
// a dialog holding a tab strip with a tab per page (its title), the pages
// and the OK, Cancel, Apply and Help buttons. A page's dialog is created when the page is first
// shown, so only pages the user visited exist; only those hear PSN_APPLY
// and PSN_RESET. The sheet talks to its pages with WM_NOTIFY (PSN_*) and
// reads their answer from DWLP_MSGRESULT through DefDlgProcW.
#include <algorithm>
#include <cstring>
#include <set>

#include "dialog/dialog_template.h"
#include "internal/gdi_internal.h"
#include "internal/user_internal.h"
#include "resources/resource_module.h"
#include "win/controls.h"
#include "win/kernel.h"
#include "win/prsht.h"

namespace winsys {
namespace {

// The smallest dwSize taken: the first records of a 32-bit platform. Callers
// write the 32-bit sizes (PROPSHEETPAGEW_SIZE32) into our wider records, so
// a dwSize up to our own size means our record in full.
constexpr DWORD kPageMinSize = 40;
constexpr DWORD kHeaderMinSize = 40;

// Layout of the frame, in pixels.
constexpr int kMargin = 7;
// The tab strip above the pages: a tab's text line with its frame, and the
// two pixels the current tab stands higher.
int TabHeight() { return LineHeight() + 8; }
constexpr int kButtonW = 75;
constexpr int kButtonH = 23;
constexpr int kButtonGap = 6;

struct PageCopy {
  // The record as the caller gave it (dwSize bytes, at least our own
  // record), kept in an aligned buffer: WM_INITDIALOG hands out its address.
  std::unique_ptr<PROPSHEETPAGEW[]> storage;
  // PSP_DLGINDIRECT: the caller's template, read when the handle was made
  // (the caller may free its memory once it has the handle).
  std::unique_ptr<DialogTemplate> indirect;
  PROPSHEETPAGEW* page() { return storage.get(); }
};

std::set<PageCopy*>& LivePages() {
  static auto* pages = new std::set<PageCopy*>;
  return *pages;
}

PageCopy* PageOf(HPROPSHEETPAGE h) {
  auto* p = reinterpret_cast<PageCopy*>(h);
  return LivePages().count(p) ? p : nullptr;
}

struct SheetPage {
  HPROPSHEETPAGE handle = nullptr;
  HWND hwnd = nullptr;  // null until first shown
  std::u16string title;
};

struct SheetFrame : ControlState {
  std::vector<SheetPage> pages;
  int current = -1;
  DWORD flags = 0;
  bool applied = false;  // an Apply went through
  std::vector<HWND> changed;  // pages that reported PSM_CHANGED
  HWND ok = nullptr;          // the OK button, whatever id a page gives it later
};

SheetFrame* FrameOf(HWND sheet) {
  Window* w = Get(sheet);
  return w && w->state ? dynamic_cast<SheetFrame*>(w->state.get()) : nullptr;
}

LRESULT Notify(HWND sheet, HWND page, UINT code, LPARAM lp) {
  PSHNOTIFY n{{sheet, 0, code}, lp};
  return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

void UpdateApply(HWND sheet, SheetFrame* f) {
  if (HWND apply = GetDlgItem(sheet, IDC_PS_APPLYNOW)) EnableWindow(apply, !f->changed.empty());
}

// Creates the page's dialog on first use, placed in the frame below the tab
// strip; false when its template is missing or its callback refuses it.
bool EnsurePage(HWND sheet, SheetFrame* f, int index) {
  SheetPage& sp = f->pages[static_cast<size_t>(index)];
  if (sp.hwnd) return true;
  PageCopy* pc = PageOf(sp.handle);
  if (!pc) return false;
  PROPSHEETPAGEW* p = pc->page();
  if ((p->dwFlags & PSP_USECALLBACK) && p->pfnCallback && !p->pfnCallback(nullptr, PSPCB_CREATE, p)) return false;
  HWND page = pc->indirect
                  ? CreatePageDialogIndirect(*pc->indirect, p->hInstance, sheet, p->pfnDlgProc, reinterpret_cast<LPARAM>(p))
                  : CreatePageDialog(p->hInstance, p->pszTemplate, sheet, p->pfnDlgProc, reinterpret_cast<LPARAM>(p));
  if (!page) return false;
  // The sheet may have ended, or this page been made, from WM_INITDIALOG.
  if (!FrameOf(sheet) || sp.hwnd) {
    if (IsWindow(page) && page != sp.hwnd) DestroyWindow(page);
    return sp.hwnd != nullptr;
  }
  sp.hwnd = page;
  // The tab strip stays beneath every page (the last in z-order).
  if (Window* w = Get(sheet)) {
    auto& kids = w->children;
    auto at = std::find(kids.begin(), kids.end(), GetDlgItem(sheet, IDC_PS_TABCONTROL));
    if (at != kids.end()) std::rotate(at, at + 1, kids.end());
  }
  RECT r;
  GetWindowRect(page, &r);
  MoveWindow(page, kMargin + 1, kMargin + TabHeight(), r.right - r.left, r.bottom - r.top, FALSE);
  return true;
}

// Makes page `index` current: the current page must let go (PSN_KILLACTIVE
// answered 0), the new page is created when needed and told PSN_SETACTIVE;
// an answer of -1 refuses it and the old page comes back.
bool SetCurrent(HWND sheet, int index) {
  SheetFrame* f = FrameOf(sheet);
  if (!f || index < 0 || index >= static_cast<int>(f->pages.size())) return false;
  if (index == f->current) return true;
  int old = f->current;
  if (old >= 0) {
    HWND oldPage = f->pages[static_cast<size_t>(old)].hwnd;
    if (Notify(sheet, oldPage, PSN_KILLACTIVE, 0)) return false;
    if (!(f = FrameOf(sheet))) return false;
  }
  if (!EnsurePage(sheet, f, index) || !(f = FrameOf(sheet))) return false;
  HWND page = f->pages[static_cast<size_t>(index)].hwnd;
  if (Notify(sheet, page, PSN_SETACTIVE, 0) == -1) {
    if ((f = FrameOf(sheet)) && old >= 0) Notify(sheet, f->pages[static_cast<size_t>(old)].hwnd, PSN_SETACTIVE, 0);
    return false;
  }
  if (!(f = FrameOf(sheet))) return false;
  if (old >= 0) ShowWindow(f->pages[static_cast<size_t>(old)].hwnd, SW_HIDE);
  f->current = index;
  ShowWindow(page, SW_SHOW);
  if (HWND tabs = GetDlgItem(sheet, IDC_PS_TABCONTROL)) SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  return true;
}

// OK and Apply: the current page must let go, then every page made so far
// applies in page order. A page that answers PSNRET_INVALID becomes current;
// PSNRET_INVALID_NOCHANGEPAGE keeps the current page. Either keeps the
// sheet open and stops the round.
bool Apply(HWND sheet, bool ok) {
  SheetFrame* f = FrameOf(sheet);
  if (!f || f->current < 0) return false;
  if (Notify(sheet, f->pages[static_cast<size_t>(f->current)].hwnd, PSN_KILLACTIVE, 0)) return false;
  for (size_t i = 0; (f = FrameOf(sheet)) != nullptr && i < f->pages.size(); ++i) {
    HWND page = f->pages[i].hwnd;
    if (!page) continue;
    LRESULT r = Notify(sheet, page, PSN_APPLY, ok ? TRUE : FALSE);
    if (r == PSNRET_INVALID) {
      SetCurrent(sheet, static_cast<int>(i));
      return false;
    }
    if (r == PSNRET_INVALID_NOCHANGEPAGE) return false;
  }
  if (!f) return false;
  f->applied = true;
  f->changed.clear();
  UpdateApply(sheet, f);
  return true;
}

void Cancel(HWND sheet) {
  SheetFrame* f = FrameOf(sheet);
  if (!f || f->current < 0) return;
  if (Notify(sheet, f->pages[static_cast<size_t>(f->current)].hwnd, PSN_QUERYCANCEL, 0)) return;
  for (size_t i = 0; (f = FrameOf(sheet)) != nullptr && i < f->pages.size(); ++i)
    if (HWND page = f->pages[i].hwnd) Notify(sheet, page, PSN_RESET, FALSE);
  if ((f = FrameOf(sheet)) != nullptr) EndDialog(sheet, f->applied ? 1 : 0);
}

INT_PTR SheetDlgProc(HWND sheet, UINT msg, WPARAM wp, LPARAM lp) {
  SheetFrame* f = FrameOf(sheet);
  if (!f) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK:
          if (Apply(sheet, true)) EndDialog(sheet, 1);
          return TRUE;
        case IDC_PS_APPLYNOW:
          Apply(sheet, false);
          return TRUE;
        case IDCANCEL:
          Cancel(sheet);
          return TRUE;
        case IDHELP:
          if (f->current >= 0) Notify(sheet, f->pages[static_cast<size_t>(f->current)].hwnd, PSN_HELP, 0);
          return TRUE;
      }
      // A command of a control the sheet does not know (a button a page
      // added to the frame) goes to the current page.
      if (f->current >= 0) {
        if (HWND page = f->pages[static_cast<size_t>(f->current)].hwnd) {
          SendMessageW(page, WM_COMMAND, wp, lp);
          return TRUE;
        }
      }
      return FALSE;
    case WM_NOTIFY: {
      // A click on a tab: its page becomes current, or the tab goes back
      // when the current page keeps the focus.
      const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
      if (!hdr || hdr->idFrom != IDC_PS_TABCONTROL || hdr->code != TCN_SELCHANGE) return FALSE;
      HWND tabs = hdr->hwndFrom;
      if (!SetCurrent(sheet, static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0))) && (f = FrameOf(sheet)))
        SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(f->current), 0);
      return TRUE;
    }
    case PSM_SETCURSEL: {
      int index = static_cast<int>(wp);
      if (lp) {
        auto h = reinterpret_cast<HPROPSHEETPAGE>(lp);
        auto it = std::find_if(f->pages.begin(), f->pages.end(), [h](const SheetPage& p) { return p.handle == h; });
        index = it == f->pages.end() ? -1 : static_cast<int>(it - f->pages.begin());
      }
      SetWindowLongPtrW(sheet, DWLP_MSGRESULT, SetCurrent(sheet, index));
      return TRUE;
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED: {
      auto page = reinterpret_cast<HWND>(wp);
      auto at = std::find(f->changed.begin(), f->changed.end(), page);
      if (msg == PSM_CHANGED && at == f->changed.end()) f->changed.push_back(page);
      if (msg == PSM_UNCHANGED && at != f->changed.end()) f->changed.erase(at);
      UpdateApply(sheet, f);
      return TRUE;
    }
    case PSM_APPLY:
      SetWindowLongPtrW(sheet, DWLP_MSGRESULT, Apply(sheet, false));
      return TRUE;
    case PSM_PRESSBUTTON: {
      // As a click: posted, so that a page asking from inside a
      // notification is not re-entered.
      int id = wp == PSBTN_OK ? IDOK : wp == PSBTN_APPLYNOW ? IDC_PS_APPLYNOW : wp == PSBTN_CANCEL ? IDCANCEL
             : wp == PSBTN_HELP ? IDHELP : 0;
      // OK is the sheet's own button even when a page renumbered it.
      HWND button = id == IDOK && IsWindow(f->ok) ? f->ok : id ? GetDlgItem(sheet, id) : nullptr;
      if (button && IsWindowEnabled(button))
        PostMessageW(sheet, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
      return TRUE;
    }
    case PSM_INDEXTOHWND:
      SetWindowLongPtrW(sheet, DWLP_MSGRESULT,
                        reinterpret_cast<LONG_PTR>(wp < f->pages.size() ? f->pages[wp].hwnd : nullptr));
      return TRUE;
    case PSM_GETCURRENTPAGEHWND:
      SetWindowLongPtrW(sheet, DWLP_MSGRESULT,
                        reinterpret_cast<LONG_PTR>(f->current >= 0 ? f->pages[static_cast<size_t>(f->current)].hwnd
                                                                   : nullptr));
      return TRUE;
  }
  return FALSE;
}

void FreePage(PageCopy* pc) {
  PROPSHEETPAGEW* p = pc->page();
  if ((p->dwFlags & PSP_USECALLBACK) && p->pfnCallback) p->pfnCallback(nullptr, PSPCB_RELEASE, p);
  if ((p->dwFlags & PSP_USEREFPARENT) && p->pcRefParent) --*p->pcRefParent;
  LivePages().erase(pc);
  delete pc;
}

HWND MakeButton(HWND sheet, int id, const char16_t* text, DWORD style, int x, int y) {
  return CreateWindowExW(0, u"BUTTON", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, kButtonW, kButtonH,
                         sheet, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
}

// The frame sized for its largest page, hidden, with its buttons; pages
// come later. Null with the last error set when a window cannot be made.
HWND MakeFrame(const PROPSHEETHEADERW& h, HWND owner, std::vector<SheetPage> pages, int pageW, int pageH) {
  std::u16string caption = Copy(h.pszCaption);
  if (h.dwFlags & PSH_PROPTITLE) caption += u" Properties";
  int cx = std::max(pageW + 2, 4 * kButtonW + 3 * kButtonGap) + 2 * kMargin;
  int buttonsY = kMargin + TabHeight() + pageH + 1 + kMargin;
  int cy = buttonsY + kButtonH + kMargin;
  HWND sheet = CreateWindowExW(WS_EX_CONTROLPARENT, u"#32770", caption.c_str(),
                               WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, cx, cy, owner, nullptr,
                               h.hInstance, nullptr);
  if (!sheet) return nullptr;
  Window* w = Get(sheet);
  w->isDialog = true;
  auto frame = std::make_unique<SheetFrame>();
  frame->pages = std::move(pages);
  frame->flags = h.dwFlags;
  w->state = std::move(frame);
  // The buttons right-aligned in the order OK, Cancel, Apply, Help; made
  // before any page, so they come first among the sheet's children.
  bool help = (h.dwFlags & PSH_HASHELP) != 0;
  bool apply = !(h.dwFlags & PSH_NOAPPLYNOW);
  int x = cx - kMargin - kButtonW;
  int helpX = help ? x : 0;
  if (help) x -= kButtonW + kButtonGap;
  int applyX = apply ? x : 0;
  if (apply) x -= kButtonW + kButtonGap;
  int cancelX = x;
  int okX = x - kButtonW - kButtonGap;
  HWND ok = MakeButton(sheet, IDOK, u"OK", BS_DEFPUSHBUTTON, okX, buttonsY);
  FrameOf(sheet)->ok = ok;
  bool made = ok &&
              MakeButton(sheet, IDCANCEL, u"Cancel", BS_PUSHBUTTON, cancelX, buttonsY) &&
              (!apply || MakeButton(sheet, IDC_PS_APPLYNOW, u"&Apply", BS_PUSHBUTTON | WS_DISABLED, applyX, buttonsY)) &&
              (!help || MakeButton(sheet, IDHELP, u"Help", BS_PUSHBUTTON, helpX, buttonsY));
  // The tab strip frames the pages' area; pages are made later and lie
  // above it.
  HWND tabs = made ? CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, kMargin, kMargin - 2,
                                     cx - 2 * kMargin, TabHeight() + pageH + 3, sheet,
                                     reinterpret_cast<HMENU>(static_cast<uintptr_t>(IDC_PS_TABCONTROL)), nullptr,
                                     nullptr)
                   : nullptr;
  for (size_t i = 0; tabs && i < FrameOf(sheet)->pages.size(); ++i) {
    std::u16string title = FrameOf(sheet)->pages[i].title;
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = title.data();
    SendMessageW(tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  made = made && tabs;
  if (!made) {
    DWORD err = GetLastError();
    DestroyWindow(sheet);
    SetLastError(err);
    return nullptr;
  }
  SetWindowLongPtrW(sheet, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&SheetDlgProc));
  return sheet;
}

}  // namespace
}  // namespace winsys

using namespace winsys;

WINUSERAPI HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
  if (!page || page->dwSize < kPageMinSize || ((page->dwFlags & PSP_DLGINDIRECT) && !page->pResource)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::unique_ptr<DialogTemplate> indirect;
  if (page->dwFlags & PSP_DLGINDIRECT) {
    indirect = std::make_unique<DialogTemplate>();
    if (!ReadBinaryDialogTemplate(page->pResource, DLGTEMPLATE_MAX_BYTES, indirect.get())) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
  }
  // Our own record in full, or all the caller counted when it appended its
  // own data.
  size_t bytes = std::max<size_t>(page->dwSize, sizeof(PROPSHEETPAGEW));
  size_t count = (bytes + sizeof(PROPSHEETPAGEW) - 1) / sizeof(PROPSHEETPAGEW);
  auto* pc = new PageCopy{std::make_unique<PROPSHEETPAGEW[]>(count), std::move(indirect)};
  std::memcpy(pc->page(), page, bytes);
  PROPSHEETPAGEW* p = pc->page();
  LivePages().insert(pc);
  if ((p->dwFlags & PSP_USEREFPARENT) && p->pcRefParent) ++*p->pcRefParent;
  if ((p->dwFlags & PSP_USECALLBACK) && p->pfnCallback) p->pfnCallback(nullptr, PSPCB_ADDREF, p);
  return reinterpret_cast<HPROPSHEETPAGE>(pc);
}

WINUSERAPI BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  PageCopy* pc = PageOf(page);
  if (!pc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  FreePage(pc);
  return TRUE;
}

WINUSERAPI INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header) {
  if (!header || header->dwSize < kHeaderMinSize || (header->dwFlags & PSH_MODELESS) || header->nPages == 0 ||
      !header->phpage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  const PROPSHEETHEADERW& h = *header;
  // The sheet owns every page handle from here on, made here or given.
  std::vector<SheetPage> pages;
  bool bad = false;
  const char* at = reinterpret_cast<const char*>(h.ppsp);
  for (UINT i = 0; i < h.nPages; ++i) {
    HPROPSHEETPAGE hp = nullptr;
    if (h.dwFlags & PSH_PROPSHEETPAGE) {
      // The records follow one another, each our record or as long as its
      // dwSize when that is longer; a refused record ends the walk.
      hp = at ? CreatePropertySheetPageW(reinterpret_cast<const PROPSHEETPAGEW*>(at)) : nullptr;
      at = hp ? at + std::max<size_t>(reinterpret_cast<const PROPSHEETPAGEW*>(at)->dwSize, sizeof(PROPSHEETPAGEW))
              : nullptr;
    } else {
      hp = PageOf(h.phpage[i]) ? h.phpage[i] : nullptr;
    }
    if (!hp) bad = true;
    pages.push_back(SheetPage{hp, nullptr, {}});
  }
  auto freeAll = [&pages] {
    for (SheetPage& sp : pages)
      if (PageCopy* pc = PageOf(sp.handle)) FreePage(pc);
  };
  if (bad) {
    freeAll();
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // The frame is as large as the largest page's template.
  int pageW = 0, pageH = 0;
  for (SheetPage& sp : pages) {
    PageCopy* pc = PageOf(sp.handle);
    PROPSHEETPAGEW* p = pc->page();
    WORD id = !pc->indirect && IS_INTRESOURCE(p->pszTemplate)
                  ? static_cast<WORD>(reinterpret_cast<ULONG_PTR>(p->pszTemplate))
                  : 0;
    // An in-memory template, else a filed template first, then the
    // module's own dialog resource, as a page is made from them. The size
    // and caption are in a template's header: a module's page that is
    // never shown is not compiled for them.
    const DialogTemplate* t = pc->indirect ? pc->indirect.get() : id ? FindDialogTemplate(p->hInstance, id) : nullptr;
    bool refused = false;
    if (!t && id) t = FindModuleDialogHeader(p->hInstance, id, &refused);
    if (t) {
      RECT r{0, 0, t->cx, t->cy};
      DialogUnitsToPixels(&r);
      pageW = std::max(pageW, static_cast<int>(r.right));
      pageH = std::max(pageH, static_cast<int>(r.bottom));
      sp.title = (p->dwFlags & PSP_USETITLE) && p->pszTitle ? Copy(p->pszTitle) : t->caption;
    }
  }
  HWND owner = h.hwndParent ? GetAncestor(h.hwndParent, GA_ROOT) : nullptr;
  if (h.hwndParent && !owner) {
    freeAll();
    return -1;
  }
  bool disabled = owner && IsWindowEnabled(owner);
  if (disabled) EnableWindow(owner, FALSE);
  HWND sheet = MakeFrame(h, owner, pages, pageW, pageH);
  INT_PTR result = -1;
  DWORD error = 0;
  if (sheet) {
    if ((h.dwFlags & PSH_USECALLBACK) && h.pfnCallback) h.pfnCallback(sheet, PSCB_INITIALIZED, 0);
    SheetFrame* f = FrameOf(sheet);
    UINT start = h.nStartPage < h.nPages ? h.nStartPage : 0;
    if (f && SetCurrent(sheet, static_cast<int>(start))) {
      error = RunModalLoop(sheet);
      Window* w = Get(sheet);
      if (w && w->dialogEnded) result = w->dialogResult;
      else if (!error) result = (f = FrameOf(sheet)) && f->applied ? 1 : 0;
    } else {
      error = ERROR_RESOURCE_NAME_NOT_FOUND;  // the start page could not be made
    }
  } else {
    error = GetLastError();
  }
  if (disabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  // The page dialogs go with the frame; then their handles.
  if (IsWindow(sheet)) DestroyWindow(sheet);
  freeAll();
  if (error) SetLastError(error);
  return error ? -1 : result;
}
