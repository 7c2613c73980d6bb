// The title-bar call.
#include "TestSupport.h"

#include <QWidget>

namespace {

using WindowTest = ThemeTest;

TEST_F(WindowTest, ApplyTitleBarWithoutANativeWindowDoesNothing)
{
    QWidget window;
    ASSERT_EQ(window.internalWinId(), WId(0));
    EXPECT_NO_THROW(ApplyTitleBar(&window));
    // No native window was created on the way.
    EXPECT_EQ(window.internalWinId(), WId(0));
    EXPECT_NO_THROW(ApplyTitleBar(nullptr));

    window.show();
    LoadPalette(false);
    EXPECT_NO_THROW(ApplyTitleBar(&window));
}

}  // namespace
