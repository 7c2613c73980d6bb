// Fonts, text drawing and text measurement.
#include "theme/Theme.h"

#include "theme/SecretText.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

QString MonoFontName()
{
    // Looked up once: the font list does not change while the program runs.
    static const QString name = [] {
        const QString preferred = QStringLiteral("Consolas");
        if (QFontDatabase::families().contains(preferred, Qt::CaseInsensitive)) {
            return preferred;
        }
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    return name;
}

QFont ThemeFont(int size, bool bold, bool mono)
{
    QFont font = QGuiApplication::font();
    if (mono) {
        font.setFamily(MonoFontName());
        font.setStyleHint(QFont::Monospace);
    }
    if (size > 0) {
        font.setPointSize(size);
    }
    font.setBold(bold);
    return font;
}

void SetCanvasFont(QPainter& canvas, int size, bool bold, TColor colour, bool mono)
{
    canvas.setFont(ThemeFont(size, bold, mono));
    canvas.setPen(ToQColor(colour));
}

namespace {

int QtAlignment(int alignH, int alignV)
{
    int flags = Qt::AlignAbsolute;
    switch (alignH) {
    case ahRight:
        flags |= Qt::AlignRight;
        break;
    case ahCenter:
        flags |= Qt::AlignHCenter;
        break;
    default:
        flags |= Qt::AlignLeft;
        break;
    }
    switch (alignV) {
    case avCenter:
        flags |= Qt::AlignVCenter;
        break;
    case avBottom:
        flags |= Qt::AlignBottom;
        break;
    default:
        flags |= Qt::AlignTop;
        break;
    }
    return flags;
}

// No line of text on a screen shows more than a few characters for each pixel of its width, so a
// text is cut to that many before it is laid out: a title of twenty megabytes is measured in the
// time of a line. Zero-width characters (combining marks) are the one way to need more; a line
// of them is cut short, which is no loss.
constexpr int DrawnCharsPerPixel = 2;
constexpr int DrawnCharsSlack = 64;

qsizetype DrawnLength(const QRect& rect, int lines)
{
    return qsizetype(std::max(lines, 1)) *
           (qsizetype(std::max(rect.width(), 0)) * DrawnCharsPerPixel + DrawnCharsSlack);
}

// The first `length` characters of the text, not ending in half a surrogate pair, as a view of
// the text's own storage (valid while the text is), or the text itself when it is no longer.
QString Prefix(const QString& text, qsizetype length)
{
    if (text.size() <= length) {
        return text;
    }
    if (length > 0 && text.at(length - 1).isHighSurrogate()) {
        --length;
    }
    return QString::fromRawData(text.constData(), length);
}

}  // namespace

void DrawTextIn(QPainter& canvas, const QRect& rect, const QString& text, int size, bool bold, TColor colour,
                int alignH, int alignV, bool wordWrap, bool mono)
{
    if (text.isEmpty()) {
        return;
    }
    SetCanvasFont(canvas, size, bold, colour, mono);

    canvas.save();
    canvas.setClipRect(rect, Qt::IntersectClip);
    canvas.setBackgroundMode(Qt::TransparentMode);
    canvas.setBrush(Qt::NoBrush);
    canvas.setLayoutDirection(Qt::LeftToRight);

    // No Qt::TextShowMnemonic and no Qt::TextExpandTabs: "&" and tabs are drawn as they are.
    // The text may be a password shown in clear: the copies made here are wiped once drawn, while
    // texts shared with the caller's (or views of it) are only let go of.
    int flags = QtAlignment(alignH, alignV);
    if (wordWrap) {
        const int lines = rect.height() / std::max(canvas.fontMetrics().lineSpacing(), 1) + 1;
        canvas.drawText(rect, flags | Qt::TextWordWrap, Prefix(text, DrawnLength(rect, lines)));
    } else {
        const bool cut = text.size() > DrawnLength(rect, 1);
        QString line = Prefix(text, DrawnLength(rect, 1));
        line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (cut) {
            // Elision marks what does not fit; here the rest was not even looked at.
            line += QChar(0x2026);
        }
        QString shown = canvas.fontMetrics().elidedText(line, Qt::ElideRight, rect.width());
        canvas.drawText(rect, flags | Qt::TextSingleLine, shown);
        WipeQString(shown);
        WipeQString(line);
    }
    canvas.restore();
}

namespace {

constexpr qsizetype MeasuredLength = 4096;

// The one measuring device: a 4 × 4 image whose resolution follows the primary screen, so that
// widths match text painted on widgets there.
const QImage& MeasuringImage()
{
    static QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    qreal dpi = 96;
    if (qGuiApp != nullptr) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            dpi = screen->logicalDotsPerInchY();
        }
    }
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    if (image.dotsPerMeterY() != dotsPerMeter) {
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
    }
    return image;
}

}  // namespace

int TextWidthOf(const QString& text, int size, bool bold, bool mono)
{
    if (text.isEmpty()) {
        return 0;
    }
    // A text longer than any screen is wide is measured by its first characters: still wider
    // than any place it is compared with.
    const QFontMetrics metrics(ThemeFont(size, bold, mono), &MeasuringImage());
    if (text.size() <= MeasuredLength) {
        return metrics.horizontalAdvance(text);
    }
    // A view of the first characters, not a copy: the whole text would be itemized otherwise.
    return metrics.horizontalAdvance(QString::fromRawData(text.constData(), MeasuredLength));
}

QString CountText(int count, const QString& one, const QString& many)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}
