// Window form of the stamps module's page hook: the layout page's new text
// stamp button opens the text stamp dialog (page 1022) on a fresh stamp and
// keeps an accepted one as a new stamp of the list; the dialog marks its
// stamp a text stamp and starts a new one empty; and its font combo lists
// the machine's TrueType families, showing the stamp's face (or the
// fallback the module chooses) and storing the face the user picks. The
// steps are the module's (modules/stamp_module.h).
#include <string>
#include <vector>

#include "modules/module_table.h"
#include "modules/stamp_module.h"
#include "pages/pages.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "storage/user_lists.h"
#include "win/controls.h"
#include "win/fonts.h"
#include "win/user.h"
#include "win/wcrt.h"

namespace {

constexpr WORD kLayoutPage = 1003;
constexpr WORD kTextStampPage = 1022;
constexpr WORD kNewTextButton = 2091;
constexpr WORD kFontCombo = 2314;
// The text stamp dialog's edits: name and text.
constexpr WORD kNameEdit = 2310;
constexpr WORD kTextEdit = 2312;
// Set by a new-stamp button (with the dialog's default button in the low
// word): the dialog starts on a fresh stamp.
constexpr DWORD kRefreshNewStamp = 0x20000000;
constexpr WORD kTextDefaultButton = 2330;
constexpr LONG kKindText = 1;
constexpr int kFaceChars = 32;

// The TrueType families of the machine, without the vertical ("@") faces.
int CollectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  if (font == nullptr || (type & TRUETYPE_FONTTYPE) == 0 || font->lfFaceName[0] == u'@') return 1;
  auto* faces = reinterpret_cast<std::vector<std::u16string>*>(data);
  faces->emplace_back(font->lfFaceName);
  return 1;
}

// Fills the font combo and selects the stamp's face; a face the machine
// lacks is replaced by the module's fallback, in the face item too.
void FillFontCombo(DriverContext* ctx, ControlRecord* combo) {
  if (combo->window == nullptr) return;
  std::vector<std::u16string> faces;
  EnumFontFamiliesW(nullptr, nullptr, CollectFace, reinterpret_cast<LPARAM>(&faces));
  SendMessageW(combo->window, CB_RESETCONTENT, 0, 0);
  std::vector<const WCHAR*> names;
  for (size_t i = 0; i < faces.size(); ++i) {
    names.push_back(faces[i].c_str());
    const LRESULT at = SendMessageW(combo->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(faces[i].c_str()));
    // The combo may sort: each entry carries its place in the list.
    SendMessageW(combo->window, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
  }
  const int index = StampChooseFace(ctx, names.data(), static_cast<int>(names.size()), ItemId::wdmWmFontName);
  if (index < 0) return;
  SendMessageW(combo->window, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  ItemSetControlShown(ctx, combo, index);
}

// The picked entry's index into the combo's item, its text into the face.
void StoreFontChoice(DriverContext* ctx, ControlRecord* combo) {
  const LRESULT at = SendMessageW(combo->window, CB_GETCURSEL, 0, 0);
  if (at < 0) return;
  WCHAR face[kScratchChars] = {};
  SendMessageW(combo->window, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(face));
  face[kFaceChars - 1] = 0;
  ItemSetControlShown(ctx, combo, static_cast<LONG>(at));
  ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmWmFontName), face);
}

// The new text stamp button: the dialog opens on a fresh stamp; accepted,
// the stamp becomes the list's new last stamp and the current one. A full
// list opens nothing.
LONG OnNewTextStamp(DriverContext* ctx, PageRecord* page, ControlRecord* c, WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) != BN_CLICKED) return 0;
  const int count = ListGetStampCount(ctx);
  if (StampButtonDisabled(kNewTextButton, -1, count)) return 1;
  WorkArea* wa = CtxWork(ctx);
  CtxSetRefreshFlags(ctx, kRefreshNewStamp | kTextDefaultButton);
  wa->pageFrame.accept = 0;
  CtlNotify(ctx, page, c, wParam, lParam);
  CtxClearRefreshFlags(ctx, kRefreshNewStamp | 0xFFFF);
  if (wa->pageFrame.accept != 1) return 1;
  ItemSetById(ctx, ItemId::zdmWmKind, kKindText);
  ItemSetById(ctx, ItemId::zdmWmID, count);
  ListSaveStamp(ctx, count);
  PageRefresh(ctx, page, 1);
  return 1;
}

}  // namespace

LONG StampPageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                   LPARAM lParam, void*) {
  if (ctx == nullptr || page == nullptr || CtxWork(ctx) == nullptr) return 0;
  if (page->pageId == kLayoutPage) {
    if (control != nullptr && message == WM_COMMAND && control->controlId == kNewTextButton)
      return OnNewTextStamp(ctx, page, control, wParam, lParam);
    return 0;
  }
  if (page->pageId != kTextStampPage) return 0;
  if (control == nullptr) {
    if (message != WM_INITDIALOG) return 0;
    // A new stamp starts with an empty name and text.
    if (CtxGetRefreshFlags(ctx) & kRefreshNewStamp) {
      CtxClearRefreshFlags(ctx, kRefreshNewStamp | 0xFFFF);
      for (WORD id : {kNameEdit, kTextEdit}) ItemSetControlString(ctx, id, u"");
    }
    ItemSetById(ctx, ItemId::zdmWmKind, kKindText);
    return 0;
  }
  if (control->controlId != kFontCombo) return 0;
  if (message == WM_INITDIALOG) {
    FillFontCombo(ctx, control);
    return 1;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE) {
    StoreFontChoice(ctx, control);
    return 1;
  }
  return 0;
}
