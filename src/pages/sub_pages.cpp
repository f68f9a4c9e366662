// Pages opened from a page: a modal dialog page, a nested property sheet or
// a file dialog, each inside an undo level of the settings that stays when
// the user accepts and is rolled back otherwise.
#include <cstring>

#include "pages/pages.h"
#include "rules/control_rules.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "settings/res_strings.h"
#include "settings/snapshots.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/settings_files.h"
#include "storage/store_access.h"
#include "win/commdlg.h"
#include "win/dialogs.h"
#include "win/files.h"
#include "win/prsht.h"

namespace {

constexpr WORD kStatusDialogPage = 1020;
constexpr WORD kVersionDialogPage = 1025;
constexpr WORD kSettingsOpenPage = 4001;
constexpr WORD kNestedSheetMask = 0x00F0;
constexpr int kFolderChars = 260;
constexpr WORD kPictureNameControl = 2341;
constexpr WORD kOverlayNameControl = 2586;
constexpr UINT kTitleOpen = 5002, kTitleOpenSave = 5003, kTitleBitmap = 5004, kTitleZpoSave = 5008,
               kTitleZpoRefer = 5009, kTitleSave = 5010, kFilterZst = 376, kFilterBmp = 377, kFilterZpo = 433;
constexpr UINT kStringNestedCaption = 5001;
constexpr UINT kMessageFileNotUsable = 10043;
constexpr UINT kMessageBadName = 10024;
// Flags of a validating load of a chosen settings file.
constexpr DWORD kValidateLoadFlags = 0x20004;

// The one block of a file dialog: the request and its four texts.
struct FileDialogBlock {
  OPENFILENAMEW ofn;
  WCHAR file[kScratchChars];
  WCHAR folder[kScratchChars];
  WCHAR title[kScratchChars];
  WCHAR filter[kScratchChars];
};

void CopyText(WCHAR* out, int chars, const WCHAR* in) {
  int n = 0;
  for (; in != nullptr && in[n] != 0 && n < chars - 1; ++n) out[n] = in[n];
  out[n] = 0;
}

int Length(const WCHAR* s) {
  int n = 0;
  while (s != nullptr && s[n] != 0) ++n;
  return n;
}

// "text\0pattern\0" appended at *at, ended by a second zero.
void AppendFilter(DriverContext* ctx, WCHAR* filter, int* at, UINT stringId, const WCHAR* pattern) {
  WCHAR text[kScratchChars] = {};
  ResLoadString(ctx, stringId, text, kScratchChars, 0);
  for (const WCHAR* part : {static_cast<const WCHAR*>(text), pattern}) {
    const int n = Length(part);
    if (*at + n + 2 >= kScratchChars) return;
    std::memcpy(filter + *at, part, static_cast<size_t>(n) * sizeof(WCHAR));
    *at += n;
    filter[(*at)++] = 0;
  }
  filter[*at] = 0;
}

// The folder part of a path (a root keeps its '\').
void FolderOf(const WCHAR* path, WCHAR* out, int chars) {
  CopyText(out, chars, path);
  int last = -1;
  for (int i = 0; out[i] != 0; ++i) {
    if (out[i] == u'\\') last = i;
  }
  if (last < 0) {
    out[0] = 0;
  } else {
    out[(last == 2 && out[1] == u':') ? last + 1 : last] = 0;
  }
}

// Reads a dialog item's text into out.
void DialogText(HWND dialog, int id, WCHAR* out, int chars) {
  out[0] = 0;
  if (HWND w = GetDlgItem(dialog, id)) GetWindowTextW(w, out, chars);
  out[chars - 1] = 0;
}

void Warn(DriverContext* ctx, HWND owner, UINT stringId) {
  WCHAR text[kScratchChars] = {};
  ResLoadString(ctx, stringId, text, kScratchChars, 1);
  MessageBoxW(owner, text, PrnGetName(ctx), MB_OK | MB_ICONWARNING);
}

// Loads a chosen settings file on trial and puts every setting back: the
// load only proves that the file can be used. The trial nests inside the
// sheet's, the opener's and the dialog's undo levels, so it keeps them.
LONG TrialLoad(DriverContext* ctx, const WCHAR* file) {
  CtxPushSnapshotKeep(ctx);
  StoreLoadSettingsFile(ctx->printer, file, kValidateLoadFlags, ctx);
  const LONG status = CtxGetFileStatus(ctx);
  CtxPopSnapshot(ctx, 1);
  return status;
}

PageRecord* CurrentPage(DriverContext* ctx) { return CtxFindPageById(ctx, ctx->pageId); }

// OK of the file dialog: the name typed is checked for the page; TRUE keeps
// the dialog open.
UINT_PTR OnFileOk(HWND dialog, DriverContext* ctx, PageRecord* page) {
  WorkArea* wa = CtxWork(ctx);
  WCHAR name[kScratchChars] = {};
  DialogText(dialog, IDC_FILE_NAME, name, kScratchChars);
  for (int i = 0; name[i] != 0; ++i) {
    if (name[i] == u'*' || name[i] == u'?') return FALSE;  // the dialog filters
  }
  const WORD flags = page->flags;
  if (flags & kPageFileZpoRefer) {
    const int n = Length(name);
    if (!DlgFileExists(name)) {
      Warn(ctx, dialog, kMessageFileNotUsable);
      return TRUE;
    }
    if (n < 4 || !DlgHasPageExtension(page, name + n - 4)) {
      Warn(ctx, dialog, kMessageBadName);
      return TRUE;
    }
  } else if ((flags & (kPageFileOpenZst | kPageFileOpenSaveZst)) || (flags & kPageFileDialogMask) == 0) {
    if (name[0] != 0 && DlgFileExists(name) && TrialLoad(ctx, name) != 0) {
      Warn(ctx, dialog, kMessageFileNotUsable);
      return TRUE;
    }
  }
  wa->pageFrame.accept = 1;
  return FALSE;
}

}  // namespace

