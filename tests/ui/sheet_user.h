// The two sheets of a printer of the built-in model opened as a user opens
// them: the document sheet through document properties with a devmode in
// and out, the device sheet through printer properties. What the walk and
// the keep-every-value tests share.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "plat/ui_harness.h"
#include "settings/page_records.h"
#include "ui/sheet_fixture.h"
#include "ui/ui_entry.h"
#include "win/winspool.h"

inline bool IsListClass(WORD classId) {
  return classId == kCtlClassCombo || classId == kCtlClassList || classId == kCtlClassPresetList;
}

// The layout page's picture list of the N-up types: an owner-drawn list
// (class 47) whose rows are the values of its setting, drawn as pictures.
// The other owner-drawn lists hold no setting of their own (their modules
// fill them), so a user sets nothing through them.
inline bool IsPictureList(WORD pageId, WORD controlId, WORD classId) {
  return classId == kCtlClassDrawnList && pageId == 1003 && controlId == 2085;
}
// A list whose rows are read and chosen by their data, and whether it is a
// list box (else a combo box).
inline bool IsRowList(WORD classId) { return IsListClass(classId) || classId == kCtlClassDrawnList; }
inline bool IsBoxList(WORD classId) { return classId == kCtlClassList || classId == kCtlClassDrawnList; }

// The page of the table whose controls the window holds most of. A modal
// page's OK record names the OK button every dialog has, so it tells no
// page from another and is not counted.
inline const PageRecord* IdentifyPage(uiharness::Harness& ui, HWND dialog) {
  const PageTable* t = TabGetPageTable();
  const PageRecord* best = nullptr;
  int bestCount = 0;
  for (int i = 0; dialog && i < t->count; ++i) {
    int n = 0;
    for (int k = 0; k < t->pages[i].controlCount; ++k) {
      const WORD id = t->pages[i].controls[k].controlId;
      if (id != IDOK && id != IDCANCEL) n += ui.Find(dialog, id) != nullptr;
    }
    if (n > bestCount) best = &t->pages[i], bestCount = n;
  }
  return best;
}

// Ctrl and Shift held, a right double click on the control: the page gets
// it, as a static text lets mouse presses through to its dialog.
inline void HiddenGesture(uiharness::Harness& ui, HWND dialog, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ScreenToClient(dialog, &at);
  PostMessageW(dialog, WM_RBUTTONDBLCLK, MK_RBUTTON | MK_CONTROL | MK_SHIFT, MAKELPARAM(at.x, at.y));
  ui.Pump();
}

// The sheet's tab that shows the page, selected; nullptr when no tab does.
inline HWND SelectPageTab(uiharness::Harness& ui, HWND sheet, WORD pageId) {
  for (int tab = 0; ui.SelectTab(sheet, tab); ++tab) {
    HWND page = ui.CurrentPage(sheet);
    const PageRecord* rec = IdentifyPage(ui, page);
    if (rec != nullptr && rec->pageId == pageId) return page;
  }
  return nullptr;
}

