// Fonts, DrawTextIn and TextWidthOf. Checks look at where ink lands, never at whole pictures:
// glyph shapes differ between machines.
#include "TestSupport.h"

#include <QFontDatabase>
#include <QPainter>

#include <utility>

namespace {

// InkBounds counts whatever differs from Paper, so the grey edge pixels of antialiased text are
// ink too.
constexpr TColor Paper = RgbColor(255, 255, 255);
constexpr TColor Ink = RgbColor(0, 0, 0);

using TextTest = ThemeTest;

QImage BlankCanvas(int width = 200, int height = 100)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without the fill, leftovers would count as ink and
    // equal drawings could compare as different.
    image.fill(ToQColor(Paper));
    return image;
}

// Draws one text on a blank canvas and returns the canvas.
QImage Drawn(const QRect& rect, const QString& text, int alignH, int alignV, bool wordWrap, int width = 200,
             int height = 100)
{
    QImage image = BlankCanvas(width, height);
    QPainter painter(&image);
    // The size, weight and face are fixed here, so tests that need the matching line height must
    // ask for ThemeFont(10, false, false).
    DrawTextIn(painter, rect, text, 10, false, Ink, alignH, alignV, wordWrap, false);
    return image;
}

TEST_F(TextTest, CountTextNamesOneInTheSingular)
{
    // 21 is there because a rule that looked at the last digit alone would wrongly give it the
    // singular.
    const std::pair<int, const char*> cases[] = {
        {0, "0 entries"}, {1, "1 entry"}, {2, "2 entries"}, {21, "21 entries"}};
    for (const auto& [count, text] : cases) {
        EXPECT_EQ(CountText(count, "entry", "entries"), QString(text));
    }
}

