// Small services of the stand-in graphics engine: transforms, surfaces and
// hooks, palettes, time, code pages and text conversion, resources.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "plat/ddi_objects.h"
#include "plat/plat.h"
#include "support/test_root.h"
#include "win/ddi.h"
#include "win/nls.h"

// Exercises independent engine services through their public calls, from coordinate transforms to
// resource lookup. Several tests change state that belongs to the whole process: the clock, the
// code page, the association failure switch and the registered resources. Each of them puts that
// state back before ending. Surfaces and palettes are owned by the test that creates them and are
// deleted there, with a surface going before its device.
TEST(XformObject, ClassesAndPointMapping) {
  struct Case {
    XFORML m;
    ULONG cls;
  } cases[] = {
      {{1, 0, 0, 1, 0, 0}, GX_IDENTITY},
      {{1, 0, 0, 1, 5, 0}, GX_OFFSET},
      {{2, 0, 0, 3, 0, 0}, GX_SCALE},
      {{0, 1, -1, 0, 0, 0}, GX_GENERAL},
  };
  for (const Case& c : cases) {
    ddi::Xform xf;
    xf.Set(c.m);
    XFORML got;
    EXPECT_EQ(XFORMOBJ_iGetXform(xf.Get(), &got), c.cls);
    EXPECT_EQ(got.eM22, c.m.eM22);
  }
  ddi::Xform xf;
  xf.Set(XFORML{2, 0, 0, 3, 10, 20});
  POINTL in[2] = {{1, 1}, {-4, 2}}, out[2];
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xf.Get(), XF_LTOL, 2, in, out));
  EXPECT_EQ(out[1].x, 2);
  EXPECT_EQ(out[1].y, 26);
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xf.Get(), XF_LTOFX, 1, in, out));
  EXPECT_EQ(out[0].x, 12 * 16);
  POINTL back;
  POINTL fx{12 * 16, 23 * 16};
  ASSERT_TRUE(XFORMOBJ_bApplyXform(xf.Get(), XF_INV_FXTOL, 1, &fx, &back));
  EXPECT_EQ(back.x, 1);
  EXPECT_EQ(back.y, 1);
  xf.Set(XFORML{0, 0, 0, 0, 0, 0});  // singular: no inverse
  EXPECT_FALSE(XFORMOBJ_bApplyXform(xf.Get(), XF_INV_LTOL, 1, in, out));
}

TEST(EngSurface, DeviceSurfaceAssociationHooksAndBanding) {
  DRVFN fns[] = {{INDEX_DrvBitBlt, nullptr}};
  DRVENABLEDATA ded{DDI_DRIVER_VERSION_NT5, 1, fns};
  HDEV hdev = EngPlatCreateDevice(&ded);
  // The value is set before the association, and the surface is expected to carry it as dhpdev
  // afterwards.
  EngPlatSetDevicePdev(hdev, reinterpret_cast<DHPDEV>(0x1234));
  HSURF hs = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(0x99), SIZEL{4800, 6000}, BMF_24BPP);
  ASSERT_NE(hs, nullptr);
  ASSERT_TRUE(EngAssociateSurface(hs, hdev, 0x24EB));
  SURFOBJ* so = EngLockSurface(hs);
  ASSERT_NE(so, nullptr);
  EXPECT_EQ(so->iType, STYPE_DEVICE);
  EXPECT_EQ(so->pvBits, nullptr);
  EXPECT_EQ(so->dhpdev, reinterpret_cast<DHPDEV>(0x1234));
  EXPECT_EQ(so->dhsurf, reinterpret_cast<DHSURF>(0x99));
  // The hook flags are kept as given and can be read back whole.
  EXPECT_EQ(EngPlatSurfaceHooks(hs), 0x24EBu);
  EXPECT_FALSE(EngMarkBandingSurface(hs));  // only bitmaps band
  // A device surface has no bits in memory, as the null pvBits above shows, so there is nothing to
  // erase.
  EXPECT_FALSE(EngEraseSurface(so, nullptr, 0));
  EngUnlockSurface(so);
  // This switch stays on until it is cleared, so it has to be turned off again for later
  // associations.
  EngPlatFailAssociate(TRUE);
  EXPECT_FALSE(EngAssociateSurface(hs, hdev, 0xB));
  EngPlatFailAssociate(FALSE);
  EXPECT_TRUE(EngDeleteSurface(hs));
  // A deleted surface's handle can no longer be locked.
  EXPECT_EQ(EngLockSurface(hs), nullptr);

  HBITMAP band = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  EXPECT_TRUE(EngMarkBandingSurface(reinterpret_cast<HSURF>(band)));
  EXPECT_TRUE(EngPlatIsBandingSurface(reinterpret_cast<HSURF>(band)));
  EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(band)));
  EngPlatDeleteDevice(hdev);
}

