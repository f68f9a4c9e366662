// The common property-sheet service: asks the driver's sheet function for
// its pages (INIT) and header (GET_INFO_HEADER), runs the modal sheet over
// the pages in the order they were added, and ends with DESTROY. The
// callback handed to the driver adds pages and forwards a reported result
// to the driver as reason SET_RESULT, at any time while the sheet lives.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "win/compstui.h"
#include "win/kernel.h"

namespace {

struct Session {
  PFNPROPSHEETUI pfn = nullptr;
  PROPSHEETUI_INFO info{};
  std::vector<HPROPSHEETPAGE> pages;
  bool running = false;  // the sheet is up: its page list is fixed
};

// Sessions alive now; a callback with any other handle is refused. Nested
// sheets (a sheet opened from a page) each have their own. An ordinary
// static: the library is loaded and freed, and takes the set with it.
std::set<Session*>& Live() {
  static std::set<Session*> live;
  return live;
}

// Calls the driver for `reason`, the info's other fields left as they are;
// the reason of a call in progress is put back afterwards, since a
// SET_RESULT can arrive while the driver is handling DESTROY.
LONG CallDriver(Session* s, WORD reason, LPARAM lp) {
  WORD outer = s->info.Reason;
  s->info.Reason = reason;
  LONG r = s->pfn(&s->info, lp);
  s->info.Reason = outer;
  return r;
}

LONG_PTR CALLBACK ComPropSheet(HANDLE sheet, WORD function, LPARAM param1, LPARAM param2) {
  auto* s = static_cast<Session*>(sheet);
  if (!Live().count(s)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE:
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
      if (s->running || !param1) return 0;
      HPROPSHEETPAGE page = function == CPSFUNC_ADD_HPROPSHEETPAGE
                                ? reinterpret_cast<HPROPSHEETPAGE>(param1)
                                : CreatePropertySheetPageW(reinterpret_cast<const PROPSHEETPAGEW*>(param1));
      if (!page || std::find(s->pages.begin(), s->pages.end(), page) != s->pages.end()) return 0;
      s->pages.push_back(page);
      return reinterpret_cast<LONG_PTR>(page);
    }
    case CPSFUNC_SET_RESULT: {
      SETRESULT_INFO r{sizeof(SETRESULT_INFO), 0, reinterpret_cast<HANDLE>(param1), static_cast<LRESULT>(param2)};
      return CallDriver(s, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&r));
    }
  }
  return 0;
}

}  // namespace

COMPSTUIAPI LONG CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfn, LPARAM lParam, LPDWORD pResult) {
  if (!pfn) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERR_CPSUI_GETLASTERROR;
  }
  Session session;
  Session* s = &session;
  s->pfn = pfn;
  s->info.cbSize = sizeof(PROPSHEETUI_INFO);
  s->info.Version = PROPSHEETUI_INFO_VERSION;
  s->info.Flags = PSUIINFO_UNICODE;
  s->info.hComPropSheet = s;
  s->info.pfnComPropSheet = &ComPropSheet;
  s->info.lParamInit = lParam;
  s->info.Reason = PROPSHEETUI_REASON_INIT;
  Live().insert(s);
  auto finish = [s](LONG answer) {
    // Pages never handed to a sheet are still ours to free.
    for (HPROPSHEETPAGE p : s->pages) DestroyPropertySheetPage(p);
    Live().erase(s);
    return answer;
  };
  if (CallDriver(s, PROPSHEETUI_REASON_INIT, lParam) <= 0) {
    if (GetLastError() == 0) SetLastError(ERROR_INVALID_FUNCTION);
    return finish(ERR_CPSUI_GETLASTERROR);
  }
  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof(PROPSHEETUI_INFO_HEADER);
  header.hWndParent = hWndOwner;
  CallDriver(s, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header));

  LONG answer = CPSUI_CANCEL;
  DWORD error = 0;
  if (s->pages.empty()) {
    error = ERROR_INVALID_PARAMETER;
  } else {
    PROPSHEETHEADERW sh{};
    sh.dwSize = sizeof(PROPSHEETHEADERW);
    sh.dwFlags = ((header.Flags & PSUIHDRF_NOAPPLYNOW) ? PSH_NOAPPLYNOW : 0) |
                 ((header.Flags & PSUIHDRF_PROPTITLE) ? PSH_PROPTITLE : 0);
    sh.hwndParent = header.hWndParent ? header.hWndParent : hWndOwner;
    sh.hInstance = header.hInst;
    sh.pszCaption = header.pTitle ? header.pTitle : u"";
    sh.nPages = static_cast<UINT>(s->pages.size());
    std::vector<HPROPSHEETPAGE> pages = std::move(s->pages);
    s->pages.clear();  // the sheet owns them from here on
    sh.phpage = pages.data();
    s->running = true;
    INT_PTR r = PropertySheetW(&sh);
    s->running = false;
    if (r < 0) error = GetLastError();
    answer = r > 0 ? CPSUI_OK : CPSUI_CANCEL;
  }
  // DESTROY's lParam tells whether the sheet was accepted.
  CallDriver(s, PROPSHEETUI_REASON_DESTROY, answer == CPSUI_OK);
  if (pResult) *pResult = static_cast<DWORD>(s->info.Result);
  finish(0);
  if (error) {
    SetLastError(error);
    return ERR_CPSUI_GETLASTERROR;
  }
  return answer;
}
