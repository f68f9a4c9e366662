// The engine's contexts for tests, made the way the libraries make them:
// the creation steps in force (the defaults unless a test sets its own),
// the build's feature modules, a context of type 0 from the template on no
// printer, destroyed with every context the cache parked.
//
//   ContextTest         a context, and a test image put in place of a
//                       loaded one with its rule stack (as the constructor
//                       does after a load)
//   EngineTest          a context, and the check that every handle-table
//                       entry it owned is gone with it
//   PrinterContextTest  EngineTest on a printer of the stand-in spooler,
//                       its machine data folder made as installation
//                       leaves it; fresh contexts on it load every stored
//                       item
//   ModelPrinterTest    a context on a printer whose data file is the
//                       built-in model's, made with the libraries' image
//                       step (the data file loaded through the process
//                       image cache), torn down with the cache and the
//                       printer
#pragma once

#include <gtest/gtest.h>

#include "datafile/image_compile.h"
#include "rules/rule_eval.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/handle_table.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"

namespace zematest {

// Puts the engine back as a test expects it: the default creation steps and
// the build's feature modules.
void ResetEngine();
// A context of type 0 (or the given flags) from the template, for the
// interface paths, on a printer (and second handle) or none; null on
// failure.
DriverContext* NewContext(WORD flags = 0, HANDLE printer = nullptr, HANDLE second = nullptr);
// Destroys a context, then every context the cache parked.
void DestroyContext(DriverContext* ctx);

}  // namespace zematest

// The shared base: a context made in SetUp, destroyed in TearDown, the
// engine reset on both sides.
class EngineContextTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  LONG Get(WORD id) { return static_cast<LONG>(ItemGetById(ctx_, id)); }
  void Set(WORD id, LONG v) { ItemSetById(ctx_, id, v); }

  DriverContext* ctx_ = nullptr;
};

class ContextTest : public EngineContextTest {
 protected:
  void TearDown() override;
  // Gives the context an image (owned by the test) and a fresh rule stack.
  void Use(DataImage* image);
  DWORD Shown(WORD id) { return static_cast<DWORD>(ItemGetShownById(ctx_, id)); }

  DataImage* image_ = nullptr;
};

class EngineTest : public EngineContextTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The first catalogue item of a value type in a region (0 = any region).
  ItemRecord* FirstOfType(unsigned type, unsigned region = 0);

  DWORD handlesBefore_ = 0;
};

class PrinterContextTest : public EngineTest {
 protected:
  explicit PrinterContextTest(const WCHAR* name) : name_(name) {}
  void SetUp() override;
  void TearDown() override;
  // A fresh type-0 context on the printer: it loads every stored item.
  DriverContext* Fresh();

  const WCHAR* name_;
  HANDLE printer_ = nullptr;
};

class ModelPrinterTest : public ::testing::Test {
 protected:
  explicit ModelPrinterTest(const WCHAR* name) : name_(name) {}
  void SetUp() override;
  void TearDown() override;

  const WCHAR* name_;
  HANDLE printer_ = nullptr;
  DriverContext* ctx_ = nullptr;
};