TEST(EngPalette, CreateAndDeleteAreCounted) {
  ULONG live = EngPlatLivePalettes();
  ULONG bw[2] = {0, 0xFFFFFF};
  HPALETTE a = EngCreatePalette(PAL_INDEXED, 2, bw, 0, 0, 0);
  HPALETTE b = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // An indexed palette needs at least one entry, while the PAL_BGR palette above is made without
  // any.
  EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 0, nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(EngPlatLivePalettes(), live + 2);
  EXPECT_TRUE(EngDeletePalette(a));
  // The second deletion is refused and must not lower the count again.
  EXPECT_FALSE(EngDeletePalette(a));
  EXPECT_TRUE(EngDeletePalette(b));
  EXPECT_EQ(EngPlatLivePalettes(), live);
}

TEST(EngServices, LocalTimeFollowsThePlatformClock) {
  // The fields run year, month, weekday, day, so the 4 is Thursday and the 29 is the day of the
  // month.
  SYSTEMTIME st{2024, 2, 4, 29, 13, 5, 9, 250};
  PlatSetLocalTime(&st);
  ENG_TIME_FIELDS tf;
  EngQueryLocalTime(&tf);
  // The fixed time is removed as soon as it has been read, so later code sees the running clock
  // again.
  PlatSetLocalTime(nullptr);
  EXPECT_EQ(tf.usYear, 2024);
  EXPECT_EQ(tf.usMonth, 2);
  EXPECT_EQ(tf.usDay, 29);
  EXPECT_EQ(tf.usHour, 13);
  EXPECT_EQ(tf.usSecond, 9);
  EXPECT_EQ(tf.usMilliseconds, 250);
  EXPECT_EQ(tf.usWeekday, 4);
}

TEST(EngServices, UnicodeToMultiByteByCodePage) {
  struct Case {
    USHORT cp;
    std::u16string text;
    ULONG max;
    std::string want;
  } cases[] = {
      {1252, u"Caf\u00e9", 10, "Caf\xe9"},
      {1252, u"a\u3042b", 10, "a?b"},        // not in the code page
      {932, u"\u3042x", 10, "\x82\xa0x"},    // two bytes for one character
      {932, u"\u3042\u3044", 3, "\x82\xa0"},  // a character that does not fit whole stops
      {932, u"\uff71", 10, "\xb1"},          // half-width katakana: one byte
  };
  // With a limit of 3, the first kana takes two bytes and the second would need bytes 3 and 4.
  // Output stops at 2 bytes instead of splitting the pair.
  for (const Case& c : cases) {
    EngPlatSetCodePage(c.cp, 437);
    USHORT oem = 0, ansi = 0;
    EngGetCurrentCodePage(&oem, &ansi);
    EXPECT_EQ(ansi, c.cp);
    char buf[16] = {};
    ULONG n = 99;
    std::u16string t = c.text;
    // The source length is given in bytes, two for each UTF-16 unit.
    EngUnicodeToMultiByteN(buf, c.max, &n, t.data(), static_cast<ULONG>(t.size() * 2));
    // The text is cut by the returned length n, not by a terminating null.
    EXPECT_EQ(std::string(buf, n), c.want) << c.cp;
  }
  // Two zeros remove the override, and the ANSI page is the platform's own again.
  EngPlatSetCodePage(0, 0);
  USHORT ansi = 0;
  EngGetCurrentCodePage(nullptr, &ansi);
  EXPECT_EQ(ansi, GetACP());
}