class SheetUserTest : public SheetTest {
 protected:
  static constexpr DWORD kPromptMode = DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER;
  explicit SheetUserTest(const char16_t* printer) : SheetTest(printer) {}
  LPWSTR Name() { return const_cast<LPWSTR>(name_); }
  static DEVMODEW* Dm(std::vector<BYTE>& b) { return reinterpret_cast<DEVMODEW*>(b.data()); }
  // The printer's sheets speak the language of a help file name
  // ("libzemaui.hlp", "libzema_GM.hlp", "libzema_JP.hlp"); call before the
  // first sheet. Every context's full defaults take the display language
  // from the printer data "HelpFileName", which the printer's installation
  // event copies from the driver's help file. The test printer is added
  // without that event, so the value is written here as installation
  // writes it: without it the sheets speak English, whatever help file the
  // driver names.
  void SpeakLanguageOf(const char16_t* helpFile) {
    const std::u16string name(helpFile);
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"HelpFileName"), REG_SZ,
                              reinterpret_cast<BYTE*>(const_cast<char16_t*>(name.c_str())),
                              static_cast<DWORD>((name.size() + 1) * sizeof(char16_t))),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  std::vector<BYTE> Defaults() {
    std::vector<BYTE> dm(kUiDevmodeBytes, 0);
    EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, Name(), Dm(dm), nullptr, DM_OUT_BUFFER), 1);
    return dm;
  }
  // Opens the document sheet (kind 1) or the device sheet (kind 2) for the
  // script, which ends it. The document sheet starts from *devmode when
  // given and not empty, else from the defaults, and *devmode gets the
  // devmode the sheet gave back.
  void Open(int kind, std::function<void(HWND)> script, std::vector<BYTE>* devmode = nullptr) {
    bool ran = false;
    ui_.OnModal([&](HWND sheet) {
      ran = true;
      script(sheet);
    });
    if (kind == 1) {
      std::vector<BYTE> in = devmode && !devmode->empty() ? *devmode : Defaults();
      std::vector<BYTE> out(kUiDevmodeBytes, 0);
      DrvDocumentProperties(nullptr, printer_, Name(), Dm(out), Dm(in), kPromptMode);
      if (devmode) *devmode = out;
    } else {
      PrinterProperties(nullptr, printer_);
    }
    ui_.ClearModalScripts();
    EXPECT_TRUE(ran);
  }
  // Opens the user's printing preferences (the document sheet of the
  // user's default settings) from `in` for the script, which ends it, and
  // gives back the devmode the sheet gave. The printer's first use by this
  // user asks for its options before the sheet: the user accepts them with
  // Enter.
  std::vector<BYTE> OpenPreferences(std::vector<BYTE> in, std::function<void(HWND)> script) {
    int firstUse = 0;
    std::function<void(HWND)> each = [&](HWND sheet) {
      if (ui_.CurrentPage(sheet) == nullptr) {
        ASSERT_EQ(++firstUse, 1);
        ui_.OnModal(each);
        PostMessageW(sheet, WM_COMMAND, IDOK, 0);
        ui_.Pump();
        return;
      }
      script(sheet);
    };
    ui_.OnModal(each);
    std::vector<BYTE> out(kUiDevmodeBytes, 0);
    DrvDocumentProperties(nullptr, printer_, Name(), Dm(out), Dm(in), kPromptMode | kUiDmUserDefault);
    ui_.ClearModalScripts();
    return out;
  }
  // The devmode of a document sheet in which the user chose inches: the
  // paper tab's custom size button, that dialog's unit button, inches, and
  // OK all the way back.
  std::vector<BYTE> DevmodeInInches() {
    constexpr WORD kPaperPage = 1002, kCustomSizeButton = 2107, kUnitButton = 3105, kInchRadio = 3037;
    std::vector<BYTE> devmode;
    Open(1, [&](HWND sheet) {
      HWND page = SelectPageTab(ui_, sheet, kPaperPage);
      ASSERT_NE(page, nullptr);
      ui_.OnModal([&](HWND custom) {
        ui_.OnModal([&](HWND units) {
          EXPECT_TRUE(ui_.Click(units, kInchRadio));
          EXPECT_TRUE(ui_.Click(units, IDOK));
        });
        EXPECT_TRUE(ui_.Click(custom, kUnitButton));
        EXPECT_TRUE(ui_.Click(custom, IDOK));
      });
      ASSERT_TRUE(ui_.Click(page, kCustomSizeButton));
      EXPECT_EQ(ui_.PendingModalScripts(), 0u) << "the custom size or unit dialog did not open";
      ASSERT_TRUE(ui_.Click(sheet, IDOK));
    }, &devmode);
    return devmode;
  }
  // The user installs every option of the device sheet's option page and
  // presses OK.
  void InstallEveryOption() {
    constexpr WORD kOptionPage = 1011;
    Open(2, [&](HWND sheet) {
      HWND page = SelectPageTab(ui_, sheet, kOptionPage);
      ASSERT_NE(page, nullptr);
      const PageRecord* rec = IdentifyPage(ui_, page);
      for (int k = 0; k < rec->controlCount; ++k) {
        const ControlRecord& c = rec->controls[k];
        HWND w = ui_.Find(page, c.controlId);
        if (c.classId != kCtlClassCheck || !w) continue;
        if (SendMessageW(w, BM_GETCHECK, 0, 0) != BST_CHECKED) ui_.Click(page, c.controlId);
      }
      // The other units are on the dialogs of the page's unit buttons.
      for (const WORD button : {2618, 2619, 2620}) {
        ui_.OnModal([&](HWND dialog) {
          ui_.Pump();
          const PageRecord* d = IdentifyPage(ui_, dialog);
          ASSERT_NE(d, nullptr);
          for (int k = 0; k < d->controlCount; ++k) {
            const ControlRecord& c = d->controls[k];
            HWND w = ui_.Find(dialog, c.controlId);
            if (c.classId != kCtlClassCheck || !w) continue;
            if (SendMessageW(w, BM_GETCHECK, 0, 0) != BST_CHECKED) ui_.Click(dialog, c.controlId);
          }
          ASSERT_TRUE(ui_.Click(dialog, IDOK));
        });
        ASSERT_TRUE(ui_.Click(page, button));
      }
      ASSERT_TRUE(ui_.Click(sheet, IDOK));
    });
  }
};
