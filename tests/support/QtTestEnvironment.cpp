// The one QApplication of a GUI test program: made before the first test, freed after the last
// (freeing it at exit instead leaves fontconfig's caches to the leak checker). The accessible
// interfaces of the owner-drawn controls are registered as the program registers them.
#include "controls/Accessibility.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "keyhollow-tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        InstallAccessibility();
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
