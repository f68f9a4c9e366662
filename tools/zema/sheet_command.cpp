// `zema sheet`: a property sheet of libzemaui driven by a scripted user.
#include "sheet_command.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "cli_text.h"
#include "plat/load.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "settings/build_constants.h"
#include "settings/devmode_layout.h"
#include "settings/item_table.h"
#include "settings/page_records.h"
#include "storage/data_dirs.h"
#include "ui_library.h"
#include "win/commdlg.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/menus.h"
#include "win/profile.h"
#include "win/prsht.h"
#include "win/user.h"
#include "win/winspool.h"

namespace {

// Paths and texts read from the printer's INI: a path of the file dialogs'
// limit and its end.
constexpr DWORD kSheetPathChars = 1025;

bool Number(const std::string& text, unsigned max, unsigned* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long v = strtoul(text.c_str(), &end, 0);
  if (*end != 0 || errno != 0 || v > max || text[0] == '-') return false;
  *out = static_cast<unsigned>(v);
  return true;
}

// The page record of a page id in the build's page table.
const PageRecord* PageOf(unsigned id) {
  const PageTable* t = TabGetPageTable();
  for (int i = 0; t && i < t->count; ++i) {
    if (t->pages[i].pageId == id) return &t->pages[i];
  }
  return nullptr;
}

// Adds the control ids of every window under parent to ids.
void CollectControlIds(HWND parent, std::set<int>* ids) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    ids->insert(GetDlgCtrlID(c));
    CollectControlIds(c, ids);
  }
}

// The page of the table whose first control the window holds, or null.
// Pages share control ids (the preset page shows the paper page's paper
// combos, the mailbox names take ids the layout page uses too): of the
// pages found so, the one the window holds most controls of, the first in
// the table of those that tie.
const PageRecord* PageWithControlsIn(HWND page) {
  const PageTable* t = TabGetPageTable();
  const PageRecord* best = nullptr;
  int bestHeld = 0;
  // The page's windows are walked once: the table has hundreds of
  // controls, each looked for in them.
  std::set<int> held_ids;
  if (page) CollectControlIds(page, &held_ids);
  for (int i = 0; t && page && i < t->count; ++i) {
    const PageRecord& rec = t->pages[i];
    if (rec.controlCount == 0 || !held_ids.count(rec.controls[0].controlId)) continue;
    int held = 0;
    for (int k = 0; k < rec.controlCount; ++k) held += held_ids.count(rec.controls[k].controlId) != 0;
    if (held > bestHeld) {
      best = &rec;
      bestHeld = held;
    }
  }
  return best;
}

// Is the sheet's current page the page `id`: the page of the table found
// there by its controls. A tab without controls (the utility tab) has nothing to find it by: it is
// the tab that shows no page with controls, when it is the only such tab of
// its sheet, and it holds no window at all (a plug-in's page, which is none
// of the table's, has controls of its own).
bool IsPage(uiharness::Harness& ui, HWND page, unsigned id) {
  const PageRecord* rec = PageOf(id);
  if (page == nullptr || rec == nullptr) return false;
  if (rec->controlCount > 0) return PageWithControlsIn(page) == rec;
  constexpr WORD kSheets = kPageDocumentSheet | kPageDeviceSheet;
  if ((rec->flags & kSheets) == 0 || PageWithControlsIn(page) != nullptr || GetWindow(page, GW_CHILD) != nullptr)
    return false;
  const PageTable* t = TabGetPageTable();
  for (int i = 0; t && i < t->count; ++i) {
    const PageRecord& other = t->pages[i];
    if (&other != rec && other.controlCount == 0 && (other.flags & rec->flags & kSheets) != 0) return false;
  }
  return true;
}

// Picks the sheet's tab that shows page `id`; false when the sheet has none.
bool ShowPage(uiharness::Harness& ui, HWND sheet, unsigned id) {
  if (IsPage(ui, ui.CurrentPage(sheet), id)) return true;
  for (int i = 0; i < 64; ++i) {
    if (!ui.SelectTab(sheet, i)) {
      if (ui.CurrentPage(sheet) == nullptr) break;
      continue;
    }
    if (IsPage(ui, ui.CurrentPage(sheet), id)) return true;
  }
  return false;
}

// The page id the sheet shows now, by the first control of each page of the
// table, or the sheet's one tab without controls; 0 when none matches.
unsigned CurrentPageId(uiharness::Harness& ui, HWND sheet) {
  HWND page = ui.CurrentPage(sheet);
  if (const PageRecord* rec = PageWithControlsIn(page)) return rec->pageId;
  const PageTable* t = TabGetPageTable();
  for (int i = 0; t && page && i < t->count; ++i) {
    if (t->pages[i].controlCount == 0 && IsPage(ui, page, t->pages[i].pageId)) return t->pages[i].pageId;
  }
  return 0;
}

// A vocabulary symbol as the command line names it: without "ZPD_".
std::string Bare(const char* symbol) {
  if (!symbol) return "";
  return std::strncmp(symbol, "ZPD_", 4) == 0 ? symbol + 4 : symbol;
}

// The setting a control is bound to: its feature's symbol; empty when the
// vocabulary has none.
std::string FeatureName(WORD key) {
  for (const FeatureNameEntry& e : ItemFeatureNames())
    if (e.key == key) return Bare(FeatureEntryName(e));
  return "";
}

bool SameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

