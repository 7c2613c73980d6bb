// Scaling, text measurement and layers on screens described to the offscreen platform. CTest
// runs each suite with its own screen (see CMakeLists.txt).
#include "TestSupport.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

namespace {

// A widget that paints one layer: the left half filled, the right half the backdrop.
class HalfFilled : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        TLayer layer = NewLayer(*this, RgbColor(0, 0, 0));
        FillRoundRect(layer, 0, 0, width() / 2.0f, float(height()), 0, RgbColor(255, 255, 255));
        QPainter painter(this);
        BlitLayer(layer, painter);
    }
};

// 144 dots per inch without Qt's own scaling: Scale must read them from the screen.
TEST(Screen144Dpi, ScaleReadsTheScreen)
{
    ASSERT_EQ(ScreenDpi(), 144);
    EXPECT_EQ(Scale(110), 165);
    EXPECT_EQ(Scale(10), 15);
    EXPECT_EQ(Scale(1), 2);  // 1.5 rounds away from zero
}

TEST(Screen144Dpi, TextIsMeasuredAsWidgetsPaintIt)
{
    QWidget widget;
    const QString caption = QStringLiteral("Open another");
    for (bool bold : {false, true}) {
        const QFontMetrics onWidget(ThemeFont(10, bold, false), &widget);
        EXPECT_EQ(TextWidthOf(caption, 10, bold, false), onWidget.horizontalAdvance(caption));
    }
}

// A pixel ratio of 2 under Qt's scaling: coordinates stay the same, layers get twice the pixels.
TEST(ScreenDpr2, LayersFollowTheWidgetsPixelRatio)
{
    EXPECT_EQ(ScreenDpi(), 96);
    EXPECT_EQ(Scale(38), 38);

    HalfFilled widget;
    widget.resize(40, 20);
    widget.show();
    ASSERT_EQ(widget.devicePixelRatioF(), 2.0);
    const TLayer layer = NewLayer(widget, RgbColor(0, 0, 0));
    EXPECT_EQ(layer.Width(), 40);
    EXPECT_EQ(layer.Image().size(), QSize(80, 40));

    // The edge at x = 20 falls between image columns 39 and 40: sharp, no blended column.
    const QImage shot = widget.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(80, 40));
    EXPECT_EQ(ImagePixelText(shot, 39, 20), "255,255,255");
    EXPECT_EQ(ImagePixelText(shot, 40, 20), "0,0,0");
}

}  // namespace
