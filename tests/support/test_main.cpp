// GoogleTest main shared by every suite: gives each test a fresh root folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "plat/identity.h"
#include "support/test_root.h"

namespace {
class RootPerTest : public testing::EmptyTestEventListener {
  // A test may act as another user; the next one starts as the machine's own
  // again, on a machine of its own.
  void OnTestStart(const testing::TestInfo&) override {
    PlatSetIdentity(nullptr, FALSE, FALSE);
    zematest::MakeRoot();
  }
  void OnTestEnd(const testing::TestInfo& info) override {
    if (!getenv("ZEMA_KEEP_ROOT")) zematest::RemoveTree(zematest::Root());
  }
};
}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The maker's stand-in libraries log their calls for the tests to check.
  setenv("ZEMA_STANDIN_LOG", "1", 0);
  testing::UnitTest::GetInstance()->listeners().Append(new RootPerTest);
  return RUN_ALL_TESTS();
}
