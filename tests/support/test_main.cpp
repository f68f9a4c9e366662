// GoogleTest main shared by every suite: gives each test a fresh root folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "support/test_root.h"

namespace {
class RootPerTest : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { zematest::MakeRoot(); }
  void OnTestEnd(const testing::TestInfo& info) override {
    if (!getenv("ZEMA_KEEP_ROOT")) zematest::RemoveTree(zematest::Root());
  }
};
}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new RootPerTest);
  return RUN_ALL_TESTS();
}