int PageIsFileDialogPage(const PageRecord* page) {
  return page != nullptr && (page->flags & (kPageFileDialogMask | kPageFileProfile)) != 0 ? 1 : 0;
}

int PageIsNotFileDialogPage(const PageRecord* page) { return PageIsFileDialogPage(page) ? 0 : 1; }

const WCHAR* DlgGetFileFilter(const PageRecord* page) {
  if (page == nullptr) return u"*.zst";
  if (page->flags & kPageFileBitmap) return u"*.bmp";
  if (page->flags & (kPageFileZpoSave | kPageFileZpoRefer)) return u"*.zpo";
  return u"*.zst";
}

int DlgHasPageExtension(const PageRecord* page, const WCHAR* lastFour) {
  const WCHAR* pattern = DlgGetFileFilter(page);
  if (pattern[1] == u'.' && pattern[2] == u'*') return 1;
  if (lastFour == nullptr || lastFour[0] != u'.') return 0;
  for (int i = 1; i < 4; ++i) {
    const WCHAR want = pattern[1 + i];
    const WCHAR upper = (want >= u'a' && want <= u'z') ? static_cast<WCHAR>(want - 32) : want;
    if (lastFour[i] != want && lastFour[i] != upper) return 0;
  }
  return 1;
}

int DlgFileExists(const WCHAR* path) {
  if (path == nullptr || path[0] == 0 || Length(path) >= kScratchChars) return 0;
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(h);
  return 1;
}

const WCHAR* DlgFolderKey(const PageRecord* page) {
  if (page == nullptr) return nullptr;
  const WORD f = page->flags;
  if (f & kPageFileOpenZst) return u"OpenFilePath";
  if (f & kPageFileOpenSaveZst) return u"SaveFilePath";
  if (f & kPageFileProfile) return u"RefFile2Path";
  if (f & kPageFileBitmap) return u"RefFilePath";
  if (f & kPageFileZpoRefer) return u"ZporefPath";
  if (f & kPageFileSaveZst) return u"ZstSavePath";
  return nullptr;
}

void DlgRememberFolder(const PageRecord* page, DriverContext* ctx, const WCHAR* file) {
  const WCHAR* key = DlgFolderKey(page);
  if (key == nullptr || file == nullptr) return;
  WCHAR folder[kScratchChars] = {};
  FolderOf(file, folder, kScratchChars);
  if (folder[0] != 0) IniWriteString(PrnGetName(ctx), key, folder, PathGetPrinterIni(ctx));
}

int DlgGetRememberedFolder(const PageRecord* page, DriverContext* ctx, WCHAR* out, int chars) {
  if (out == nullptr || chars <= 0) return 0;
  out[0] = 0;
  const WCHAR* key = DlgFolderKey(page);
  if (key == nullptr) return 0;
  return static_cast<int>(IniGetString(PrnGetName(ctx), key, u"", out,
                                       static_cast<DWORD>(chars < kFolderChars ? chars : kFolderChars),
                                       PathGetPrinterIni(ctx)));
}

UINT_PTR CALLBACK DlgFileHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lParam);
    // The dialog's own data slot belongs to the common dialog: the context
    // rides in the window's user data.
    if (ofn != nullptr) SetWindowLongPtrW(dialog, GWLP_USERDATA, ofn->lCustData);
    return TRUE;
  }
  auto* ctx = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
  if (ctx == nullptr || CtxWork(ctx) == nullptr) return FALSE;
  if (message != WM_COMMAND) return FALSE;
  PageFrameState& pf = CtxWork(ctx)->pageFrame;
  switch (LOWORD(wParam)) {
    case IDCANCEL:
      pf.conflictGuard = 0;
      pf.conflictNode = 0;
      pf.accept = 0;
      return FALSE;
    case IDOK: {
      pf.conflictGuard = 0;
      pf.conflictNode = 0;
      PageRecord* page = CurrentPage(ctx);
      return page != nullptr ? OnFileOk(dialog, ctx, page) : FALSE;
    }
    default:
      return FALSE;
  }
}

static void DlgPrepareFileDialog(DriverContext* ctx, const PageRecord* page, OPENFILENAMEW* ofn) {
  auto* block = reinterpret_cast<FileDialogBlock*>(ofn);
  const WORD f = page->flags;
  ofn->Flags = page->pageId == kSettingsOpenPage ? 0x40264 : 0x64;
  const WCHAR* pattern = DlgGetFileFilter(page);
  int at = 0;
  UINT title = 0;
  if (f & (kPageFileOpenZst | kPageFileOpenSaveZst | kPageFileSaveZst)) {
    CopyText(block->file, kScratchChars, pattern);
    AppendFilter(ctx, block->filter, &at, kFilterZst, pattern);
    title = (f & kPageFileOpenZst) ? kTitleOpen : (f & kPageFileOpenSaveZst) ? kTitleOpenSave : kTitleSave;
  } else if (f & kPageFileBitmap) {
    ItemGetControlString(ctx, kPictureNameControl, block->file, kScratchChars);
    AppendFilter(ctx, block->filter, &at, kFilterBmp, pattern);
    title = kTitleBitmap;
  } else if (f & (kPageFileZpoSave | kPageFileZpoRefer)) {
    if (f & kPageFileZpoRefer) ItemGetControlString(ctx, kOverlayNameControl, block->file, kScratchChars);
    AppendFilter(ctx, block->filter, &at, kFilterZpo, pattern);
    title = (f & kPageFileZpoSave) ? kTitleZpoSave : kTitleZpoRefer;
  }
  if (block->file[0] == 0) CopyText(block->file, kScratchChars, pattern);
  if (title != 0) ResLoadString(ctx, title, block->title, kScratchChars, 0);
  // The folder: the one remembered for an empty name, the file's own for a
  // name that exists.
  if (block->file[0] == u'*') {
    DlgGetRememberedFolder(page, ctx, block->folder, kScratchChars);
  } else if (DlgFileExists(block->file)) {
    FolderOf(block->file, block->folder, kScratchChars);
  }
}

