// Fixture of the storage tests that keep items of one printer: the printer
// added and opened, its machine data folder made (as installation leaves
// it), and the shared context pointed at it. Fresh contexts on the printer
// load every stored item.
#pragma once

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "printer_fixture.h"
#include "settings/context.h"
#include "storage/data_dirs.h"
#include "win/winspool.h"

class StoredPrinterTest : public EngineTest {
 protected:
  explicit StoredPrinterTest(const WCHAR* name) : name_(name) {}
  void SetUp() override {
    EngineTest::SetUp();
    printer_ = AddAndOpenPrinter(name_);
    ASSERT_NE(printer_, nullptr);
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
    ctx_->printer = printer_;
  }
  void TearDown() override {
    ctx_->printer = nullptr;
    ClosePrinter(printer_);
    EngineTest::TearDown();
  }
  // A fresh type-0 context on the printer: it loads every stored item.
  DriverContext* Fresh() {
    DriverContext* c = CtxCreateBasic(printer_, nullptr, 0, kCtxKindUi);
    EXPECT_NE(c, nullptr);
    return c;
  }

  const WCHAR* name_;
  HANDLE printer_ = nullptr;
};
