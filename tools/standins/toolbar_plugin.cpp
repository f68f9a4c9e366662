// Stand-in of the toolbar UI plug-in: TBUIGetInterface hands out the
// function table, open hands out a handle, and create-page checks the page
// record's size and makes a property-sheet page of its own, from a dialog
// template built in memory (the plug-in ships no resources the window
// system knows). The script "<own path>.script" (lines "key = value") is
// read at each TBUIGetInterface; the call log "<own path>.log" gets one line
// per call, load and unload included, so a test sees that every failed step
// still gave everything back. Keys (defaults in brackets):
//   interface = ok | fail | null   [ok] fail: answers 1 with no table;
//                                   null: answers 0 without a table
//   open = ok | nohandle            [ok]
//   page = ok | fail | nopage       [ok] fail: answers 1; nopage: 0 without a page
// Build switch OMIT_DISPOSE leaves out TBUIDisposeInterface.
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "connect/plugin_api.h"
#include "standin_files.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/loader.h"
#include "win/prsht.h"
#include "win/user.h"

#define TBUI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_mu;
std::map<std::string, std::string> g_keys;
int g_nextHandle = 0x7200;

std::string OwnPath() { return standin::OwnLibraryPath("tbui.so"); }
void Log(const std::string& line) { standin::AppendLine(OwnPath() + ".log", line); }

std::string Key(const std::string& k, const std::string& def) {
  auto it = g_keys.find(k);
  return it == g_keys.end() || it->second.empty() ? def : it->second;
}

void ReadScript() { standin::ReadKeyScript(OwnPath() + ".script", g_keys); }

