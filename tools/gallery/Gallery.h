// The gallery's page registry and the small drawing helpers the sheets share.
//
// To add a sheet: write one source file that defines a render function and registers it,
//
//     static QImage RenderButtons(const TGalleryContext& context) { ... }
//     KEYHOLLOW_GALLERY_PAGE("buttons", RenderButtons);
//
// and list the file in tools/gallery/CMakeLists.txt. The palette of the context's theme is
// already loaded when the function runs; the gallery writes "<name>-dark.png" and
// "<name>-light.png" (and "<name>-dark@2x.png" for pages registered as high-DPI).
#pragma once

#include "theme/Theme.h"

#include <QImage>
#include <QString>

#include <QWidget>

#include <functional>
#include <vector>

struct TGalleryContext {
    bool Dark = true;
    qreal DevicePixelRatio = 1.0;
};

using TGalleryRender = std::function<QImage(const TGalleryContext&)>;

struct TGalleryPage {
    QString Name;
    TGalleryRender Render;
    // Also rendered at a device pixel ratio of 2 in the dark theme, to check sharpness.
    bool HighDpi = false;
};

// Registers a page; called from static initialisers, so order between files is not fixed.
bool RegisterGalleryPage(TGalleryPage page);
// All pages, sorted by name.
std::vector<TGalleryPage> GalleryPages();

#define KEYHOLLOW_GALLERY_CONCAT_INNER(a, b) a##b
#define KEYHOLLOW_GALLERY_CONCAT(a, b) KEYHOLLOW_GALLERY_CONCAT_INNER(a, b)
#define KEYHOLLOW_GALLERY_PAGE(name, render)                                                                           \
    static const bool KEYHOLLOW_GALLERY_CONCAT(galleryPage, __LINE__) =                                                \
        RegisterGalleryPage(TGalleryPage{QStringLiteral(name), render, false})
#define KEYHOLLOW_GALLERY_PAGE_HIGH_DPI(name, render)                                                                  \
    static const bool KEYHOLLOW_GALLERY_CONCAT(galleryPage, __LINE__) =                                                \
        RegisterGalleryPage(TGalleryPage{QStringLiteral(name), render, true})

// A sheet image of width × height device-independent pixels at the context's pixel ratio,
// filled with the Background role.
QImage NewSheet(const TGalleryContext& context, int width, int height);

// Draws the sheet's title in the top-left corner (the page name and the theme).
void DrawSheetTitle(QImage& sheet, const QString& title, const TGalleryContext& context);

// Copies a layer onto the sheet with its top-left corner at x, y.
void PasteLayer(QImage& sheet, const TLayer& layer, int x, int y);

// Renders a widget (and its children) onto the sheet with its top-left corner at x, y. The widget
// needs no screen: give it a size first; it paints through its own paint events.
void PasteWidget(QImage& sheet, QWidget& widget, int x, int y);

// Text on the sheet through the theme's own DrawTextIn.
void SheetText(QImage& sheet, const QRect& rect, const QString& text, int size, bool bold, TColor colour,
               int alignH = ahLeft, int alignV = avCenter);