std::string WindowText(HWND w) {
  WCHAR text[256] = {};
  GetWindowTextW(w, text, 256);
  return zemacli::Utf8(text);
}

// The entries of a list or combo box: item data and text, and the selected
// entry's index (-1: none).
struct Entry {
  LPARAM data;
  std::string text;
};
std::vector<Entry> Entries(HWND w, bool combo, int* selected) {
  std::vector<Entry> out;
  const LRESULT n = SendMessageW(w, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n && i < 4096; ++i) {
    const LRESULT len = SendMessageW(w, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    std::u16string text(len > 0 ? static_cast<size_t>(len) : 0, u'\0');
    text.push_back(u'\0');
    SendMessageW(w, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    out.push_back({SendMessageW(w, combo ? CB_GETITEMDATA : LB_GETITEMDATA, static_cast<WPARAM>(i), 0),
                   zemacli::Utf8(text)});
  }
  *selected = static_cast<int>(SendMessageW(w, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
  return out;
}

// The kind of a control as the listing names it; null for the controls a
// user sets nothing with (texts, pictures, frames).
const char* KindName(WORD classId) {
  switch (classId) {
    case kCtlClassCombo: return "list";
    case kCtlClassList: return "list";
    case kCtlClassPresetList: return "list";
    case kCtlClassCheck: return "check box";
    case kCtlClassRadio: return "radio button";
    case kCtlClassEdit: return "text";
    case kCtlClassNumber: return "number";
    case kCtlClassPushButton: return "button";
    default: return nullptr;
  }
}

// Lists the page the sheet shows: its id, caption and symbol, then each
// control a user sets, with the setting it is bound to and its value, and
// the values a list offers (the selected one marked '*').
void ListPage(uiharness::Harness& ui, HWND page, unsigned id) {
  const PageRecord* rec = PageOf(id);
  if (!rec) return;
  printf("page %u \"%s\" %s\n", id, WindowText(page).c_str(), Bare(rec->name).c_str());
  for (SHORT i = 0; i < rec->controlCount; ++i) {
    const ControlRecord& c = rec->controls[i];
    const char* kind = KindName(c.classId);
    HWND w = kind ? ui.Find(page, c.controlId) : nullptr;
    if (!w) continue;
    const std::string setting = FeatureName(c.featureKey);
    const char* state = !IsWindowVisible(w) ? " (hidden)" : !IsWindowEnabled(w) ? " (disabled)" : "";
    printf("  %u %s: %s%s", c.controlId, setting.empty() ? "-" : setting.c_str(), kind, state);
    if (c.classId == kCtlClassCheck || c.classId == kCtlClassRadio) {
      const bool on = SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED;
      printf(" \"%s\" = %d\n", WindowText(w).c_str(), on ? 1 : 0);
    } else if (c.classId == kCtlClassEdit || c.classId == kCtlClassNumber) {
      printf(" = \"%s\"\n", WindowText(w).c_str());
    } else if (c.classId == kCtlClassPushButton) {
      printf(" \"%s\"\n", WindowText(w).c_str());
    } else {
      int selected = -1;
      const std::vector<Entry> entries = Entries(w, c.classId != kCtlClassList, &selected);
      printf(" = %s\n", selected >= 0 && selected < static_cast<int>(entries.size())
                            ? ("\"" + entries[static_cast<size_t>(selected)].text + "\"").c_str()
                            : "(none)");
      for (size_t e = 0; e < entries.size(); ++e)
        printf("   %s%ld \"%s\"\n", static_cast<int>(e) == selected ? "*" : " ", static_cast<long>(entries[e].data),
               entries[e].text.c_str());
    }
  }
}

// Lists every page of the sheet, tab by tab, then cancels it.
void ListSheet(uiharness::Harness& ui, HWND sheet) {
  std::set<unsigned> seen;
  for (int i = 0; i < 64; ++i) {
    if (!ui.SelectTab(sheet, i)) {
      if (ui.CurrentPage(sheet) == nullptr) break;
      continue;
    }
    const unsigned id = CurrentPageId(ui, sheet);
    if (id == 0 || !seen.insert(id).second) continue;
    ListPage(ui, ui.CurrentPage(sheet), id);
  }
  ui.Click(sheet, IDCANCEL);
}

// Finds the ids of a --set given by names: the page by its symbol or its
// caption (shown by the sheet), the control by the setting it is bound to;
// a radio button by the setting and the button's text or id as the value.
bool ResolveSet(uiharness::Harness& ui, HWND sheet, SheetSet& s, std::string* problem) {
  const PageTable* t = TabGetPageTable();
  if (s.page == 0) {
    for (int i = 0; t && i < t->count && s.page == 0; ++i)
      if (SameText(Bare(t->pages[i].name), s.pageName)) s.page = t->pages[i].pageId;
    for (int i = 0; i < 64 && s.page == 0; ++i) {
      if (!ui.SelectTab(sheet, i)) {
        if (ui.CurrentPage(sheet) == nullptr) break;
        continue;
      }
      if (SameText(WindowText(ui.CurrentPage(sheet)), s.pageName)) s.page = CurrentPageId(ui, sheet);
    }
    if (s.page == 0) {
      *problem = "the sheet has no page \"" + zemacli::Shown(s.pageName) + "\" (`zema sheet --list` lists them)";
      return false;
    }
  }
  if (s.control != 0) return true;
  const PageRecord* rec = PageOf(s.page);
  for (SHORT i = 0; rec && i < rec->controlCount && s.control == 0; ++i) {
    const ControlRecord& c = rec->controls[i];
    if (!KindName(c.classId) || !SameText(FeatureName(c.featureKey), s.controlName)) continue;
    if (c.classId != kCtlClassRadio) {
      s.control = c.controlId;
      break;
    }
    // A radio button per value: the one whose text or id the value names.
    HWND w = ui.Find(ui.CurrentPage(sheet), c.controlId);
    unsigned id = 0;
    if ((w && SameText(WindowText(w), s.value)) || (Number(s.value, 0xFFFF, &id) && id == c.controlId)) {
      s.control = c.controlId;
      s.value = "1";
    }
  }
  if (s.control == 0) {
    *problem = "page " + std::to_string(s.page) + " has no setting \"" + zemacli::Shown(s.controlName) +
               "\" that takes \"" + zemacli::Shown(s.value) + "\" (`zema sheet --list` lists them)";
    return false;
  }
  return true;
}

// Sets one control as a user would, by the kind of its window.
bool SetControl(uiharness::Harness& ui, HWND page, const SheetSet& s, std::string* problem) {
  HWND w = ui.Find(page, static_cast<int>(s.control));
  if (w == nullptr) {
    *problem = "page " + std::to_string(s.page) + " has no control " + std::to_string(s.control);
    return false;
  }
  WCHAR cls[32] = {};
  GetClassNameW(w, cls, 32);
  const std::u16string kind(cls);
  std::u16string text;
  if (!zemacli::Wide(s.value, &text)) {
    *problem = "the value is not UTF-8 text";
    return false;
  }
  bool done = false;
  if (kind == u"COMBOBOX" || kind == u"LISTBOX" || kind == u"SysListView32") {
    unsigned value = 0;
    done = Number(s.value, 0xFFFF, &value) ? ui.SelectData(page, static_cast<int>(s.control), value)
                                           : ui.Select(page, static_cast<int>(s.control), text);
  } else if (kind == u"EDIT") {
    done = ui.Type(page, static_cast<int>(s.control), text);
  } else if (kind == u"BUTTON") {
    const LRESULT checked = SendMessageW(w, BM_GETCHECK, 0, 0);
    const bool want = s.value != "0";
    // A check box is clicked only when it must change; a radio button or a
    // push button is clicked.
    done = (GetWindowLongPtrW(w, GWL_STYLE) & 0xF) == BS_AUTOCHECKBOX && (checked == BST_CHECKED) == want
               ? true
               : ui.Click(page, static_cast<int>(s.control));
  }
  if (!done) *problem = "control " + std::to_string(s.control) + " of page " + std::to_string(s.page) +
                        " did not take \"" + zemacli::Shown(s.value) + "\" (missing, hidden, disabled or no such entry)";
  return done;
}

struct Script {
  const SheetRequest* request = nullptr;
  uiharness::Harness* ui = nullptr;
  std::set<unsigned> shown;
  std::string problem;
  bool ran = false;
  size_t next = 0;      // the next step of request->sets
  size_t nextFile = 0;  // the next answer of request->files
};

// A picture of the sheet with its current page, taken whenever the page is
// left and at the end, so that the last one shows the page as the user left
// it.
// A page that is none of the driver's (a plug-in's page) is named by its
// caption, with every character but letters, digits, '-' and '_' as '_'.
void Picture(Script& s, HWND sheet) {
  if (s.request->pngDir.empty()) return;
  const unsigned id = CurrentPageId(*s.ui, sheet);
  std::string name = std::to_string(id);
  if (id == 0) {
    HWND page = s.ui->CurrentPage(sheet);
    name = page ? WindowText(page) : "";
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    if (name.empty()) return;
  }
  s.shown.insert(id);
  const std::string path = s.request->pngDir + "/page-" + name + ".png";
  if (!PlatUserWritePicture(sheet, path.c_str()))
    s.problem = "cannot write " + path + " (" + zemacli::ErrorCode(GetLastError()) + ")";
}

// ---------------------------------------------------------------------------
// What a user does beyond setting values: pressing buttons, a control's
// right-button menu, and the dialogs those open (modal pages, nested sheets,
// file dialogs), each driven by the steps that name its page.

// The page a window shows: a dialog page is its own window, a sheet shows
// its current page; 0 when no page of the table is there.
unsigned PageIdOf(uiharness::Harness& ui, HWND window) {
  if (ui.CurrentPage(window) != nullptr) return CurrentPageId(ui, window);
  const PageRecord* rec = PageWithControlsIn(window);
  return rec != nullptr ? rec->pageId : 0;
}

// A control's right-button menu, opened over the selected row of a list
// (the row under the pointer is what the menu acts on), with the item the
// step names picked.
bool OpenMenu(uiharness::Harness& ui, HWND page, const SheetSet& s, std::string* problem) {
  HWND w = ui.Find(page, static_cast<int>(s.control));
  unsigned item = 0;
  if (w == nullptr || !IsWindowVisible(w) || !IsWindowEnabled(w) || !Number(s.value, 0xFFFF, &item)) {
    *problem = "control " + std::to_string(s.control) + " of page " + std::to_string(s.page) +
               " has no menu to pick \"" + zemacli::Shown(s.value) + "\" from (missing, hidden or disabled)";
    return false;
  }
  RECT row{4, 4, 5, 5};
  WCHAR cls[32] = {};
  GetClassNameW(w, cls, 32);
  const LRESULT selected = std::u16string(cls) == u"LISTBOX" ? SendMessageW(w, LB_GETCURSEL, 0, 0) : -1;
  if (selected >= 0) SendMessageW(w, LB_GETITEMRECT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(&row));
  const LPARAM at = MAKELPARAM(row.left + 4, row.top + 4);
  const UINT menus = PlatUserMenuCount();
  PlatUserExpectMenuPick(item);
  SendMessageW(w, WM_RBUTTONDOWN, MK_RBUTTON, at);
  SendMessageW(w, WM_RBUTTONUP, 0, at);
  ui.Pump();
  PlatMenuRecord shown{};
  if (PlatUserMenuCount() == menus || !PlatUserMenuAt(menus, &shown)) {
    PlatUserExpectMenuPick(0);  // the pick nobody asked for is dropped
    *problem = "control " + std::to_string(s.control) + " of page " + std::to_string(s.page) + " showed no menu";
    return false;
  }
  printf("menu of control %u: %s\n", s.control, shown.chosen ? std::to_string(shown.chosen).c_str() : "dismissed");
  if (shown.chosen != item) {
    *problem = "the menu of control " + std::to_string(s.control) + " has no item " + std::to_string(item) +
               " that can be picked";
    return false;
  }
  return true;
}

// One step on the page it names.
bool DoStep(uiharness::Harness& ui, HWND page, const SheetSet& s, std::string* problem) {
  switch (s.action) {
    case SheetAction::kClick:
      // A sheet's own buttons (OK, Cancel, a store button) are the page's
      // sheet's.
      if (ui.Click(page, static_cast<int>(s.control))) return true;
      if (ui.Find(page, static_cast<int>(s.control)) == nullptr && GetParent(page) != nullptr &&
          ui.CurrentPage(GetParent(page)) == page && ui.Click(GetParent(page), static_cast<int>(s.control)))
        return true;
      *problem = "control " + std::to_string(s.control) + " of page " + std::to_string(s.page) +
                 " cannot be pressed (missing, hidden or disabled)";
      return false;
    case SheetAction::kMenu: return OpenMenu(ui, page, s, problem);
    case SheetAction::kSet: break;
  }
  return SetControl(ui, page, s, problem);
}

// The page id of a step given by name, from the page table (a dialog's page
// is no tab of the sheet).
bool ResolveDialogPage(SheetSet& s) {
  const PageTable* t = TabGetPageTable();
  for (int i = 0; t && i < t->count && s.page == 0; ++i) {
    if (SameText(Bare(t->pages[i].name), s.pageName)) s.page = t->pages[i].pageId;
  }
  return s.page != 0;
}

bool IsFileDialog(HWND dialog) {
  return GetDlgItem(dialog, IDC_FILE_NAME) != nullptr && GetDlgItem(dialog, IDC_FOLDER_LIST) != nullptr;
}

void DialogPicture(Script& s, HWND dialog, unsigned id) {
  if (s.request->pngDir.empty() || id == 0) return;
  const std::string path = s.request->pngDir + "/page-" + std::to_string(id) + ".png";
  if (!PlatUserWritePicture(dialog, path.c_str()) && s.problem.empty())
    s.problem = "cannot write " + path + " (" + zemacli::ErrorCode(GetLastError()) + ")";
}

// A file dialog takes the next --file answer: the name typed into its name
// field, then its button; a dialog that stays open (a refused name) takes
// the answer after that.
void AnswerFileDialog(Script& s, HWND dialog) {
  uiharness::Harness& ui = *s.ui;
  const std::string title = WindowText(dialog);
  if (s.nextFile >= s.request->files.size()) {
    if (s.problem.empty()) s.problem = "the file dialog \"" + title + "\" opened and no --file answers it";
    ui.Click(dialog, IDCANCEL);
    return;
  }
  const SheetFileAnswer& a = s.request->files[s.nextFile++];
  if (a.cancel) {
    printf("file dialog \"%s\": cancel\n", title.c_str());
    ui.Click(dialog, IDCANCEL);
    return;
  }
  std::u16string name;
  if (!zemacli::Wide(a.path, &name) || !ui.Type(dialog, IDC_FILE_NAME, name)) {
    if (s.problem.empty()) s.problem = "the file dialog \"" + title + "\" does not take \"" + zemacli::Shown(a.path) + "\"";
    ui.Click(dialog, IDCANCEL);
    return;
  }
  printf("file dialog \"%s\": %s (button %u)\n", title.c_str(), a.path.empty() ? "(no name)" : a.path.c_str(),
         a.button);
  if (!s.request->pngDir.empty()) {
    const std::string path = s.request->pngDir + "/file-dialog-" + std::to_string(s.nextFile) + ".png";
    if (!PlatUserWritePicture(dialog, path.c_str()) && s.problem.empty()) s.problem = "cannot write " + path;
  }
  if (!ui.Click(dialog, static_cast<int>(a.button))) {
    if (s.problem.empty()) s.problem = "the file dialog \"" + title + "\" has no button " + std::to_string(a.button);
    ui.Click(dialog, IDCANCEL);
  }
}

void RunDialog(Script& s, HWND dialog);

// The next modal window that waits for the user (a dialog page, a nested
// sheet or a file dialog) is driven by the steps.
void ArmDialogs(Script& s) {
  s.ui->OnModal([&s](HWND dialog) { RunDialog(s, dialog); });
}

// A dialog opened by a step: the steps that name its pages run on it; the
// first step of another page is its opener's, and then the dialog must have
// been closed by a step (its OK or Cancel). One left open is cancelled and
// counts as a failed step.
void RunDialog(Script& s, HWND dialog) {
  ArmDialogs(s);
  uiharness::Harness& ui = *s.ui;
  if (IsFileDialog(dialog)) {
    AnswerFileDialog(s, dialog);
    return;
  }
  const bool sheet = ui.CurrentPage(dialog) != nullptr;
  bool acted = false;
  while (s.problem.empty() && s.next < s.request->sets.size()) {
    SheetSet set = s.request->sets[s.next];
    if (set.page == 0 && !ResolveDialogPage(set)) break;
    const bool here = sheet ? ShowPage(ui, dialog, set.page) : PageIdOf(ui, dialog) == set.page;
    if (!here) break;
    ++s.next;
    acted = true;
    if (sheet) {
      Picture(s, dialog);
    } else {
      s.shown.insert(set.page);
      DialogPicture(s, dialog, set.page);
    }
    HWND page = sheet ? ui.CurrentPage(dialog) : dialog;
    if (set.control == 0 && !ResolveSet(ui, dialog, set, &s.problem)) break;
    if (!DoStep(ui, page, set, &s.problem)) break;
  }
  if (acted && s.problem.empty()) return;
  if (s.problem.empty()) {
    s.problem = "the dialog " + std::to_string(PageIdOf(ui, dialog)) + " \"" + WindowText(dialog) +
                "\" was left open (a step must press its OK or Cancel, --click ID:1 or ID:2)";
  }
  // Cancel as the user would; a dialog whose Cancel cannot be pressed is
  // ended, so that the run never waits on it.
  if (!ui.Click(dialog, IDCANCEL) && ui.CurrentPage(dialog) == nullptr) EndDialog(dialog, IDCANCEL);
}

// The message boxes the sheet showed, each with the answer it got.
void ShowBoxes() {
  for (UINT i = 0; i < PlatUserMessageBoxCount(); ++i) {
    PlatMessageBoxRecord box{};
    if (!PlatUserMessageBoxAt(i, &box)) continue;
    std::string text = zemacli::Utf8(box.text ? box.text : u"");
    for (char& c : text) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    const char* answer = box.answer == IDYES ? "yes" : box.answer == IDNO ? "no" : box.answer == IDOK ? "ok"
                                                                                              : "cancel";
    printf("message box \"%s\": %s%s\n", text.c_str(), answer, box.expected ? "" : " (no --answer given)");
  }
}

// The preset list of the printer's INI ("Count", "PresetList<n>" with its
// "Name"), as rows "n name file".
std::vector<std::string> PresetRows(HANDLE printer, const std::u16string& printerName) {
  std::vector<std::string> rows;
  WCHAR folder[kSheetPathChars] = {};
  const ModelRecord* model = TabGetModelRecord();
  if (model == nullptr || DirGetMachineDataOrSystemFor(printer, folder, kSheetPathChars) == 0) return rows;
  const std::u16string ini = std::u16string(folder) + u"\\" + model->printerIniName;
  std::u16string section = printerName;
  for (char16_t& c : section) {
    if (c == u'[' || c == u']') c = u',';
  }
  // The list is read as one version of the file, which is checked once.
  const PlatLoadScope once;
  const UINT count = GetPrivateProfileIntW(section.c_str(), u"Count", 0, ini.c_str());
  for (UINT n = 0; n < count && n < 64; ++n) {
    const std::string digits = std::to_string(n);
    const std::u16string key = u"PresetList" + std::u16string(digits.begin(), digits.end());
    WCHAR file[kSheetPathChars] = {}, title[kSheetPathChars] = {};
    GetPrivateProfileStringW(section.c_str(), key.c_str(), u"", file, kSheetPathChars, ini.c_str());
    GetPrivateProfileStringW(section.c_str(), (key + u"Name").c_str(), u"", title, kSheetPathChars, ini.c_str());
    rows.push_back(std::to_string(n) + " \"" + zemacli::Utf8(title) + "\" " + zemacli::Utf8(file));
  }
  return rows;
}

void ShowPresetChanges(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  if (before == after) return;
  printf("preset list: %zu preset(s)%s\n", after.size(), after.empty() ? "" : ":");
  for (const std::string& row : after) printf("  preset %s\n", row.c_str());
}

// The options of what a user does, beside --set: 1 taken (i moved past its
// value), 0 not one of them, -1 malformed (*problem says why).
int ParseUserAction(const std::vector<std::string>& words, size_t& i, SheetRequest* request, std::string* problem) {
  const std::string& w = words[i];
  auto value = [&](std::string* out) {
    if (i + 1 >= words.size()) {
      *problem = w + " needs a value";
      return false;
    }
    *out = words[++i];
    return true;
  };
  std::string v;
  if (w == "--click" || w == "--menu") {
    if (!value(&v)) return -1;
    const bool menu = w == "--menu";
    const size_t colon = v.find(':'), eq = menu ? v.find('=') : v.size();
    if (colon == std::string::npos || colon == 0 || eq == std::string::npos || eq <= colon + 1 ||
        (menu && eq + 1 >= v.size())) {
      *problem = w + (menu ? " takes PAGE:CONTROL=ITEM" : " takes PAGE:CONTROL") + ", not \"" + zemacli::Shown(v) + "\"";
      return -1;
    }
    SheetSet s;
    s.action = menu ? SheetAction::kMenu : SheetAction::kClick;
    s.pageName = v.substr(0, colon);
    s.controlName = v.substr(colon + 1, eq - colon - 1);
    if (!Number(s.pageName, 0xFFFF, &s.page)) s.page = 0;
    if (!Number(s.controlName, 0xFFFF, &s.control) || s.control == 0) {
      *problem = w + " takes a control id, not \"" + zemacli::Shown(s.controlName) + "\"";
      return -1;
    }
    if (menu) s.value = v.substr(eq + 1);
    request->sets.push_back(s);
    return 1;
  }
  if (w == "--answer") {
    if (!value(&v)) return -1;
    static const struct {
      const char* word;
      int id;
    } kAnswers[] = {{"yes", IDYES}, {"no", IDNO}, {"ok", IDOK}, {"cancel", IDCANCEL}};
    for (const auto& a : kAnswers) {
      if (SameText(v, a.word)) {
        request->answers.push_back(a.id);
        return 1;
      }
    }
    *problem = "--answer takes yes, no, ok or cancel, not \"" + zemacli::Shown(v) + "\"";
    return -1;
  }
  static const struct {
    const char* option;
    unsigned button;
  } kFileOptions[] = {{"--file", IDOK}, {"--file-save", 5001}, {"--file-load", 5002}, {"--file-delete", 5003}};
  for (const auto& f : kFileOptions) {
    if (w != f.option) continue;
    if (!value(&v)) return -1;
    // An empty name is OK pressed on an empty field (the folder dialog
    // then takes the folder it shows); the file buttons need a name.
    if (v.empty() && f.button != IDOK) {
      *problem = w + " needs a file name";
      return -1;
    }
    request->files.push_back({v, f.button, false});
    return 1;
  }
  if (w == "--file-cancel") {
    request->files.push_back({"", IDCANCEL, true});
    return 1;
  }
  return 0;
}

void RunScript(Script& s, HWND sheet) {
  s.ran = true;
  uiharness::Harness& ui = *s.ui;
  if (s.request->list) {
    ListSheet(ui, sheet);
    return;
  }
  ArmDialogs(s);
  while (s.problem.empty() && s.next < s.request->sets.size()) {
    SheetSet set = s.request->sets[s.next++];
    Picture(s, sheet);
    if (set.page == 0 && !ResolveSet(ui, sheet, set, &s.problem)) break;
    if (!ShowPage(ui, sheet, set.page)) {
      s.problem = "the sheet has no page " + std::to_string(set.page);
      break;
    }
    if (set.control == 0 && !ResolveSet(ui, sheet, set, &s.problem)) break;
    if (!DoStep(ui, ui.CurrentPage(sheet), set, &s.problem)) break;
  }
  if (s.problem.empty() && s.request->page != 0) {
    Picture(s, sheet);
    if (!ShowPage(ui, sheet, s.request->page)) s.problem = "the sheet has no page " + std::to_string(s.request->page);
  }
  if (s.problem.empty() && !s.request->pageName.empty()) {
    Picture(s, sheet);
    bool found = false;
    for (int i = 0; i < 64 && !found; ++i) {
      if (!ui.SelectTab(sheet, i)) {
        if (ui.CurrentPage(sheet) == nullptr) break;
        continue;
      }
      found = SameText(WindowText(ui.CurrentPage(sheet)), s.request->pageName);
    }
    if (!found) s.problem = "the sheet has no page \"" + zemacli::Shown(s.request->pageName) + "\"";
  }
  Picture(s, sheet);
  // A failed step cancels the sheet: nothing half-set is kept.
  ui.Click(sheet, s.problem.empty() && s.request->ok ? IDOK : IDCANCEL);
}

// The public fields that differ between two devmodes, and the count of
// differing bytes of the driver's own part.
void ShowChanges(const char* what, const std::vector<BYTE>& before, const std::vector<BYTE>& after) {
  struct Field {
    const char* name;
    size_t offset;
  };
  static const Field kFields[] = {
      {"orientation", offsetof(DEVMODEW, dmOrientation)}, {"papersize", offsetof(DEVMODEW, dmPaperSize)},
      {"paperlength", offsetof(DEVMODEW, dmPaperLength)}, {"paperwidth", offsetof(DEVMODEW, dmPaperWidth)},
      {"scale", offsetof(DEVMODEW, dmScale)},             {"copies", offsetof(DEVMODEW, dmCopies)},
      {"defaultsource", offsetof(DEVMODEW, dmDefaultSource)}, {"printquality", offsetof(DEVMODEW, dmPrintQuality)},
      {"color", offsetof(DEVMODEW, dmColor)},             {"duplex", offsetof(DEVMODEW, dmDuplex)},
      {"yresolution", offsetof(DEVMODEW, dmYResolution)}, {"collate", offsetof(DEVMODEW, dmCollate)},
  };
  int changes = 0;
  for (const Field& f : kFields) {
    SHORT a = 0, b = 0;
    std::memcpy(&a, before.data() + f.offset, sizeof a);
    std::memcpy(&b, after.data() + f.offset, sizeof b);
    if (a != b) {
      printf("%s: %s %d -> %d\n", what, f.name, a, b);
      ++changes;
    }
  }
  size_t privateBytes = 0;
  for (size_t i = kDmPublicSize; i < before.size() && i < after.size(); ++i) privateBytes += before[i] != after[i];
  if (privateBytes) printf("%s: %zu bytes of the driver's settings changed\n", what, privateBytes);
  if (!changes && !privateBytes) printf("%s: unchanged\n", what);
}

// The printer's data values, where the printer's stored settings live: the
// enumeration's buffer and its records, in its order.
struct PrinterValues {
  std::vector<BYTE> buffer;
  std::vector<PRINTER_ENUM_VALUESW> values;  // pointing into the buffer
};

std::u16string_view NameOf(const PRINTER_ENUM_VALUESW& v) {
  return v.pValueName ? std::u16string_view(v.pValueName) : std::u16string_view();
}

PrinterValues PrinterData(HANDLE printer) {
  PrinterValues out;
  DWORD count = 0, needed = 0, rc = ERROR_MORE_DATA;
  for (int attempt = 0; attempt < zemacli::kTwoCallAttempts && rc == ERROR_MORE_DATA; ++attempt) {
    out.buffer.resize(needed ? needed : 1);
    rc = EnumPrinterDataExW(printer, u"PrinterDriverData", needed ? out.buffer.data() : nullptr, needed, &needed,
                            &count);
  }
  if (rc != ERROR_SUCCESS) return out;
  out.values.resize(count);
  std::memcpy(out.values.data(), out.buffer.data(), count * sizeof(PRINTER_ENUM_VALUESW));
  return out;
}

// The value of that name, or null; looked for first at `at`, where it is
// when the values kept their order.
const PRINTER_ENUM_VALUESW* ValueNamed(const PrinterValues& in, std::u16string_view name, size_t at) {
  if (at < in.values.size() && NameOf(in.values[at]) == name) return &in.values[at];
  for (const PRINTER_ENUM_VALUESW& v : in.values)
    if (NameOf(v) == name) return &v;
  return nullptr;
}

// Prints the changes by the values' names: those added or changed, then
// those removed, each in the order of their names.
void ShowDataChanges(const PrinterValues& before, const PrinterValues& after) {
  std::vector<std::pair<std::u16string_view, const char*>> lines, removed;
  for (size_t i = 0; i < after.values.size(); ++i) {
    const PRINTER_ENUM_VALUESW& v = after.values[i];
    const PRINTER_ENUM_VALUESW* old = ValueNamed(before, NameOf(v), i);
    if (old == nullptr) {
      lines.emplace_back(NameOf(v), "added");
    } else if (old->dwType != v.dwType || old->cbData != v.cbData ||
               (v.cbData != 0 && std::memcmp(old->pData, v.pData, v.cbData) != 0)) {
      lines.emplace_back(NameOf(v), "changed");
    }
  }
  for (size_t i = 0; i < before.values.size(); ++i)
    if (ValueNamed(after, NameOf(before.values[i]), i) == nullptr) removed.emplace_back(NameOf(before.values[i]), "removed");
  std::sort(lines.begin(), lines.end());
  std::sort(removed.begin(), removed.end());
  lines.insert(lines.end(), removed.begin(), removed.end());
  for (const auto& [name, what] : lines) printf("printer data: %s %s\n", zemacli::Utf8(std::u16string(name)).c_str(), what);
}

}  // namespace

bool ParseSheetWords(const std::vector<std::string>& words, SheetRequest* request, std::string* problem) {
  auto value = [&](size_t& i, const std::string& option, std::string* out) {
    if (i + 1 >= words.size()) {
      *problem = option + " needs a value";
      return false;
    }
    *out = words[++i];
    return true;
  };
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    std::string v;
    if (w == "--printer") {
      if (!value(i, w, &request->printer)) return false;
    } else if (w == "--device") {
      request->device = true;
    } else if (w == "--ok") {
      request->ok = true;
    } else if (w == "--cancel") {
      request->ok = false;
    } else if (w == "--list") {
      request->list = true;
    } else if (w == "--png") {
      if (!value(i, w, &request->pngDir)) return false;
    } else if (w == "-o") {
      if (!value(i, w, &request->output)) return false;
      if (request->output.empty()) {
        *problem = "-o needs a file name";
        return false;
      }
    } else if (w == "--page") {
      if (!value(i, w, &v)) return false;
      // A page id, or the caption of a tab (a plug-in's page has no id).
      if (!Number(v, 0xFFFF, &request->page) || request->page == 0) {
        request->page = 0;
        request->pageName = v;
        if (v.empty() || (v.find_first_not_of("0123456789") == std::string::npos)) {
          *problem = "--page takes a page id or a tab's caption, not \"" + zemacli::Shown(v) + "\"";
          return false;
        }
      }
    } else if (w == "--set") {
      if (!value(i, w, &v)) return false;
      const size_t colon = v.find(':'), eq = v.find('=');
      SheetSet s;
      // Each of PAGE and CONTROL is an id or a name (see `zema sheet --list`).
      if (colon == std::string::npos || eq == std::string::npos || eq < colon || colon == 0 || eq == colon + 1) {
        *problem = "--set takes PAGE:CONTROL=VALUE, not \"" + zemacli::Shown(v) + "\"";
        return false;
      }
      s.pageName = v.substr(0, colon);
      s.controlName = v.substr(colon + 1, eq - colon - 1);
      if (!Number(s.pageName, 0xFFFF, &s.page)) s.page = 0;
      if (!Number(s.controlName, 0xFFFF, &s.control)) s.control = 0;
      s.value = v.substr(eq + 1);
      request->sets.push_back(s);
    } else if (const int taken = ParseUserAction(words, i, request, problem); taken != 0) {
      if (taken < 0) return false;
    } else {
      *problem = w.size() > 1 && w[0] == '-' ? "unknown option " + w
                                             : "sheet takes no operand \"" + zemacli::Shown(w) + "\"";
      return false;
    }
  }
  if (!request->output.empty() && (request->device || request->list)) {
    *problem = "-o keeps the document sheet's settings: it takes neither --device nor --list";
    return false;
  }
  return true;
}

int ZemaSheetMain(const SheetRequest& request, const std::string& libDir) {
  // The pictures' folder is made when missing, before the sheet opens, so
  // that a folder that cannot be made stops nothing half done.
  if (!request.pngDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(request.pngDir, ec);
    if (ec) {
      fprintf(stderr, "zema sheet: cannot make the folder %s: %s\n", request.pngDir.c_str(), ec.message().c_str());
      return 1;
    }
  }
  uiharness::Harness ui;
  UiSession lib;
  if (!UiSessionOpen("zema sheet", request.printer, libDir, &lib)) return 1;
  LPWSTR name = const_cast<LPWSTR>(lib.printerName.c_str());
  Script script;
  script.request = &request;
  script.ui = &ui;
  ui.OnModal([&script](HWND sheet) { RunScript(script, sheet); });
  for (int answer : request.answers) PlatUserExpectMessageBox(nullptr, answer);
  const auto presetsBefore = PresetRows(lib.printer, lib.printerName);
  std::vector<BYTE> before(kDmTotalSize, 0), after(kDmTotalSize, 0), out(kDmTotalSize, 0);
  LONG documentAnswer = 0;
  auto printerSettings = [&](std::vector<BYTE>& dm) {
    return lib.documentProperties(nullptr, lib.printer, name, reinterpret_cast<DEVMODEW*>(dm.data()), nullptr,
                                  DM_OUT_BUFFER) == 1;
  };
  int rc = 0;
  const auto dataBefore = PrinterData(lib.printer);
  if (!printerSettings(before)) {
    fprintf(stderr, "zema sheet: the printer's settings cannot be had (%s)\n",
            zemacli::ErrorCode(GetLastError()).c_str());
    UiSessionClose(&lib);
    return 1;
  }
  if (request.device) {
    auto properties = reinterpret_cast<BOOL (*)(HWND, HANDLE)>(GetProcAddress(lib.lib.module, "PrinterProperties"));
    if (properties == nullptr) {
      fprintf(stderr, "zema sheet: libzemaui lacks PrinterProperties\n");
      UiSessionClose(&lib);
      return 1;
    }
    const BOOL answer = properties(nullptr, lib.printer);
    if (!request.list) printf("device sheet: %s\n", answer ? "accepted" : "not accepted");
  } else {
    const LONG answer = lib.documentProperties(nullptr, lib.printer, name, reinterpret_cast<DEVMODEW*>(out.data()),
                                               reinterpret_cast<DEVMODEW*>(before.data()),
                                               DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
    if (!request.list) printf("document sheet: %s\n", answer == 1 ? "OK" : answer == 2 ? "Cancel" : "failed");
    documentAnswer = answer;
    if (answer == 1) ShowChanges("document settings", before, out);
    if (answer < 0) {
      fprintf(stderr, "zema sheet: the sheet did not open (%s)\n", zemacli::ErrorCode(GetLastError()).c_str());
      rc = 1;
    }
  }
  if (rc == 0 && !script.ran) {
    fprintf(stderr, "zema sheet: the sheet did not open\n");
    rc = 1;
  }
  ShowBoxes();
  if (script.problem.empty() && PlatUserPendingMessageBoxes() != 0)
    script.problem = std::to_string(PlatUserPendingMessageBoxes()) + " --answer(s) left: no message box asked for them";
  if (script.problem.empty() && script.nextFile < request.files.size())
    script.problem = std::to_string(request.files.size() - script.nextFile) + " --file answer(s) left: no file dialog opened for them";
  if (script.problem.empty() && script.next < request.sets.size())
    script.problem = "step " + std::to_string(script.next + 1) + " was not reached: its page was not open";
  if (!script.problem.empty()) {
    fprintf(stderr, "zema sheet: %s\n", script.problem.c_str());
    rc = 1;
  }
  // The document's settings as OK left them, for `zema print --devmode`;
  // the file is written only when the sheet ran every step.
  if (!request.output.empty() && !request.list) {
    const size_t bytes =
        static_cast<size_t>(DmLoadU16(out.data(), kDmOffSize)) + DmLoadU16(out.data(), kDmOffDriverExtra);
    if (request.device || documentAnswer != 1 || rc != 0) {
      fprintf(stderr, "zema sheet: %s is not written: no document sheet was closed with OK\n", request.output.c_str());
      rc = 1;
    } else if (!UiWriteFileReplacing("zema sheet", request.output, out.data(), std::min(bytes, out.size()))) {
      rc = 1;
    }
  }
  if (!request.list) {
    if (printerSettings(after)) ShowChanges("printer settings", before, after);
    ShowDataChanges(dataBefore, PrinterData(lib.printer));
    ShowPresetChanges(presetsBefore, PresetRows(lib.printer, lib.printerName));
  }
  UiSessionClose(&lib);
  return rc;
}