static int DlgRunFileDialog(DriverContext* ctx, const PageRecord* page, OPENFILENAMEW* ofn, WCHAR* file) {
  const WORD f = page->flags;
  const bool save = (f & (kPageFileOpenSaveZst | kPageFileSaveZst)) != 0;
  const BOOL chosen = save ? GetSaveFileNameW(ofn) : GetOpenFileNameW(ofn);
  if (!chosen) {
    if (CommDlgExtendedError() != 0 && CtxWork(ctx) != nullptr) {
      CtxWork(ctx)->pageFrame.conflictGuard = 0;
      CtxWork(ctx)->pageFrame.conflictNode = 0;
    }
    return 0;
  }
  if (f & kPageFolder) return 1;
  if (f & kPageFileBitmap) ItemSetControlString(ctx, kPictureNameControl, file);
  if (f & kPageFileZpoRefer) ItemSetControlString(ctx, kOverlayNameControl, file);
  DlgRememberFolder(page, ctx, file);
  return 1;
}

namespace {

INT_PTR RunFileDialog(DriverContext* ctx, PageRecord* page, HWND parent) {
  auto* block = static_cast<FileDialogBlock*>(SysAllocZeroed(sizeof(FileDialogBlock)));
  if (block == nullptr) return 0;
  OPENFILENAMEW& ofn = block->ofn;
  ofn.lStructSize = sizeof ofn;  // the record of this machine
  ofn.hwndOwner = parent;
  ofn.hInstance = reinterpret_cast<HINSTANCE>(ResGetLangDll(ctx));
  ofn.lpTemplateName = MAKEINTRESOURCEW(page->pageId);
  ofn.lpfnHook = DlgFileHook;
  const WCHAR* pattern = DlgGetFileFilter(page);
  ofn.lpstrDefExt = (page->flags & kPageFolder) ? nullptr : pattern + 2;
  ofn.nFilterIndex = 1;
  ofn.nMaxFile = kScratchChars;
  ofn.lCustData = reinterpret_cast<LPARAM>(ctx);
  ofn.lpstrFile = block->file;
  ofn.lpstrInitialDir = block->folder;
  ofn.lpstrTitle = block->title;
  ofn.lpstrFilter = block->filter;
  DlgPrepareFileDialog(ctx, page, &ofn);
  if (block->folder[0] == 0) ofn.lpstrInitialDir = nullptr;
  if (block->title[0] == 0) ofn.lpstrTitle = nullptr;
  if (block->filter[0] == 0) ofn.lpstrFilter = nullptr;
  const int chosen = DlgRunFileDialog(ctx, page, &ofn, block->file);
  // A settings file chosen on an open page is loaded for good.
  if (chosen && (page->flags & (kPageFileOpenZst | kPageFileOpenSaveZst)) && block->file[0] != 0) {
    StoreLoadSettingsFile(ctx->printer, block->file, 0, ctx);
  }
  SysFree(block);
  return chosen;
}

INT_PTR RunNestedSheet(DriverContext* ctx, PageRecord* target, WORD mask, HWND parent) {
  if (target->flags & kPageNestedSheet) mask = kPageNestedSheet;
  PROPSHEETPAGEW pages[64] = {};
  UINT count = 0, start = 0;
  for (int i = 0; i < ctx->pages->count && count < 64; ++i) {
    PageRecord& p = ctx->pages->pages[i];
    if (!(p.flags & mask)) continue;
    if ((p.flags & kPageNestedSheet) && p.featureKey != 0 && CtxIsCommandDisabled(ctx, p.featureKey)) continue;
    p.window = nullptr;
    if (p.pageId == target->pageId) start = count;
    PROPSHEETPAGEW& psp = pages[count++];
    psp.dwSize = PROPSHEETPAGEW_SIZE32;
    psp.dwFlags = PSP_HASHELP;
    psp.hInstance = reinterpret_cast<HINSTANCE>(ResGetLangDll(ctx));
    psp.pszTemplate = MAKEINTRESOURCEW(p.pageId);
    psp.pfnDlgProc = PageDialogProc;
    psp.lParam = reinterpret_cast<LPARAM>(ctx);
  }
  if (count == 0) return 0;
  WCHAR caption[kScratchChars] = {};
  if (mask == kPageNestedSheet) {
    ResLoadString(ctx, kStringNestedCaption, caption, kScratchChars, 0);
  } else {
    CopyText(caption, kScratchChars, PrnGetName(ctx));
  }
  PROPSHEETHEADERW header{};
  header.dwSize = PROPSHEETHEADERW_SIZE32;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP;
  header.hwndParent = parent;
  header.hInstance = reinterpret_cast<HINSTANCE>(ResGetLangDll(ctx));
  header.pszCaption = caption;
  header.nPages = count;
  header.nStartPage = start;
  header.ppsp = pages;
  // The nested sheet's pages are accepted by their own OK.
  CtxWork(ctx)->pageFrame.accept = 0;
  return PropertySheetW(&header);
}

}  // namespace

