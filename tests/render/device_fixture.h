// A graphics device for tests: the fake settings engine, a Pdev made by
// DrvEnablePDEV, the engine's device and surface, and the display-list
// records the device has buffered, split one by one.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "fake_services.h"
#include "plat/ddi_objects.h"
#include "render/device/device_caps.h"
#include "render/device/ddi_functions.h"
#include "render/device/driver_entry.h"
#include "render/stream/le_bytes.h"
#include "render/device/pdev.h"
#include "win/ddi.h"
#include "win/kernel.h"

// One display-list record: its opcode and all its bytes.
struct DlRecord {
  BYTE op;
  std::vector<BYTE> bytes;
};

// Length of the record at p by its opcode's layout; 0 when unknown.
inline size_t DlRecordLength(const BYTE* p) {
  switch (p[0]) {
    case 48: return p[1];
    case 49: case 50: case 52: case 53: case 55: case 97: return 4;
    case 51: case 54: return 8;
    case 64: return (6 + LeGet16(p + 4) + 3) & ~size_t{3};
    case 96: return 16;
    case 80: case 86: return LeGet16(p + 14);
    default: return LeGet32(p + 4);
  }
}

// Every record buffered in the device's stream, in order.
inline std::vector<DlRecord> DlRecords(Pdev* pdev) {
  std::vector<BYTE> all;
  for (StreamChunk* c = pdev->stream.head; c; c = c->next) {
    const BYTE* data = reinterpret_cast<const BYTE*>(c + 1);
    all.insert(all.end(), data, static_cast<const BYTE*>(c->pos));
  }
  std::vector<DlRecord> out;
  size_t at = 0;
  while (at + 4 <= all.size()) {
    const size_t n = DlRecordLength(&all[at]);
    if (n < 4 || at + n > all.size()) {
      ADD_FAILURE() << "malformed display list at " << at;
      break;
    }
    out.push_back({all[at], std::vector<BYTE>(all.begin() + at, all.begin() + at + n)});
    at += n;
  }
  return out;
}

// Opcodes of the records, for comparing sequences at a glance.
inline std::vector<int> DlOpcodes(Pdev* pdev) {
  std::vector<int> ops;
  for (const DlRecord& r : DlRecords(pdev)) ops.push_back(r.op);
  return ops;
}

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeReset();
    GrSetModule(reinterpret_cast<HMODULE>(&module_));
    DRVENABLEDATA ded{};
    ASSERT_TRUE(DrvEnableDriver(DDI_DRIVER_VERSION_NT5, sizeof(ded), &ded));
    hdev_ = EngPlatCreateDevice(&ded);
  }

  void TearDown() override {
    Disable();
    if (hdev_) EngPlatDeleteDevice(hdev_);
    EXPECT_EQ(Fake().liveContexts, 0);
  }

  // Makes the device with the fake settings plus the overrides (which stay
  // in the fake settings until FakeReset).
  Pdev* Enable(const std::map<WORD, LONG>& overrides = {}) {
    for (const auto& [id, v] : overrides) Fake().values[id] = v;
    memset(&gdi_, 0, sizeof(gdi_));
    memset(&devinfo_, 0, sizeof(devinfo_));
    DHPDEV dh = DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof(gdi_),
                              reinterpret_cast<ULONG*>(&gdi_), sizeof(devinfo_), &devinfo_,
                              hdev_, nullptr, reinterpret_cast<HANDLE>(&printer_));
    pdev_ = reinterpret_cast<Pdev*>(dh);
    if (pdev_) {
      EngPlatSetDevicePdev(hdev_, dh);
      DrvCompletePDEV(dh, hdev_);
    }
    return pdev_;
  }

  // The device's drawing surface as GDI hands it to the drawing calls.
  SURFOBJ* Surface() {
    if (!so_) {
      hsurf_ = DrvEnableSurface(reinterpret_cast<DHPDEV>(pdev_));
      if (hsurf_) so_ = EngLockSurface(hsurf_);
    }
    return so_;
  }

  // Drops the buffered display list and starts a page's state afresh.
  void NewPage() {
    StreamReset(&pdev_->stream);
    GsInvalidateCaches(pdev_);
  }

  void Disable() {
    if (so_) EngUnlockSurface(so_);
    so_ = nullptr;
    if (pdev_) {
      DrvDisableSurface(reinterpret_cast<DHPDEV>(pdev_));
      DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev_));
    }
    pdev_ = nullptr;
    hsurf_ = nullptr;
  }

  DHPDEV dhpdev() const { return reinterpret_cast<DHPDEV>(pdev_); }

  int module_ = 0;
  int printer_ = 0;
  HDEV hdev_ = nullptr;
  Pdev* pdev_ = nullptr;
  HSURF hsurf_ = nullptr;
  SURFOBJ* so_ = nullptr;
  GDIINFO gdi_{};
  DEVINFO devinfo_{};
};
