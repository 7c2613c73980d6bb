// TNavList: row geometry, selection, the silent SelectKey, hover and the "more" zone, the row
// menu from both buttons, and what the rows paint.
#include "ControlsTestSupport.h"

#include <algorithm>
#include <cmath>

#include <QImage>
#include <QPixmap>

#include <string>
#include <vector>

namespace {

using NavList = ControlsTest;

// Rows: 0 "All items" (4 ... 40), 1 header (40 ... 74), 2 "Bank" with a menu (74 ... 110),
// 3 "Work" with a menu (110 ... 146), 4 "Uncategorized" (146 ... 182). MoreX is 240 - 48 = 192.
struct NavProbe {
    TNavList* List = nullptr;
    std::vector<std::string> Events;
};

void MakeNav(QWidget& parent, NavProbe& probe)
{
    probe.List = new TNavList(&parent);
    probe.List->setGeometry(0, 0, 240, 300);
    probe.List->AddItem(QStringLiteral("All items"), QString(), glGrid, 5, false);
    probe.List->AddHeader(QStringLiteral("Categories"));
    probe.List->AddItem(QStringLiteral("Bank"), QStringLiteral("Bank"), glTag, 2, true);
    probe.List->AddItem(QStringLiteral("Work"), QStringLiteral("Work"), glTag, 2, true);
    probe.List->AddItem(QStringLiteral("Uncategorized"), QStringLiteral("#none"), glInbox, 1, false);
    probe.List->OnChange = [&probe] { probe.Events.push_back("change " + std::to_string(probe.List->ItemIndex())); };
    probe.List->OnItemMenu = [&probe](const QString& key, QPoint at) {
        const QPoint local = probe.List->mapFromGlobal(at);
        probe.Events.push_back("menu " + key.toStdString() + " " + std::to_string(local.x()) + "," +
                               std::to_string(local.y()));
    };
}

void Press(QWidget& widget, QPoint at, Qt::MouseButton button)
{
    SendMouse(widget, QEvent::MouseButtonPress, at, button, button);
    SendMouse(widget, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

void Move(QWidget& widget, QPoint at)
{
    SendMouse(widget, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
}

TEST_F(NavList, RowGeometryAndRowAt)
{
    NavProbe probe;
    MakeNav(Form(), probe);
    const TNavList& list = *probe.List;
    EXPECT_EQ(list.RowTop(0), 4);
    EXPECT_EQ(list.RowTop(1), 40);
    EXPECT_EQ(list.RowHeight(1), 34);
    EXPECT_EQ(list.RowTop(2), 74);
    EXPECT_EQ(list.RowHeight(2), 36);
    EXPECT_EQ(list.RowTop(4), 146);
    EXPECT_EQ(list.MoreX(), 192);

    const std::vector<std::pair<int, int>> cases{{-1, -1}, {3, -1},  {4, 0},   {39, 0},   {40, -1}, {73, -1},
                                                 {74, 2},  {110, 3}, {181, 4}, {182, -1}, {299, -1}};
    for (const auto& [y, row] : cases) {
        EXPECT_EQ(list.RowAt(y), row) << "y " << y;
    }
}

TEST_F(NavList, SetItemIndexRules)
{
    NavProbe probe;
    MakeNav(Form(), probe);
    TNavList& list = *probe.List;
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(list.SelectedKey(), QString());

    list.SetItemIndex(2);
    list.SetItemIndex(2);  // unchanged: nothing
    list.SetItemIndex(1);  // a header: ignored
    EXPECT_EQ(list.SelectedKey(), QStringLiteral("Bank"));
    list.SetItemIndex(5);  // past the end: nothing selected
    list.SetItemIndex(-7);
    EXPECT_EQ(probe.Events, (std::vector<std::string>{"change 2", "change -1"}));
    EXPECT_EQ(list.SelectedKey(), QString());
}

TEST_F(NavList, SelectKeyIsSilentAndFallsBackToTheFirstRow)
{
    NavProbe probe;
    MakeNav(Form(), probe);
    TNavList& list = *probe.List;
    list.SelectKey(QStringLiteral("#none"));
    EXPECT_EQ(list.ItemIndex(), 4);
    list.SelectKey(QStringLiteral("Work"));
    EXPECT_EQ(list.ItemIndex(), 3);
    // Keys compare exactly.
    list.SelectKey(QStringLiteral("work"));
    EXPECT_EQ(list.ItemIndex(), 0);
    EXPECT_TRUE(probe.Events.empty());

    list.Clear();
    EXPECT_EQ(list.ItemIndex(), -1);
    list.SelectKey(QStringLiteral("Work"));
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_TRUE(list.Items().empty());
    EXPECT_TRUE(probe.Events.empty());
}

TEST_F(NavList, SelectKeyNeverSelectsAHeader)
{
    TNavList list(&Form());
    list.AddHeader(QStringLiteral("Categories"));
    list.AddItem(QStringLiteral("Bank"), QStringLiteral("Bank"), glTag, 1, true);
    list.SelectKey(QStringLiteral("Gone"));
    EXPECT_EQ(list.ItemIndex(), 1);
}

TEST_F(NavList, LeftClicksSelectRowsButNotHeaders)
{
    NavProbe probe;
    MakeNav(Form(), probe);
    TNavList& list = *probe.List;
    Press(list, QPoint(60, 50), Qt::LeftButton);   // header
    Press(list, QPoint(60, 250), Qt::LeftButton);  // below the rows
    EXPECT_EQ(list.ItemIndex(), -1);
    Press(list, QPoint(60, 20), Qt::LeftButton);
    Press(list, QPoint(60, 20), Qt::LeftButton);
    // Inside the "more" zone of a row without a menu: just a selection.
    Press(list, QPoint(200, 160), Qt::LeftButton);
    // A row with a menu, outside its "more" zone: just a selection.
    Press(list, QPoint(100, 90), Qt::LeftButton);
    EXPECT_EQ(probe.Events, (std::vector<std::string>{"change 0", "change 4", "change 2"}));
}

TEST_F(NavList, RightClickSelectsOnceThenRaisesTheMenuAtTheClickPoint)
{
    NavProbe probe;
    MakeNav(Form(), probe);
    Press(*probe.List, QPoint(70, 120), Qt::RightButton);
    Press(*probe.List, QPoint(71, 121), Qt::RightButton);
    EXPECT_EQ(probe.Events, (std::vector<std::string>{"change 3", "menu Work 70,120", "menu Work 71,121"}));

    // A row without a menu is selected by a right click and raises no menu.
    probe.Events.clear();
    Press(*probe.List, QPoint(70, 20), Qt::RightButton);
    EXPECT_EQ(probe.Events, (std::vector<std::string>{"change 0"}));
}

TEST_F(NavList, LeftClickInTheMoreZoneOpensTheMenuUnderTheButton)
{
    NavProbe probe;
    MakeNav(Form(), probe);
    // The zone is MoreX <= x < MoreX + 26, and works without a hover before it.
    Press(*probe.List, QPoint(192, 80), Qt::LeftButton);
    Press(*probe.List, QPoint(217, 100), Qt::LeftButton);
    Press(*probe.List, QPoint(218, 100), Qt::LeftButton);
    Press(*probe.List, QPoint(191, 100), Qt::LeftButton);
    EXPECT_EQ(probe.Events, (std::vector<std::string>{"change 2", "menu Bank 192,110", "menu Bank 192,110"}));
}

TEST_F(NavList, WithoutAMenuHandlerAClickOnlySelects)
{
    NavProbe probe;
    MakeNav(Form(), probe);
    probe.List->OnItemMenu = nullptr;
    Press(*probe.List, QPoint(200, 90), Qt::LeftButton);
    Press(*probe.List, QPoint(60, 120), Qt::RightButton);
    EXPECT_EQ(probe.Events, (std::vector<std::string>{"change 2", "change 3"}));
}

TEST_F(NavList, HoverMoreZoneAndCursor)
{
    NavProbe probe;
    MakeNav(Form(), probe);
    TNavList& list = *probe.List;
    Move(list, QPoint(200, 90));
    EXPECT_EQ(list.HoverIndex(), 2);
    EXPECT_TRUE(list.HoverMore());
    EXPECT_EQ(list.cursor().shape(), Qt::PointingHandCursor);

    Move(list, QPoint(100, 90));
    EXPECT_EQ(list.HoverIndex(), 2);
    EXPECT_FALSE(list.HoverMore());

    // The zone of a row without a menu is no "more" button.
    Move(list, QPoint(200, 20));
    EXPECT_EQ(list.HoverIndex(), 0);
    EXPECT_FALSE(list.HoverMore());

    Move(list, QPoint(200, 50));
    EXPECT_EQ(list.HoverIndex(), -1);
    EXPECT_EQ(list.cursor().shape(), Qt::ArrowCursor);

    Move(list, QPoint(200, 120));
    SendLeave(list);
    EXPECT_EQ(list.HoverIndex(), -1);
    EXPECT_FALSE(list.HoverMore());
}

// True when some pixel of the strip (x0 ... x1, y0 ... y1) differs from the colour.
bool InkIn(const QImage& image, int x0, int x1, int y0, int y1, TColor colour)
{
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (FromQColor(image.pixelColor(x, y)) != colour) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(NavList, CountHiddenOnlyWhileAMenuRowIsHovered)
{
    TNavList list(&Form());
    list.setGeometry(0, 0, 240, 200);
    // A long count reaches left of the "more" zone (x < 192), where nothing else is drawn.
    list.AddItem(QStringLiteral("All items"), QString(), glGrid, 8888888, false);
    list.AddItem(QStringLiteral("Bank"), QStringLiteral("Bank"), glTag, 8888888, true);
    const auto countInk = [&](int rowTop, TColor fill) {
        const QImage image = list.grab().toImage();
        return InkIn(image, 182, 190, rowTop + 8, rowTop + 28, fill);
    };

    EXPECT_TRUE(countInk(4, Palette.Background));
    EXPECT_TRUE(countInk(40, Palette.Background));

    Move(list, QPoint(100, 50));  // the menu row: the "more" button replaces its count
    EXPECT_FALSE(countInk(40, Palette.SurfaceAlt));
    EXPECT_TRUE(countInk(4, Palette.Background));

    Move(list, QPoint(100, 20));  // a row without a menu keeps its count when hovered
    EXPECT_TRUE(countInk(4, Palette.SurfaceAlt));
    EXPECT_TRUE(countInk(40, Palette.Background));
}

TEST_F(NavList, SelectionHoverAndMoreButtonFills)
{
    NavProbe probe;
    MakeNav(Form(), probe);
    TNavList& list = *probe.List;
    list.SetItemIndex(0);
    Move(list, QPoint(100, 120));  // row 3, outside the "more" zone
    EXPECT_PIXEL(list, 14, 22, Palette.AccentSoft);
    EXPECT_PIXEL(list, 14, 128, Palette.SurfaceAlt);
    EXPECT_PIXEL(list, 14, 90, Palette.Background);
    EXPECT_PIXEL(list, 5, 22, Palette.Background);  // left of the fill

    Move(list, QPoint(195, 120));
    EXPECT_PIXEL(list, 193, 128, MixColor(Palette.SurfaceAlt, Palette.Text, 0.12f));
}

// WCAG contrast ratio of two colours.
double Contrast(TColor a, TColor b)
{
    const auto luminance = [](TColor colour) {
        const auto channel = [](int value) {
            const double c = value / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(RedOf(colour)) + 0.7152 * channel(GreenOf(colour)) + 0.0722 * channel(BlueOf(colour));
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// On the sidebar a hovered row stands out in both themes.
TEST_F(NavList, HoveredRowIsVisibleOnTheSidebarInBothThemes)
{
    auto* sidebar = new TSurface(&Form());
    sidebar->setGeometry(0, 0, 240, 300);
    sidebar->FillRole = prSidebar;
    NavProbe probe;
    MakeNav(*sidebar, probe);
    TNavList& list = *probe.List;
    for (const bool dark : {true, false}) {
        LoadPalette(dark);
        Move(list, QPoint(100, 120));
        const TColor hover = PixelOf(list, 14, 128);
        EXPECT_GE(Contrast(hover, Palette.Sidebar), 1.1) << (dark ? "dark" : "light") << ": " << Rgb(hover);
        EXPECT_PIXEL(list, 14, 90, Palette.Sidebar);
    }
}

TEST_F(NavList, HeadersAreDrawnWithUpperCaseAsciiLetters)
{
    TNavList lower(&Form());
    TNavList upper(&Form());
    for (TNavList* list : {&lower, &upper}) {
        list->setGeometry(0, 0, 240, 80);
    }
    lower.AddHeader(QStringLiteral("Categories"));
    upper.AddHeader(QStringLiteral("CATEGORIES"));
    const QImage lowerImage = lower.grab().toImage();
    EXPECT_EQ(lowerImage, upper.grab().toImage());
    // Something was drawn at all.
    EXPECT_TRUE(InkIn(lowerImage, 22, 120, 10, 40, Palette.Background));
}

}  // namespace