INT_PTR PageOpenSubPage(DriverContext* ctx, WORD sheetMask, WORD pageId, HWND parent) {
  if (ctx == nullptr || CtxWork(ctx) == nullptr) return 0;
  if (ResGetLangDll(ctx) == nullptr) return -1;
  WorkArea* wa = CtxWork(ctx);
  const WORD openerId = ctx->pageId;
  ctx->pageId = pageId;
  // The sub-page nests inside the sheet's own level and its opener's: the
  // levels below it are kept however deep the nesting goes.
  CtxPushSnapshotKeep(ctx);
  PageRecord* page = CtxFindPageById(ctx, pageId);
  if (page == nullptr) {
    ctx->pageId = openerId;
    CtxPopSnapshot(ctx, 1);
    return 0;
  }
  INT_PTR result;
  if (PageIsFileDialogPage(page)) {
    wa->pageFrame.accept = 0;
    result = RunFileDialog(ctx, page, parent);
    wa->pageFrame.accept = result ? 1 : 0;
  } else if ((sheetMask & kNestedSheetMask) || (page->flags & kPageNestedSheet)) {
    result = RunNestedSheet(ctx, page, sheetMask, parent);
  } else {
    page->modal = 1;
    wa->pageFrame.accept = 0;
    result = DialogBoxParamW(reinterpret_cast<HINSTANCE>(ResGetLangDll(ctx)), MAKEINTRESOURCEW(pageId), parent,
                             PageMessageHandler, reinterpret_cast<LPARAM>(ctx));
    page->modal = 0;
    if (wa->pageFrame.applyPageId == pageId) wa->pageFrame.applyPageId = 0;
  }
  ctx->pageId = openerId;
  ModEvDialogClosedArgs closed{page};
  if (wa->pageFrame.accept == 0) {
    CtxPopSnapshot(ctx, 1);
    ModBroadcast(ctx, kModEvDialogCancelled, &closed);
    return result;
  }
  CtxPopSnapshot(ctx, 0);
  ModBroadcast(ctx, kModEvDialogAccepted, &closed);
  if (parent != nullptr) {
    if (pageId != kStatusDialogPage && pageId != kVersionDialogPage) {
      if (HWND sheet = GetParent(parent))
        SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(parent), 0);
    }
    PageRefresh(ctx, CtxFindPageByHwnd(ctx, parent), 1);
  }
  return result;
}
