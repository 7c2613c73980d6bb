// The title-bar call and the palette of Qt's own widgets.
#include "TestSupport.h"

#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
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

// Scroll bars, context menus and the file dialog are Qt's widgets: they take the theme from the
// application palette, which follows every switch of the theme.
TEST_F(WindowTest, QtWidgetsFollowTheActivePalette)
{
    QWidget window;
    auto& scrollBar = *new QScrollBar(&window);
    auto& edit = *new QLineEdit(&window);
    window.show();
    for (const bool dark : {true, false, true}) {
        LoadPalette(dark);
        QApplication::processEvents();  // widgets take a new application palette from posted events
        SCOPED_TRACE(dark ? "dark" : "light");
        QMenu menu(&edit);  // as an edit box's context menu, made when it is asked for
        EXPECT_EQ(FromQColor(scrollBar.palette().color(QPalette::Window)), Palette.Background);
        EXPECT_EQ(FromQColor(scrollBar.palette().color(QPalette::Button)), Palette.Surface);
        EXPECT_EQ(FromQColor(edit.palette().color(QPalette::Base)), Palette.InputFill);
        EXPECT_EQ(FromQColor(edit.palette().color(QPalette::Text)), Palette.Text);
        EXPECT_EQ(FromQColor(edit.palette().color(QPalette::Highlight)), Palette.Accent);
        EXPECT_EQ(FromQColor(menu.palette().color(QPalette::Base)), Palette.InputFill);
        EXPECT_EQ(FromQColor(menu.palette().color(QPalette::Text)), Palette.Text);
        EXPECT_EQ(FromQColor(menu.palette().color(QPalette::Disabled, QPalette::Text)), Palette.TextFaint);
    }
}

}  // namespace