std::string Narrow(const WCHAR* text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

// Control ids of the page.
constexpr WORD kIdPrinter = 100;
constexpr WORD kIdMode = 101;
constexpr WORD kIdShowToolbar = 102;

// The page's template, built in memory as the window system reads it: a
// caption, two lines of text and a check box.
class TemplateWriter {
 public:
  void Word(WORD w) {
    bytes_.push_back(static_cast<BYTE>(w & 0xFF));
    bytes_.push_back(static_cast<BYTE>(w >> 8));
  }
  void Text(const char16_t* s) {
    for (; *s; ++s) Word(*s);
    Word(0);
  }
  void Raw(const void* p, size_t n) {
    const auto* b = static_cast<const BYTE*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  void Align4() {
    while (bytes_.size() % 4) bytes_.push_back(0);
  }
  void Item(DWORD style, SHORT x, SHORT y, SHORT cx, SHORT cy, WORD id, WORD atom, const char16_t* text) {
    Align4();
    DLGITEMTEMPLATE item{style, 0, x, y, cx, cy, id};
    Raw(&item, sizeof item);
    Word(0xFFFF);
    Word(atom);
    Text(text);
    Word(0);  // no creation data
  }
  std::vector<BYTE>& bytes() { return bytes_; }

 private:
  std::vector<BYTE> bytes_;
};

// One template for the library's lifetime: a page's template must stay
// valid as long as the page may be made.
const std::vector<BYTE>& PageTemplate() {
  static const std::vector<BYTE> bytes = [] {
    TemplateWriter w;
    DLGTEMPLATE head{WS_CHILD | DS_SETFONT, 0, 4, 0, 0, 252, 218};
    w.Raw(&head, sizeof head);
    w.Word(0);  // no menu
    w.Word(0);  // the dialog class
    w.Text(u"Toolbar");
    w.Word(9);
    w.Text(u"MS Shell Dlg");
    w.Item(WS_VISIBLE | SS_LEFT, 10, 10, 232, 10, 0xFFFF, 0x82, u"The printing toolbar of this printer.");
    w.Item(WS_VISIBLE | SS_LEFT, 10, 28, 232, 10, kIdPrinter, 0x82, u"");
    w.Item(WS_VISIBLE | SS_LEFT, 10, 42, 232, 10, kIdMode, 0x82, u"");
    w.Item(WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 10, 62, 232, 12, kIdShowToolbar, 0x80,
           u"Show the toolbar when printing");
    return std::move(w.bytes());
  }();
  return bytes;
}

// What the page was told, kept per page for its WM_INITDIALOG.
struct PageFacts {
  std::u16string printer;
  bool mayChange = false;
  bool color = false;
};

INT_PTR PageProc(HWND page, UINT msg, WPARAM, LPARAM lp) {
  if (msg != WM_INITDIALOG) return FALSE;
  const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(lp);
  const auto* facts = psp ? reinterpret_cast<const PageFacts*>(psp->lParam) : nullptr;
  if (facts != nullptr) {
    SetDlgItemTextW(page, kIdPrinter, (u"Printer: " + facts->printer).c_str());
    SetDlgItemTextW(page, kIdMode, facts->color ? u"Colour printer" : u"Black-and-white printer");
    CheckDlgButton(page, kIdShowToolbar, BST_CHECKED);
    EnableWindow(GetDlgItem(page, kIdShowToolbar), facts->mayChange ? TRUE : FALSE);
  }
  return TRUE;
}

// The page's facts are freed when the window system lets the page go.
UINT PageCallback(HWND, UINT msg, PROPSHEETPAGEW* psp) {
  if (msg == PSPCB_RELEASE && psp != nullptr) delete reinterpret_cast<PageFacts*>(psp->lParam);
  return 1;
}

LONG Open(HANDLE* handle) {
  std::lock_guard<std::mutex> lock(g_mu);
  *handle = Key("open", "ok") == "nohandle" ? nullptr : reinterpret_cast<HANDLE>(static_cast<uintptr_t>(g_nextHandle++));
  Log(std::string("Open -> 0") + (*handle ? " handle" : " nohandle"));
  return 0;
}

LONG Close(HANDLE) {
  std::lock_guard<std::mutex> lock(g_mu);
  Log("Close");
  return 0;
}

LONG CreatePage(TbuiPageRecord* record, TbuiPageHandle* page, HANDLE) {
  std::lock_guard<std::mutex> lock(g_mu);
  *page = nullptr;
  if (record == nullptr || record->size != sizeof(TbuiPageRecord)) {
    Log("CreatePage size=" + std::to_string(record ? record->size : 0) + " -> 1 refused");
    return 1;
  }
  std::string line = "CreatePage size=" + std::to_string(record->size) + " printer=" + Narrow(record->printer) +
                     " maychange=" + std::to_string(record->mayChange) + " color=" +
                     std::to_string(record->colorModel) + " auth=" + std::to_string(record->authMode) +
                     " model=" + std::to_string(record->model[0]) + "," + std::to_string(record->model[1]) + "," +
                     std::to_string(record->model[2]) + " version=" + std::to_string(record->version) + "." +
                     std::to_string(record->revision);
  const std::string mode = Key("page", "ok");
  if (mode == "fail") {
    Log(line + " -> 1");
    return 1;
  }
  if (mode == "ok") {
    auto* facts = new PageFacts{record->printer ? record->printer : u"", record->mayChange != 0,
                                record->colorModel != 0};
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof psp;
    psp.dwFlags = PSP_DLGINDIRECT | PSP_USECALLBACK;
    psp.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(PageTemplate().data());
    psp.pfnDlgProc = PageProc;
    psp.pfnCallback = PageCallback;
    psp.lParam = reinterpret_cast<LPARAM>(facts);
    *page = CreatePropertySheetPageW(&psp);
    if (*page == nullptr) delete facts;
  }
  Log(line + " -> 0" + (*page ? " page" : " nopage"));
  return 0;
}

TbuiInterface g_table = {nullptr, Open, Close, CreatePage};

}  // namespace

TBUI_EXPORT LONG TBUIGetInterface(DWORD version, TbuiInterface** table) {
  std::lock_guard<std::mutex> lock(g_mu);
  ReadScript();
  const std::string mode = Key("interface", "ok");
  *table = mode == "ok" ? &g_table : nullptr;
  const LONG result = mode == "fail" ? 1 : 0;
  Log("GetInterface version=" + std::to_string(version) + " -> " + std::to_string(result) +
      (*table ? " table" : " notable"));
  return result;
}

#ifndef OMIT_DISPOSE
TBUI_EXPORT void TBUIDisposeInterface(TbuiInterface* table) {
  std::lock_guard<std::mutex> lock(g_mu);
  Log(std::string("Dispose") + (table == &g_table ? "" : " unknown"));
}
#endif

// Load and free show in the log through the loader's DllMain calls.
TBUI_EXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Log("load");
  if (reason == DLL_PROCESS_DETACH) Log("unload");
  return TRUE;
}
