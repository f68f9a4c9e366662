// Benchmarks of the window system: a message sent to a window procedure, a
// batch of posted messages pumped through GetMessage-style peeking and
// DispatchMessage, creating and destroying the largest fixture dialog (ten
// controls, each painted later), painting that dialog's whole picture
// (text by FreeType included) and writing it as a PNG file, and creating and filling a list view of
// 1,000 rows (four columns, item data, one row selected) then painting it;
// and composing a picture as the pages do: an 8-bit 64 x 64 DIB stretched
// to 128 x 128 through its mask (SRCAND) and ORed in (SRCPAINT) off screen,
// the result copied to a window.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "plat/winsys.h"
#include "support/bench_files.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/gdi.h"
#include "win/user.h"

namespace {

constexpr int kFixtureDialog = 100;
constexpr int kPostBatch = 256;

HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(uintptr_t{0x7100}); }

LRESULT CALLBACK CountProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER) return static_cast<LRESULT>(wp + 1);
  return DefWindowProcW(hwnd, msg, wp, lp);
}

INT_PTR CALLBACK ShowProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

// A clean window system with the counting class and the fixture's
// templates filed; stops the run when the fixture cannot be had.
bool Prepare(benchmark::State& state) {
  PlatUserReset();
  WNDCLASSW wc{};
  wc.lpfnWndProc = CountProc;
  wc.lpszClassName = u"BenchCount";
  if (!RegisterClassW(&wc)) {
    state.SkipWithError("cannot register the window class");
    return false;
  }
  const std::string source = BenchReadHost(ZEMA_BENCH_DIALOG_FILE);
  if (source.empty() || !PlatUserAddDialogTemplates(Module(), source.c_str())) {
    state.SkipWithError("cannot file the fixture dialog templates");
    return false;
  }
  return true;
}

HWND CountWindow() {
  return CreateWindowExW(0, u"BenchCount", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

void BM_SendMessage(benchmark::State& state) {
  if (!Prepare(state)) return;
  HWND hwnd = CountWindow();
  WPARAM n = 0;
  for (auto _ : state) n = static_cast<WPARAM>(SendMessageW(hwnd, WM_USER, n, 0));
  if (n != static_cast<WPARAM>(state.iterations())) state.SkipWithError("a message went unanswered");
  state.SetItemsProcessed(state.iterations());  // messages
  PlatUserReset();
}
BENCHMARK(BM_SendMessage);

// Posts a batch, then pumps the queue empty as a message loop does.
void BM_PostAndPump(benchmark::State& state) {
  if (!Prepare(state)) return;
  HWND hwnd = CountWindow();
  int64_t dispatched = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPostBatch; ++i) PostMessageW(hwnd, WM_USER, 0, 0);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&msg);
      ++dispatched;
    }
  }
  if (dispatched != state.iterations() * kPostBatch) state.SkipWithError("the pump lost or added messages");
  state.SetItemsProcessed(dispatched);  // messages
  PlatUserReset();
}
BENCHMARK(BM_PostAndPump);

void BM_CreateFixtureDialog(benchmark::State& state) {
  if (!Prepare(state)) return;
  for (auto _ : state) {
    HWND dlg = CreateDialogParamW(Module(), MAKEINTRESOURCEW(kFixtureDialog), nullptr, ShowProc, 0);
    if (!dlg) {
      state.SkipWithError("the fixture dialog cannot be created");
      break;
    }
    DestroyWindow(dlg);
  }
  state.SetItemsProcessed(state.iterations());  // dialogs
  PlatUserReset();
}
BENCHMARK(BM_CreateFixtureDialog);

// The fixture dialog made and shown, or null (the benchmark skipped).
HWND ShownFixtureDialog(benchmark::State& state) {
  if (!Prepare(state)) return nullptr;
  HWND dlg = CreateDialogParamW(Module(), MAKEINTRESOURCEW(kFixtureDialog), nullptr, ShowProc, 0);
  if (!dlg) {
    state.SkipWithError("the fixture dialog cannot be created");
    return nullptr;
  }
  ShowWindow(dlg, SW_SHOW);
  return dlg;
}

// Paints the whole dialog and its controls into its picture; bytes are the
// picture's 32-bit pixels.
void BM_PaintFixtureDialog(benchmark::State& state) {
  HWND dlg = ShownFixtureDialog(state);
  if (!dlg) return;
  int cx = 0, cy = 0;
  for (auto _ : state) {
    const DWORD* px = nullptr;
    if (!PlatUserPaintPicture(dlg, &px, &cx, &cy)) {
      state.SkipWithError(PlatUserGdiError());
      break;
    }
    benchmark::DoNotOptimize(px);
  }
  state.SetItemsProcessed(state.iterations());  // pictures
  state.SetBytesProcessed(state.iterations() * int64_t{cx} * cy * 4);
  PlatUserReset();
}
BENCHMARK(BM_PaintFixtureDialog);