TEST(EngServices, ResourcesByModuleTypeAndName) {
  HANDLE mod = reinterpret_cast<HANDLE>(0x5000);
  const char data[] = "metrics";
  // Registration takes type then name, while the lookup below takes name then type. The size
  // includes the null, so the data can be compared as a string.
  ASSERT_TRUE(EngPlatAddResource(mod, 258, 1, data, sizeof data));
  ULONG size = 0;
  void* p = EngFindResource(mod, 1, 258, &size);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(size, sizeof data);
  EXPECT_STREQ(static_cast<char*>(p), "metrics");
  EXPECT_EQ(EngFindResource(mod, 2, 258, &size), nullptr);
  // A failed lookup also clears the size left by the earlier success.
  EXPECT_EQ(size, 0u);
  EngPlatClearResources();
  EXPECT_EQ(EngFindResource(mod, 1, 258, &size), nullptr);
}

// A resource image file: its entries are registered whole, and a malformed
// image (wrong header, an entry past the end, one entry twice) is refused
// with nothing registered.
TEST(EngServices, ResourceImageFiles) {
  // Builds an image as the loader expects it: four letters, the number 1, the entry count, 12
  // bytes for each entry, then the data. All numbers are little-endian. The data starts at 12 + 12
  // * entries, which is 36 for two entries and 24 for one.
  auto image = [](std::vector<std::tuple<uint16_t, uint16_t, uint32_t, uint32_t>> entries, size_t body) {
    std::string s = "ZRES";
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i)); };
    auto u16 = [&](uint16_t v) { s += static_cast<char>(v & 0xFF); s += static_cast<char>(v >> 8); };
    u32(1);
    u32(static_cast<uint32_t>(entries.size()));
    for (auto [t, id, off, n] : entries) {
      u16(t);
      u16(id);
      u32(off);
      u32(n);
    }
    // The data is the alphabet from its first byte, so with two entries offset 40 is the letter e.
    for (size_t i = 0; i < body; ++i) s += static_cast<char>('a' + i % 26);
    return s;
  };
  const std::string dir = zematest::Root();
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
  } cases[] = {
      {"two entries", image({{260, 2, 36, 4}, {258, 1, 40, 3}}, 8), true},
      {"wrong magic", "ZREZ" + image({{258, 1, 24, 2}}, 4).substr(4), false},
      {"past the end", image({{258, 1, 24, 9}}, 4), false},
      {"twice", image({{258, 1, 36, 1}, {258, 1, 37, 1}}, 4), false},
      {"count beyond the table", image({}, 0).substr(0, 8) + std::string("\x09\0\0\0", 4), false},
  };
  HANDLE mod = reinterpret_cast<HANDLE>(0x5001);
  // Each bad image breaks one rule. Past the end, for example, asks for 24 + 9 = 33 bytes of a
  // 28-byte file, and the duplicate case has offsets that fit but repeats one type and name.
  for (const Case& c : cases) {
    const std::string path = dir + "/resources.res";
    // Binary mode is needed, because a text mode may alter bytes that look like line ends.
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    fclose(f);
    // Entries from the previous case would otherwise still answer the lookup below.
    EngPlatClearResources();
    EXPECT_EQ(EngPlatAddResourceFile(mod, path.c_str()), c.ok ? TRUE : FALSE) << c.what;
    ULONG size = 0;
    void* p = EngFindResource(mod, 1, 258, &size);
    if (c.ok) {
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(std::string(static_cast<char*>(p), size), "efg");
      ASSERT_NE(EngFindResource(mod, 2, 260, &size), nullptr);
      EXPECT_EQ(size, 4u);
    } else {
      // In the duplicate case the first entry is good on its own, so finding nothing shows that no
      // part of a refused image is kept.
      EXPECT_EQ(p, nullptr) << c.what;
    }
  }
  EXPECT_FALSE(EngPlatAddResourceFile(mod, (dir + "/missing.res").c_str()));
  EngPlatClearResources();
}
