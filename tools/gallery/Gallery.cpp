// The page registry and the drawing helpers of the gallery.
#include "Gallery.h"

#include <QPainter>

#include <algorithm>

namespace {

// Keeps the list of gallery pages and draws titles, layers, widgets and text onto a sheet image.
// Pages register themselves during static initialisation, in no fixed order between files, so the
// list is a function-local static that is constructed on first use. Each drawing helper opens its
// own painter on the sheet, so a caller must not hold one open on the same image.
std::vector<TGalleryPage>& Registry()
{
    static std::vector<TGalleryPage> pages;
    return pages;
}

}  // namespace

bool RegisterGalleryPage(TGalleryPage page)
{
    Registry().push_back(std::move(page));
    return true;
}

std::vector<TGalleryPage> GalleryPages()
{
    std::vector<TGalleryPage> pages = Registry();
    // Sorts a copy, so the registry keeps its order. Pages with equal names may come out in either
    // order, as std::sort is not stable.
    std::sort(pages.begin(), pages.end(), [](const TGalleryPage& a, const TGalleryPage& b) { return a.Name < b.Name; });
    return pages;
}

QImage NewSheet(const TGalleryContext& context, int width, int height)
{
    const TLayer layer = NewLayer(width, height, Palette.Background, context.DevicePixelRatio);
    return layer.Image();
}

void DrawSheetTitle(QImage& sheet, const QString& title, const TGalleryContext& context)
{
    const QString text = title + (context.Dark ? QStringLiteral(" (dark)") : QStringLiteral(" (light)"));
    SheetText(sheet, QRect(16, 8, 600, 28), text, 12, true, Palette.Text);
}

void PasteLayer(QImage& sheet, const TLayer& layer, int x, int y)
{
    QPainter painter(&sheet);
    painter.translate(x, y);
    BlitLayer(layer, painter);
}

void PasteWidget(QImage& sheet, QWidget& widget, int x, int y)
{
    QPainter painter(&sheet);
    widget.ensurePolished();
    widget.render(&painter, QPoint(x, y));
}

void SheetText(QImage& sheet, const QRect& rect, const QString& text, int size, bool bold, TColor colour, int alignH,
               int alignV)
{
    QPainter painter(&sheet);
    DrawTextIn(painter, rect, text, size, bold, colour, alignH, alignV, false, false);
}
