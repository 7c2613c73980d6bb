// Fonts, text drawing and text measurement.
#include "theme/Theme.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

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
    int flags = QtAlignment(alignH, alignV);
    if (wordWrap) {
        canvas.drawText(rect, flags | Qt::TextWordWrap, text);
    } else {
        QString line = text;
        line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString shown = canvas.fontMetrics().elidedText(line, Qt::ElideRight, rect.width());
        canvas.drawText(rect, flags | Qt::TextSingleLine, shown);
    }
    canvas.restore();
}

namespace {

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
    const QFontMetrics metrics(ThemeFont(size, bold, mono), &MeasuringImage());
    return metrics.horizontalAdvance(text);
}

QString CountText(int count, const QString& one, const QString& many)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}
