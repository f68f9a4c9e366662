// Window form of the settings-summary module: the text of a status edit
// built on every paint (modules/summary_module.h builds it) and set only
// when it changed, and the module's page hook, which does that for the
// print-quality status of page 1020.
#include <vector>

#include "modules/module_table.h"
#include "modules/summary_module.h"
#include "pages/pages.h"
#include "settings/item_values.h"
#include "win/controls.h"
#include "win/user.h"

namespace {

constexpr WORD kStatusPage = 1020;
constexpr WORD kStatusEdit = 2248;

// "\n" (a backslash and n) becomes CR LF, within chars.
void ExpandLineBreaks(std::vector<WCHAR>& text) {
  std::vector<WCHAR> out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size() && text[i] != 0; ++i) {
    if (text[i] == u'\\' && text[i + 1] == u'n') {
      out.push_back(u'\r');
      out.push_back(u'\n');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  out.resize(std::min(out.size(), text.size() - 1));
  out.push_back(0);
  text.assign(out.begin(), out.end());
}

}  // namespace

void SummaryBuildText(DriverContext* ctx, PageRecord* page, ControlRecord* control) {
  if (ctx == nullptr || page == nullptr || control == nullptr || control->window == nullptr) return;
  int count = 0;
  const SummaryLineEntry* lines = SummaryFindLines(page->pageId, control->controlId, &count);
  std::vector<WCHAR> text(static_cast<size_t>(lines ? kSummaryTextChars : kSummaryPlainChars), 0);
  if (lines != nullptr) {
    SummaryBuildLines(ctx, lines, count, text.data(), static_cast<int>(text.size()));
  } else if (control->item != nullptr) {
    ItemGetString(ctx, control->item, text.data(), static_cast<int>(text.size()));
  } else {
    GetWindowTextW(control->window, text.data(), static_cast<int>(text.size()));
  }
  if (static_cast<DWORD>(GetWindowLongW(control->window, GWL_STYLE)) & ES_MULTILINE) ExpandLineBreaks(text);
  std::vector<WCHAR> shown(text.size(), 0);
  GetWindowTextW(control->window, shown.data(), static_cast<int>(shown.size()));
  if (shown != text) SetWindowTextW(control->window, text.data());
}

LONG SummaryPageHook(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM, LPARAM,
                     void*) {
  if (ctx == nullptr || page == nullptr || control == nullptr || message != WM_PAINT) return 0;
  if (page->pageId == kStatusPage && control->controlId == kStatusEdit) SummaryBuildText(ctx, page, control);
  return 0;
}