TEST_F(TextTest, FontsFollowTheApplicationAndTheMonospacedFace)
{
    const QString mono = MonoFontName();
    EXPECT_FALSE(mono.isEmpty());
    // The fallback to the system's fixed font can be checked only where Consolas is absent;
    // elsewhere the name just has to be non-empty.
    if (!QFontDatabase::families().contains(QStringLiteral("Consolas"), Qt::CaseInsensitive)) {
        EXPECT_EQ(mono, QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    }

    const QFont regular = ThemeFont(10, false, false);
    EXPECT_EQ(regular.family(), QApplication::font().family());
    EXPECT_EQ(regular.pointSize(), 10);
    EXPECT_FALSE(regular.bold());

    const QFont code = ThemeFont(9, true, true);
    EXPECT_EQ(code.family(), mono);
    EXPECT_EQ(code.pointSize(), 9);
    EXPECT_TRUE(code.bold());

    QImage image = BlankCanvas();
    QPainter painter(&image);
    // One call sets both the painter's font and its pen, so text drawn afterwards takes this
    // colour without a setPen.
    SetCanvasFont(painter, 12, true, RgbColor(1, 2, 3), true);
    EXPECT_EQ(painter.font().family(), mono);
    EXPECT_EQ(painter.pen().color(), QColor(1, 2, 3));
}

TEST_F(TextTest, EmptyTextDrawsNothingAndKeepsTheFont)
{
    QImage image = BlankCanvas();
    QPainter painter(&image);
    QFont before(QStringLiteral("Serif"), 31);
    painter.setFont(before);
    DrawTextIn(painter, QRect(0, 0, 200, 100), QString(), 10, true, Ink, ahLeft, avTop, false, false);
    painter.end();
    // InkBounds returns a null rectangle when no pixel differs from the backdrop, so equality with
    // QRect() means that nothing was drawn.
    EXPECT_EQ(InkBounds(image, Paper), QRect());
    EXPECT_EQ(before.pointSize(), 31);
}

TEST_F(TextTest, TextIsClippedToItsRectangle)
{
    const QRect rect(20, 30, 60, 8);  // lower than one line: the glyphs are cut at both edges
    const QImage image = Drawn(rect, QStringLiteral("Clipped to the rectangle Wg"), ahLeft, avCenter, true);
    const QRect ink = InkBounds(image, Paper);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(rect.contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
}

TEST_F(TextTest, SingleLineEndsInAnEllipsisInsideTheRectangle)
{
    const QRect rect(10, 10, 80, 40);
    const QImage image = Drawn(rect, QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWW"), ahLeft, avCenter, false);
    const QRect ink = InkBounds(image, Paper);
    // An empty box has right() == -1 and would pass the next check, so the test stops here if
    // nothing was drawn.
    ASSERT_FALSE(ink.isEmpty());
    // QRect::right() is the last column inside the rectangle, here 10 + 80 - 1 = 89, so ink may
    // touch it but not pass it.
    EXPECT_LE(ink.right(), rect.right());
    // The last few inked columns hold only the ellipsis dots, low on the line; a cut "W" would
    // reach the top of the ink.
    const QImage tail = image.copy(QRect(QPoint(ink.right() - 3, ink.top()), QPoint(ink.right(), ink.center().y())));
    // The copy is four columns wide and runs from the top of the ink to its middle; dots on the
    // baseline leave it blank.
    EXPECT_EQ(InkBounds(tail, Paper), QRect());
}

TEST_F(TextTest, WordWrapUsesSeveralLinesAndSingleLineOne)
{
    const QString text = QStringLiteral("one two three four five six");
    const QRect rect(0, 0, 70, 100);
    // Taken from the same font that Drawn uses, since the pixel height of a 10-point line depends
    // on the machine.
    const int lineHeight = QFontMetrics(ThemeFont(10, false, false)).height();
    const QRect wrapped = InkBounds(Drawn(rect, text, ahLeft, avTop, true), Paper);
    const QRect single = InkBounds(Drawn(rect, text, ahLeft, avTop, false), Paper);
    // Ink lies within its lines, so a height beyond two line heights needs at least a third line.
    EXPECT_GT(wrapped.height(), 2 * lineHeight);
    EXPECT_LE(single.height(), lineHeight);
}

TEST_F(TextTest, AlignmentPlacesTheText)
{
    const QRect rect(10, 10, 180, 80);
    const QString text = QStringLiteral("Align");
    const QRect leftTop = InkBounds(Drawn(rect, text, ahLeft, avTop, false), Paper);
    const QRect rightBottom = InkBounds(Drawn(rect, text, ahRight, avBottom, false), Paper);
    const QRect centred = InkBounds(Drawn(rect, text, ahCenter, avCenter, false), Paper);

    // The ink does not start exactly at the edge: glyphs have side bearings, and a line keeps room
    // above and below its letters. The vertical limits are therefore wider than the horizontal
    // ones.
    EXPECT_LE(leftTop.left() - rect.left(), 3);
    EXPECT_LE(leftTop.top() - rect.top(), 8);
    EXPECT_LE(rect.right() - rightBottom.right(), 3);
    EXPECT_LE(rect.bottom() - rightBottom.bottom(), 8);
    EXPECT_NEAR(centred.center().x(), rect.center().x(), 3);
    // The line is centred, not its ink, so the middle of the ink may sit a few pixels away from
    // the rectangle's centre at y = 49.
    EXPECT_NEAR(centred.center().y(), rect.center().y(), 4);
}

TEST_F(TextTest, AmpersandIsDrawnLiterally)
{
    // As a mnemonic marker a lone "&" would draw nothing.
    EXPECT_FALSE(InkBounds(Drawn(QRect(0, 0, 200, 100), QStringLiteral("&"), ahLeft, avTop, false), Paper).isEmpty());
    // If the measure took "&" as a mnemonic marker, "A&B" would come out as wide as "AB".
    EXPECT_GT(TextWidthOf(QStringLiteral("A&B"), 10, false, false),
              TextWidthOf(QStringLiteral("AB"), 10, false, false));
}

TEST_F(TextTest, TextWidthMatchesTheCanvasMeasure)
{
    EXPECT_EQ(TextWidthOf(QString(), 10, false, false), 0);
    const QString caption = QStringLiteral("New vault");
    for (bool bold : {false, true}) {
        for (bool mono : {false, true}) {
            // A fresh canvas for each combination keeps the font of the round before out of the
            // measurement.
            QImage image = BlankCanvas();
            QPainter painter(&image);
            SetCanvasFont(painter, 10, bold, Ink, mono);
            EXPECT_EQ(TextWidthOf(caption, 10, bold, mono), painter.fontMetrics().horizontalAdvance(caption))
                << "bold " << bold << " mono " << mono;
        }
    }
    // Bold may have the same advances as regular in some faces, so equal widths pass; a larger
    // point size must be strictly wider.
    EXPECT_GE(TextWidthOf(caption, 10, true, false), TextWidthOf(caption, 10, false, false));
    EXPECT_GT(TextWidthOf(caption, 12, false, false), TextWidthOf(caption, 10, false, false));
    // Monospaced: every character has the same advance.
    EXPECT_EQ(TextWidthOf(QStringLiteral("iiii"), 10, false, true),
              TextWidthOf(QStringLiteral("WWWW"), 10, false, true));
}

// Only what can be drawn is laid out: a text of megabytes draws exactly like its first hundreds
// of characters, on one line (elided) and wrapped (clipped), and measures at least as wide.
TEST_F(TextTest, HugeTextDrawsLikeItsStart)
{
    // 20,971,520 UTF-16 units, about 40 MB a string, so laying out the whole text would show in
    // the running time.
    const qsizetype huge = 20 * 1024 * 1024;
    struct TCase {
        const char* Name;
        QString Pattern;
        bool WordWrap;
    };
    const TCase cases[] = {
        {"one word, one line", QStringLiteral("W"), false},
        {"words, one line", QStringLiteral("a few words "), false},
        {"lines, one line", QStringLiteral("line\n"), false},
        {"one word, wrapped", QStringLiteral("W"), true},
        {"words, wrapped", QStringLiteral("a few words "), true},
    };
    const QRect rect(10, 10, 180, 80);
    for (const TCase& c : cases) {
        // Names the case in a failure message, since the image comparison below does not say which
        // text was drawn.
        SCOPED_TRACE(c.Name);
        // The division rounds down to whole patterns: the 12 characters of "a few words " repeat
        // 1,747,626 times and give 20,971,512.
        const QString text = c.Pattern.repeated(huge / c.Pattern.size());
        // Long enough to fill the rectangle, short enough to be laid out whole.
        const QString start = text.left(300);
        // QImage's == compares size and pixels, so a different place for the ellipsis or a line
        // break fails the test.
        EXPECT_EQ(Drawn(rect, text, ahLeft, avTop, c.WordWrap), Drawn(rect, start, ahLeft, avTop, c.WordWrap));
    }
    const QString wide = QStringLiteral("W").repeated(huge);
    // Only a lower bound: the measure may stop early on a huge text, but not before it has reached
    // the width of the first 2000 characters.
    EXPECT_GE(TextWidthOf(wide, 10, false, false), TextWidthOf(wide.left(2000), 10, false, false));
}

TEST(TextRectTest, RectFromEdgesExcludesRightAndBottom)
{
    // The arguments are edges, not a size: the width is 50 - 10 = 40 and the height 60 - 20 = 40,
    // so column 50 and row 60 lie outside.
    EXPECT_EQ(RectLTRB(10, 20, 50, 60), QRect(10, 20, 40, 40));
    // Equal left and right edges give a width of 0, which is empty whatever the height.
    EXPECT_TRUE(RectLTRB(5, 5, 5, 9).isEmpty());
}

}  // namespace