// Paints the dialog as above and writes its picture as a PNG file (a
// palette picture), replaced each time; items are pictures written.
void BM_WriteFixturePicture(benchmark::State& state) {
  HWND dlg = ShownFixtureDialog(state);
  if (!dlg) return;
  std::string dir = "/tmp/zema-bench-picture-XXXXXX";
  if (!mkdtemp(dir.data())) {
    state.SkipWithError("no folder for the picture");
    return;
  }
  const std::string path = dir + "/dialog.png";
  for (auto _ : state) {
    if (!PlatUserWritePicture(dlg, path.c_str())) {
      state.SkipWithError(PlatUserGdiError());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());  // pictures
  std::remove(path.c_str());
  rmdir(dir.c_str());
  PlatUserReset();
}
BENCHMARK(BM_WriteFixturePicture);

constexpr int kListRows = 1000;

LRESULT CALLBACK ListParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Makes a report list view under a popup, gives it four columns and
// kListRows rows (text and item data; row 500 selected, which tells the
// parent), paints it once, and destroys it; items are rows filled.
void BM_FillListView(benchmark::State& state) {
  if (!Prepare(state)) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = ListParentProc;
  wc.lpszClassName = u"BenchListParent";
  RegisterClassW(&wc);
  HWND parent = CreateWindowExW(0, u"BenchListParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
  const char16_t* titles[] = {u"Tray", u"Size", u"Orient", u"Media"};
  for (auto _ : state) {
    HWND lv = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, 0, 0, 400, 300,
                              parent, nullptr, nullptr, nullptr);
    for (int c = 0; c < 4; ++c) {
      LVCOLUMNW col{};
      col.mask = LVCF_TEXT | LVCF_WIDTH;
      col.pszText = const_cast<LPWSTR>(titles[c]);
      col.cx = 100;
      SendMessageW(lv, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
    }
    for (int i = 0; i < kListRows; ++i) {
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
      item.iItem = i;
      item.pszText = const_cast<LPWSTR>(u"Tray");
      item.lParam = i;
      item.state = i == kListRows / 2 ? LVIS_SELECTED : 0;
      item.stateMask = LVIS_SELECTED;
      SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    if (SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0) != kListRows) {
      state.SkipWithError("the list view lost rows");
      break;
    }
    UpdateWindow(lv);
    DestroyWindow(lv);
  }
  state.SetItemsProcessed(state.iterations() * kListRows);  // rows
  PlatUserReset();
}
BENCHMARK(BM_FillListView);

// A picture composed off screen: the key colour's mask ANDed, the picture
// ORed, then one copy to a window's DC.
void BM_ComposeStretchedPicture(benchmark::State& state) {
  PlatUserReset();
  struct {
    BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), 64, 64, 1, 8, BI_RGB, 0, 0, 0, 16, 0};
    RGBQUAD colours[16];
  } picture, mask;
  for (int i = 0; i < 16; ++i) {
    picture.colours[i] = RGBQUAD{static_cast<BYTE>(i * 16), static_cast<BYTE>(255 - i * 16), 128, 0};
    // The key colour (entry 0) is white in the mask, everything else black.
    mask.colours[i] = i ? RGBQUAD{0, 0, 0, 0} : RGBQUAD{255, 255, 255, 0};
  }
  mask.h = picture.h;
  std::vector<BYTE> bits(64 * 64);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>((i / 64 + i % 64) % 16);
  HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 160, 160, nullptr, nullptr,
                                nullptr, nullptr);
  HDC screen = GetDC(window);
  HDC off = CreateCompatibleDC(screen);
  HBITMAP surface = CreateCompatibleBitmap(screen, 128, 128);
  HGDIOBJ old = SelectObject(off, surface);
  for (auto _ : state) {
    BitBlt(off, 0, 0, 128, 128, screen, 0, 0, SRCCOPY);
    StretchDIBits(off, 0, 0, 128, 128, 0, 0, 64, 64, bits.data(), reinterpret_cast<const BITMAPINFO*>(&mask),
                  DIB_RGB_COLORS, SRCAND);
    StretchDIBits(off, 0, 0, 128, 128, 0, 0, 64, 64, bits.data(), reinterpret_cast<const BITMAPINFO*>(&picture),
                  DIB_RGB_COLORS, SRCPAINT);
    BitBlt(screen, 0, 0, 128, 128, off, 0, 0, SRCCOPY);
    benchmark::DoNotOptimize(GetPixel(screen, 5, 5));
  }
  SelectObject(off, old);
  DeleteObject(surface);
  DeleteDC(off);
  ReleaseDC(window, screen);
  DestroyWindow(window);
  PlatUserReset();
}
BENCHMARK(BM_ComposeStretchedPicture);

}  // namespace

BENCHMARK_MAIN();
