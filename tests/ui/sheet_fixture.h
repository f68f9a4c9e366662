// A printer of the built-in model whose sheets open through the print
// system's entry points: the common property-sheet service is found on the
// build's library folder, and a harness plays the user.
#pragma once

#include <gtest/gtest.h>

#include "plat/loader.h"
#include "plat/ui_harness.h"
#include "support/test_root.h"
#include "ui/res_fixture.h"

class SheetTest : public ResourcePrinterTest {
 protected:
  explicit SheetTest(const char16_t* printer) : ResourcePrinterTest(printer) {}
  void SetUp() override {
    ResourcePrinterTest::SetUp();
    PlatSetLibraryPath(zematest::LibDir().c_str());
  }
  void TearDown() override {
    PlatSetLibraryPath(nullptr);
    ResourcePrinterTest::TearDown();
  }
  uiharness::Harness ui_;
};
