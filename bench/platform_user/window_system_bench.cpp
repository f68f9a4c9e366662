// Benchmarks of the window system: a message sent to a window procedure, a
// batch of posted messages pumped through GetMessage-style peeking and
// DispatchMessage, creating and destroying the largest fixture dialog (ten
// controls, each painted later), and painting that dialog's whole picture
// (text by FreeType included).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "plat/winsys.h"
#include "support/bench_files.h"
#include "win/dialogs.h"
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

// Paints the whole dialog and its controls into its picture; bytes are the
// picture's 32-bit pixels.
void BM_PaintFixtureDialog(benchmark::State& state) {
  if (!Prepare(state)) return;
  HWND dlg = CreateDialogParamW(Module(), MAKEINTRESOURCEW(kFixtureDialog), nullptr, ShowProc, 0);
  if (!dlg) {
    state.SkipWithError("the fixture dialog cannot be created");
    return;
  }
  ShowWindow(dlg, SW_SHOW);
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

}  // namespace

BENCHMARK_MAIN();
