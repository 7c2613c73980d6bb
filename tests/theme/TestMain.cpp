// Registers the application object for the whole test program (gtest_main runs the tests).
#include "TestSupport.h"

namespace {

[[maybe_unused]] ::testing::Environment* const application =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace
