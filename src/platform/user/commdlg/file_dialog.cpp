// The old-style common file dialogs: a modal dialog from the caller's
// template (or the built-in one), filled with the folders of the current
// folder and the filter's descriptions, with the caller's hook seeing each
// message before the dialog handles it.
#include <string>
#include <vector>

#include "internal/user_internal.h"
#include "plat/winsys.h"
#include "resources/resource_module.h"
#include "win/commdlg.h"
#include "win/files.h"
#include "win/kernel.h"

namespace winsys {

namespace {

constexpr WORD kOpenTemplate = 1536, kSaveTemplate = 1537;
const char kBuiltIn[] =
    "DIALOG 1536 0 0 220 130\nCAPTION \"Open\"\n{\n"
    "  CONTROL 1152 \"EDIT\" \"\" 6 18 100 12 WS_TABSTOP | ES_AUTOHSCROLL\n"
    "  CONTROL 1121 \"LISTBOX\" \"\" 112 18 100 60 WS_TABSTOP | LBS_NOTIFY\n"
    "  CONTROL 1136 \"COMBOBOX\" \"\" 6 96 100 60 WS_TABSTOP | CBS_DROPDOWNLIST\n"
    "  CONTROL IDOK \"BUTTON\" \"OK\" 160 84 50 14 WS_TABSTOP | BS_DEFPUSHBUTTON\n"
    "  CONTROL IDCANCEL \"BUTTON\" \"Cancel\" 160 102 50 14 WS_TABSTOP\n}\n"
    "DIALOG 1537 0 0 220 130\nCAPTION \"Save As\"\n{\n"
    "  CONTROL 1152 \"EDIT\" \"\" 6 18 100 12 WS_TABSTOP | ES_AUTOHSCROLL\n"
    "  CONTROL 1121 \"LISTBOX\" \"\" 112 18 100 60 WS_TABSTOP | LBS_NOTIFY\n"
    "  CONTROL 1136 \"COMBOBOX\" \"\" 6 96 100 60 WS_TABSTOP | CBS_DROPDOWNLIST\n"
    "  CONTROL IDOK \"BUTTON\" \"Save\" 160 84 50 14 WS_TABSTOP | BS_DEFPUSHBUTTON\n"
    "  CONTROL IDCANCEL \"BUTTON\" \"Cancel\" 160 102 50 14 WS_TABSTOP\n}\n";

// The module the built-in templates are filed under.
HINSTANCE BuiltInModule() {
  static const char tag = 0;
  return reinterpret_cast<HINSTANCE>(const_cast<char*>(&tag));
}

struct FileDialogState {
  std::u16string folder = u"C:\\";
  DWORD failNext = 0;
  DWORD lastError = 0;
};
FileDialogState& F() {
  static auto* f = new FileDialogState;
  return *f;
}

// One running dialog.
struct Run {
  OPENFILENAMEW* ofn;
  bool save;
  std::u16string folder;
  DWORD error = 0;
};

std::u16string Text(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  int n = c ? GetWindowTextLengthW(c) : 0;
  std::u16string s(static_cast<size_t>(n) + 1, u'\0');
  s.resize(static_cast<size_t>(c ? GetWindowTextW(c, s.data(), n + 1) : 0));
  return s;
}

bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Fills the folder list with the components of the folder ("C:\", then
// each folder below it) and the type list with the filter's descriptions.
void Fill(HWND dlg, Run* run) {
  const std::u16string& f = run->folder;
  size_t start = 0;
  while (start < f.size()) {
    size_t cut = f.find(u'\\', start);
    std::u16string part = cut == std::u16string::npos ? f.substr(start) : f.substr(start, cut - start + (start == 0));
    if (!part.empty()) SendDlgItemMessageW(dlg, IDC_FOLDER_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(part.c_str()));
    if (cut == std::u16string::npos) break;
    start = cut + 1;
  }
  // The folder the dialog is in is the list's selected entry.
  const LRESULT folders = SendDlgItemMessageW(dlg, IDC_FOLDER_LIST, LB_GETCOUNT, 0, 0);
  if (folders > 0) SendDlgItemMessageW(dlg, IDC_FOLDER_LIST, LB_SETCURSEL, static_cast<WPARAM>(folders - 1), 0);
  if (const WCHAR* p = run->ofn->lpstrFilter) {
    // Pairs of description and pattern; the list ends at an empty string.
    for (int k = 0; *p && k < 256; ++k) {
      std::u16string desc(p);
      p += desc.size() + 1;
      if (!*p) break;
      std::u16string pattern(p);
      p += pattern.size() + 1;
      SendDlgItemMessageW(dlg, IDC_FILE_TYPES, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(desc.c_str()));
    }
  }
  DWORD index = run->ofn->nFilterIndex ? run->ofn->nFilterIndex - 1 : 0;
  SendDlgItemMessageW(dlg, IDC_FILE_TYPES, CB_SETCURSEL, index, 0);
  if (run->ofn->lpstrFile && run->ofn->lpstrFile[0]) SetDlgItemTextW(dlg, IDC_FILE_NAME, run->ofn->lpstrFile);
  if (run->ofn->lpstrTitle) SetWindowTextW(dlg, run->ofn->lpstrTitle);
}

// The user pressed OK: checks the name and, when it is acceptable, fills
// the caller's block and ends the dialog.
void Accept(HWND dlg, Run* run) {
  OPENFILENAMEW* ofn = run->ofn;
  std::u16string name = Text(dlg, IDC_FILE_NAME);
  if (name.empty()) return;  // nothing typed: the dialog stays
  // A pattern chooses which files are listed, as a type does; this dialog
  // lists no files, so it stays with the pattern in the name.
  if (name.find_first_of(u"*?") != std::u16string::npos) return;
  std::u16string result;
  WORD offset, extension = 0;
  std::u16string folder = run->folder;
  if (!folder.empty() && folder.back() == u'\\') folder.pop_back();
  bool multi = (ofn->Flags & OFN_ALLOWMULTISELECT) && !run->save && name.find(u' ') != std::u16string::npos;
  if (multi) {
    // Old style: the folder, then the names, all joined by spaces.
    result = folder + u" " + name;
    offset = static_cast<WORD>(folder.size() + 1);
  } else {
    bool absolute = name.size() > 1 && (name[1] == u':' || name[0] == u'\\');
    if (!absolute && ofn->lpstrDefExt && ofn->lpstrDefExt[0] && name.find(u'.') == std::u16string::npos)
      name += u"." + std::u16string(ofn->lpstrDefExt);
    result = absolute ? name : folder + u"\\" + name;
    size_t cut = result.find_last_of(u'\\');
    offset = static_cast<WORD>(cut == std::u16string::npos ? 0 : cut + 1);
    size_t dot = result.find_last_of(u'.');
    extension = static_cast<WORD>(dot != std::u16string::npos && dot > offset ? dot + 1 : result.size());
    if (!run->save && (ofn->Flags & OFN_FILEMUSTEXIST) && !Exists(result)) {
      std::u16string text = result + u"\nFile not found.\nCheck the file name and try again.";
      MessageBoxW(dlg, text.c_str(), ofn->lpstrTitle ? ofn->lpstrTitle : u"Open", MB_OK | MB_ICONWARNING);
      return;
    }
    if (run->save && (ofn->Flags & OFN_OVERWRITEPROMPT) && Exists(result)) {
      std::u16string text = result + u" already exists.\nDo you want to replace it?";
      if (MessageBoxW(dlg, text.c_str(), ofn->lpstrTitle ? ofn->lpstrTitle : u"Save As",
                      MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    }
  }
  if (!ofn->lpstrFile || result.size() + 1 > ofn->nMaxFile) {
    // As the system does: the size needed goes in the first characters
    // of the caller's buffer when it has room for it.
    if (ofn->lpstrFile && ofn->nMaxFile >= 2) ofn->lpstrFile[0] = static_cast<WCHAR>(result.size() + 1);
    run->error = FNERR_BUFFERTOOSMALL;
    EndDialog(dlg, 0);
    return;
  }
  result.copy(ofn->lpstrFile, result.size());
  ofn->lpstrFile[result.size()] = 0;
  ofn->nFileOffset = offset;
  ofn->nFileExtension = extension;
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
    std::u16string title = result.substr(offset);
    size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
    title.copy(ofn->lpstrFileTitle, n);
    ofn->lpstrFileTitle[n] = 0;
  }
  LRESULT sel = SendDlgItemMessageW(dlg, IDC_FILE_TYPES, CB_GETCURSEL, 0, 0);
  if (sel >= 0) ofn->nFilterIndex = static_cast<DWORD>(sel) + 1;
  EndDialog(dlg, 1);
}

INT_PTR CALLBACK FileDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  Run* run = msg == WM_INITDIALOG ? reinterpret_cast<Run*>(lp)
                                  : reinterpret_cast<Run*>(GetWindowLongPtrW(dlg, DWLP_USER));
  if (!run) return FALSE;
  OPENFILENAMEW* ofn = run->ofn;
  LPOFNHOOKPROC hook = (ofn->Flags & OFN_ENABLEHOOK) ? ofn->lpfnHook : nullptr;
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrW(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(run));
    if (!GetDlgItem(dlg, IDC_FILE_NAME) || !GetDlgItem(dlg, IDC_FOLDER_LIST) || !GetDlgItem(dlg, IDC_FILE_TYPES) ||
        !GetDlgItem(dlg, IDOK) || !GetDlgItem(dlg, IDCANCEL)) {
      // A template without the dialog's controls cannot be run.
      run->error = CDERR_DIALOGFAILURE;
      EndDialog(dlg, 0);
      return FALSE;
    }
    Fill(dlg, run);
    // The hook's answer decides the focus, as the dialog's own would.
    return hook ? static_cast<INT_PTR>(hook(dlg, msg, wp, reinterpret_cast<LPARAM>(ofn))) : TRUE;
  }
  if (hook && hook(dlg, msg, wp, lp)) return TRUE;
  if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
    if (LOWORD(wp) == IDOK) {
      Accept(dlg, run);
      return TRUE;
    }
    if (LOWORD(wp) == IDCANCEL) {
      EndDialog(dlg, 0);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL RunFileDialog(OPENFILENAMEW* ofn, bool save) {
  FileDialogState& f = F();
  f.lastError = 0;
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEW)) {
    f.lastError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (f.failNext) {
    f.lastError = f.failNext;
    f.failNext = 0;
    return FALSE;
  }
  if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) {
    f.lastError = CDERR_NOHOOK;
    return FALSE;
  }
  HINSTANCE inst;
  LPCWSTR name;
  if (ofn->Flags & OFN_ENABLETEMPLATE) {
    if (!ofn->hInstance) {
      f.lastError = CDERR_NOHINSTANCE;
      return FALSE;
    }
    inst = ofn->hInstance;
    name = ofn->lpTemplateName;
  } else {
    inst = BuiltInModule();
    if (!FindDialogTemplate(inst, kOpenTemplate)) PlatUserAddDialogTemplates(inst, kBuiltIn);
    name = MAKEINTRESOURCEW(save ? kSaveTemplate : kOpenTemplate);
  }
  Run run{ofn, save, ofn->lpstrInitialDir && ofn->lpstrInitialDir[0] ? ofn->lpstrInitialDir : f.folder};
  INT_PTR r = DialogBoxParamW(inst, name, ofn->hwndOwner, &FileDialogProc, reinterpret_cast<LPARAM>(&run));
  if (r == -1) {
    DWORD err = GetLastError();
    f.lastError = err == ERROR_RESOURCE_NAME_NOT_FOUND || err == ERROR_INVALID_DATA ? CDERR_FINDRESFAILURE
                                                                                    : CDERR_DIALOGFAILURE;
    return FALSE;
  }
  f.lastError = run.error;
  return r == 1 && !run.error;
}

}  // namespace

void ResetFileDialogs() { F() = FileDialogState{}; }

}  // namespace winsys

using namespace winsys;

WINUSERAPI BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return RunFileDialog(ofn, false); }
WINUSERAPI BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return RunFileDialog(ofn, true); }
WINUSERAPI DWORD CommDlgExtendedError() { return F().lastError; }

WINUSERAPI void PlatUserSetFileDialogFolder(LPCWSTR folder) {
  F().folder = folder && folder[0] ? folder : u"C:\\";
}

WINUSERAPI void PlatUserFailNextFileDialog(DWORD commDlgError) { F().failNext = commDlgError; }
