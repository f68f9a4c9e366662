// Brushes of the stand-in graphics engine: the driver's realization is asked
// for once, with the hatch cell and colour table the engine hands over.
#include <gtest/gtest.h>

#include <cstring>

#include "plat/ddi_objects.h"
#include "win/ddi.h"

namespace {
// Captures what the engine passes to a driver's brush callback and checks when that callback runs.
// RecordingRealize is attached directly or through a device, and it copies its arguments into
// g_seen; the tests then ask for the realization with BRUSHOBJ_pvGetRbrush and compare. Both
// g_seen and g_fail are shared by the whole file, so each test sets them before it starts.
struct Seen {
  int calls = 0;
  ULONG hatch = 0;
  ULONG fg = 0, bg = 0;
  BYTE rows[8] = {};
  ULONG fmt = 0;
};
Seen g_seen;
bool g_fail = false;

// Everything is recorded before the failure switch is looked at, so a failed realization still
// counts as a call.
BOOL RecordingRealize(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ* pat, SURFOBJ*, XLATEOBJ* xlo, ULONG iHatch) {
  ++g_seen.calls;
  g_seen.hatch = iHatch;
  // Entry 0 of the table is the background and entry 1 the foreground. Without a table of two
  // entries the recorded colours stay 0.
  if (xlo && xlo->cEntries >= 2) {
    g_seen.bg = xlo->pulXlate[0];
    g_seen.fg = xlo->pulXlate[1];
  }
  if (pat) {
    g_seen.fmt = pat->iBitmapFormat;
    // One byte holds a full row of an 8-pixel, 1-bit cell. Stepping by lDelta from pvScan0 reads
    // the rows top down in either orientation.
    for (int y = 0; y < 8 && y < pat->sizlBitmap.cy; ++y)
      g_seen.rows[y] = static_cast<BYTE*>(pat->pvScan0)[y * pat->lDelta];
  }
  if (g_fail) return FALSE;
  void* p = BRUSHOBJ_pvAllocRbrush(pbo, 16);
  if (!p) return FALSE;
  // Nine bytes include the terminating null, which the string comparison in the test needs.
  memcpy(p, "realized", 9);
  return TRUE;  // leaves pvRbrush to the engine
}
}  // namespace

TEST(BrushObject, HatchIsRealizedOnceWithItsCellAndColours) {
  g_seen = Seen{};
  g_fail = false;
  ddi::Brush br;
  ASSERT_TRUE(br.SetHatch(HS_CROSS, 0x112233, 0xFFFFFF));
  br.SetRealizer(RecordingRealize);
  BRUSHOBJ* bo = br.Get();
  // All ones marks a brush that is not solid, so a driver has to ask for its realization.
  EXPECT_EQ(bo->iSolidColor, 0xFFFFFFFFu);
  void* r1 = BRUSHOBJ_pvGetRbrush(bo);
  // The second request must return the kept pointer without another callback.
  void* r2 = BRUSHOBJ_pvGetRbrush(bo);
  ASSERT_NE(r1, nullptr);
  EXPECT_EQ(r1, r2);
  EXPECT_STREQ(static_cast<char*>(r1), "realized");
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(br.RealizeCalls(), 1u);
  EXPECT_EQ(g_seen.hatch, static_cast<ULONG>(HS_CROSS));
  EXPECT_EQ(g_seen.fg, 0x112233u);
  EXPECT_EQ(g_seen.bg, 0xFFFFFFu);
  EXPECT_EQ(g_seen.fmt, static_cast<ULONG>(BMF_1BPP));
  // The highest bit is column 0, so 0x08 is the vertical line in column 4. The full byte in row 4
  // is the horizontal one.
  const BYTE cross[8] = {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08};
  EXPECT_EQ(memcmp(g_seen.rows, cross, 8), 0);
}

TEST(BrushObject, FailedRealizationIsNullAndSolidIsNeverRealized) {
  g_seen = Seen{};
  g_fail = true;
  ddi::Brush br;
  br.SetRealizer(RecordingRealize);
  ASSERT_TRUE(br.SetHatch(HS_DIAGCROSS, 0, 0xFFFFFF));
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(br.Get()), nullptr);
  br.SetSolid(0x00FF00);
  EXPECT_EQ(br.Get()->iSolidColor, 0x00FF00u);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(br.Get()), nullptr);
  // The one call is the failed hatch. The solid brush returned null without the callback being
  // asked.
  EXPECT_EQ(g_seen.calls, 1);
  // HS_DDI_MAX is the first number after the hatch styles, so it is refused as a hatch.
  EXPECT_FALSE(br.SetHatch(HS_DDI_MAX, 0, 0));
  g_fail = false;
}

TEST(BrushObject, PatternBrushPassesItsSurfaceAndTable) {
  g_seen = Seen{};
  g_fail = false;
  ddi::Bitmap pat(8, 8, BMF_1BPP);
  ASSERT_TRUE(pat.ok());
  pat.Row(0)[0] = 0xAA;
  ddi::Xlate xl;
  const ULONG table[2] = {0x0000FF, 0xFF0000};
  xl.SetTable(table);
  ddi::Brush br;
  br.SetPattern(pat.so(), xl.Get());
  br.SetRealizer(RecordingRealize);
  ASSERT_NE(BRUSHOBJ_pvGetRbrush(br.Get()), nullptr);
  // For a pattern brush this value tells the callback that no hatch style applies.
  EXPECT_EQ(g_seen.hatch, static_cast<ULONG>(HS_DDI_MAX));
  EXPECT_EQ(g_seen.rows[0], 0xAA);
  EXPECT_EQ(g_seen.bg, 0x0000FFu);
  // Dropping the kept realization makes the next request run the callback again, hence two calls.
  br.ForgetRealization();
  ASSERT_NE(BRUSHOBJ_pvGetRbrush(br.Get()), nullptr);
  EXPECT_EQ(g_seen.calls, 2);
}

TEST(BrushObject, TargetDeviceSuppliesTheRealizer) {
  g_seen = Seen{};
  g_fail = false;
  DRVFN fns[] = {{INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(RecordingRealize)}};
  DRVENABLEDATA ded{DDI_DRIVER_VERSION_NT5, 1, fns};
  HDEV hdev = EngPlatCreateDevice(&ded);
  ASSERT_NE(hdev, nullptr);
  HSURF hs = EngCreateDeviceSurface(nullptr, SIZEL{100, 100}, BMF_24BPP);
  ASSERT_TRUE(EngAssociateSurface(hs, hdev, HOOK_BITBLT));
  SURFOBJ* so = EngLockSurface(hs);
  ddi::Brush br;
  ASSERT_TRUE(br.SetHatch(HS_HORIZONTAL, 0, 0xFFFFFF));
  // No realizer is set on this brush. It is found through the target surface, its associated
  // device and that device's function table.
  br.SetTarget(so);
  EXPECT_NE(BRUSHOBJ_pvGetRbrush(br.Get()), nullptr);
  EXPECT_EQ(g_seen.calls, 1);
  EngUnlockSurface(so);
  EXPECT_TRUE(EngDeleteSurface(hs));
  EngPlatDeleteDevice(hdev);
}
