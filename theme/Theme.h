// Theme: the single source of every colour, size, font and picture of the user interface.
//
// The active palette (dark or light) and its colour arithmetic, the conversion from design pixels
// to device pixels, the antialiased drawing layer every custom control paints its shapes on, the
// text operations, the title-bar colour, and the vector art: glyphs, entry icons, letter avatars,
// automatic entry colours and the logo.
//
// "Device pixels" here are Qt's device-independent pixels. A layer allocates its image at
// size × device pixel ratio, so shapes stay sharp on high-DPI screens while every coordinate
// below stays in device-independent pixels. Coordinates name pixel edges (Qt's convention):
// a shape drawn from 0, 0 to width, height covers the layer exactly to its edges.
//
// Everything here runs on the user-interface thread only; the palette is a plain global.
#pragma once

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

class QColor;
class QPainter;
class QWidget;

// Colours
// -------

// A colour as the window toolkit stores it: red in bits 0-7, green in 8-15, blue in 16-23.
using TColor = std::uint32_t;

// A pixel of the drawing layer: blue in bits 0-7, green 8-15, red 16-23, alpha 24-31 (0 is
// transparent, 255 opaque). The layout is Qt's QRgb, not premultiplied.
using TPixel = std::uint32_t;

// Marks that no colour was chosen. Resolves to white (its low 24 bits) where a plain colour is
// needed.
inline constexpr TColor NoColor = 0x1FFFFFFF;

constexpr TColor RgbColor(int red, int green, int blue)
{
    return TColor(red & 0xFF) | (TColor(green & 0xFF) << 8) | (TColor(blue & 0xFF) << 16);
}
constexpr int RedOf(TColor colour)
{
    return int(colour & 0xFF);
}
constexpr int GreenOf(TColor colour)
{
    return int((colour >> 8) & 0xFF);
}
constexpr int BlueOf(TColor colour)
{
    return int((colour >> 16) & 0xFF);
}

inline constexpr TColor White = RgbColor(255, 255, 255);
inline constexpr TColor Black = RgbColor(0, 0, 0);

// The plain RGB value of a colour (NoColor becomes white).
constexpr TColor ResolveColor(TColor colour)
{
    return colour & 0xFFFFFF;
}

// Conversions to and from Qt's colour type; ToQColor resolves the colour first and is opaque.
QColor ToQColor(TColor colour);
TColor FromQColor(const QColor& colour);

// Per channel a + (b - a) × t in single precision, rounded to nearest with ties to even;
// t = 0 gives a, t = 1 gives b.
TColor MixColor(TColor a, TColor b, float t);

// The resolved colour packed with the alpha (0-255) as a layer pixel.
TPixel ToPixel(TColor colour, int alpha = 255);

// "#RRGGBB" with upper-case hexadecimal digits.
QString ColorToHex(TColor colour);

// Accepts exactly "#" followed by six hexadecimal digits (either letter case). On failure returns
// false and sets colour to NoColor.
bool HexToColor(const QString& text, TColor& colour);

// Palette and theme
// -----------------

// Role indexes of the palette, 0-16, in the order controls store them.
enum TPaletteRole : int {
    prBackground = 0,
    prSidebar = 1,
    prSurface = 2,
    prSurfaceAlt = 3,
    prBorder = 4,
    prInputFill = 5,
    prText = 6,
    prTextMuted = 7,
    prTextFaint = 8,
    prAccent = 9,
    prAccentHover = 10,
    prAccentSoft = 11,
    prOnAccent = 12,
    prDanger = 13,
    prDangerSoft = 14,
    prSuccess = 15,
    prWarning = 16,
};

inline constexpr int PaletteRoleCount = 17;

// The 17 colour roles, readable by name (Palette.Accent) or by role index (Palette[prAccent]).
struct TPalette {
    TColor Background = 0;
    TColor Sidebar = 0;
    TColor Surface = 0;
    TColor SurfaceAlt = 0;
    TColor Border = 0;
    TColor InputFill = 0;
    TColor Text = 0;
    TColor TextMuted = 0;
    TColor TextFaint = 0;
    TColor Accent = 0;
    TColor AccentHover = 0;
    TColor AccentSoft = 0;
    TColor OnAccent = 0;
    TColor Danger = 0;
    TColor DangerSoft = 0;
    TColor Success = 0;
    TColor Warning = 0;

    // Role index 0-16; any other index is a programming error (checked by assert) and yields
    // Background.
    TColor& operator[](int role);
    const TColor& operator[](int role) const;
};

// The role's name as the code spells it ("Background" ... "Warning"), empty for a bad index.
const char* PaletteRoleName(int role);

// The active palette, filled with the dark theme when the program loads.
extern TPalette Palette;
// True while the dark palette is active.
extern bool DarkTheme;

// Sets DarkTheme, writes the 15 base roles of that theme, then computes the two derived roles;
// then, when the application object exists, ApplyApplicationPalette.
void LoadPalette(bool dark);

// Gives Qt's own widgets the active palette: the application palette (scroll bars, edit boxes'
// context menus, the file dialog), pop-up menus and tooltips. Every widget without colours of its
// own follows at once. Does nothing before the application object exists.
void ApplyApplicationPalette();

// Asks the window manager for a dark title bar while DarkTheme, else a light one. Windows only
// (through "dwmapi.dll", loaded at run time); elsewhere, and for a window without a native
// handle yet, it does nothing.
void ApplyTitleBar(QWidget* window);

// Schedules a repaint of the widget and all its descendant widgets.
void InvalidateTree(QWidget* widget);

// Scaling
// -------

// Design pixels (96 per inch) to device pixels: value × dpi / 96, halves rounded away from zero.
int Scale(int design);

// The dots per inch Scale uses: the test override when set, else the primary screen's logical
// dots per inch (96 under Qt's default), else 96 when there is no screen.
int ScreenDpi();

// Makes Scale use this many dots per inch; 0 returns to the screen's value.
void SetScaleDpiForTesting(int dpi);

// A design rectangle in device pixels with each edge scaled once: left Scale(x), right
// Scale(x + width), and so on. Rectangles that share a design edge share the device edge, which
// scaling the width on its own does not promise (at 120 dpi Scale(266) + Scale(222) is one more
// than Scale(488)).
QRect ScaleRect(int x, int y, int width, int height);

// Drawing layer
// -------------

// An off-screen opaque bitmap owned by the paint routine that creates it. Its image is
// Format_ARGB32_Premultiplied at width × height × device pixel ratio, with that ratio set, so
// painting on it uses device-independent coordinates.
class TLayer {
public:
    TLayer(int width, int height, TColor backdrop, qreal devicePixelRatio = 1.0);

    int Width() const { return width_; }
    int Height() const { return height_; }
    qreal DevicePixelRatio() const { return image_.devicePixelRatio(); }

    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }

    // The pixel at image coordinates (device pixels times the ratio), unpremultiplied.
    TPixel PixelAt(int imageX, int imageY) const;

private:
    int width_;
    int height_;
    QImage image_;
};

// A layer of max(width, 1) × max(height, 1) filled with ToPixel(backdrop, 255).
TLayer NewLayer(int width, int height, TColor backdrop, qreal devicePixelRatio = 1.0);
// A layer the size of the widget at the widget's device pixel ratio.
TLayer NewLayer(const QWidget& widget, TColor backdrop);

// Fills the rounded rectangle with outer edges x1, y1, x2, y2 (radius on both axes), opaque.
void FillRoundRect(TLayer& layer, float x1, float y1, float x2, float y2, float radius, TColor colour);

// Outlines the rounded rectangle inset by penWidth / 2 on every side, so the stroke lies wholly
// inside x1...x2, y1...y2; corner radius max(radius - penWidth / 2, 0); opaque.
void StrokeRoundRect(TLayer& layer, float x1, float y1, float x2, float y2, float radius, TColor colour,
                     float penWidth);

// Fills the circle of radius r centred on cx, cy, opaque.
void FillCircle(TLayer& layer, float cx, float cy, float r, TColor colour);

// Copies the layer opaquely onto the canvas at 0, 0.
void BlitLayer(const TLayer& layer, QPainter& canvas);

// The primitives of the glyphs and the slider. Strokes have round caps and joins; the pixel may
// carry alpha (ToPixel(Accent, 90)); coordinates, radii and widths are passed unchanged.
void StrokeEllipse(TLayer& layer, float cx, float cy, float rx, float ry, TPixel pixel, float penWidth);
void StrokeLine(TLayer& layer, float x1, float y1, float x2, float y2, TPixel pixel, float penWidth);
void StrokePolyline(TLayer& layer, std::span<const QPointF> points, TPixel pixel, float penWidth);
void StrokePolygon(TLayer& layer, std::span<const QPointF> points, TPixel pixel, float penWidth);
void FillPolygon(TLayer& layer, std::span<const QPointF> points, TPixel pixel);

// Text
// ----

// Horizontal (AlignH) and vertical (AlignV) placement of DrawTextIn.
enum TAlignH : int { ahLeft = 0, ahRight = 1, ahCenter = 2 };
enum TAlignV : int { avTop = 0, avCenter = 1, avBottom = 2 };

// "Consolas" when installed, else the system's fixed-width font family.
QString MonoFontName();

// The face MonoFontName when mono, else the application's font; size in points; bold or regular.
QFont ThemeFont(int size, bool bold, bool mono);

// Sets the canvas font as ThemeFont and the pen to the colour.
void SetCanvasFont(QPainter& canvas, int size, bool bold, TColor colour, bool mono);

// The rectangle with edges left, top, right, bottom (right and bottom exclusive).
inline QRect RectLTRB(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

// Draws text inside the rectangle: wrapped at words when wordWrap, else one line cut with a
// trailing ellipsis; clipped to the rectangle; "&" drawn literally; transparent background.
// Empty text draws nothing and leaves the canvas font alone.
void DrawTextIn(QPainter& canvas, const QRect& rect, const QString& text, int size, bool bold, TColor colour,
                int alignH, int alignV, bool wordWrap, bool mono);

// Width in device pixels of the text in that font, measured on one shared measuring device.
int TextWidthOf(const QString& text, int size, bool bold, bool mono);

// A count with its noun in the right number: CountText(1, "entry", "entries") is "1 entry",
// CountText(0, ...) "0 entries", CountText(2, ...) "2 entries".
QString CountText(int count, const QString& one, const QString& many);

// Glyphs
// ------

// Glyph numbers; 0 is no glyph. Controls store them as plain integers.
enum TGlyph : int {
    glNone = 0,
    glPlus = 1,
    glSearch = 2,
    glCopy = 3,
    glEye = 4,
    glEyeOff = 5,
    glLock = 6,
    glUnlock = 7,
    glTrash = 8,
    glEdit = 9,
    glExternal = 10,
    glKey = 11,
    glTag = 12,
    glGrid = 13,
    glTheme = 14,
    glRefresh = 15,
    glCheck = 16,
    glClose = 17,
    glUser = 18,
    glShield = 19,
    glFolder = 20,
    glMore = 21,
    glGlobe = 22,
    glNote = 23,
    glInbox = 24,
    glMail = 25,
    glCard = 26,
    glBank = 27,
    glCart = 28,
    glServer = 29,
    glCode = 30,
    glTerminal = 31,
    glWifi = 32,
    glPhone = 33,
    glHome = 34,
    glBriefcase = 35,
    glStar = 36,
    glSettings = 37,
};

inline constexpr int GlyphCount = 37;

// The glyph's name as the code spells it ("glPlus"), empty outside 1-37.
const char* GlyphName(int glyph);

// Pen width of a glyph drawn in a box of this size: max(1.9 × size / 24, 1.3).
float GlyphPenWidth(float size);

// Draws the glyph in the square box of edge size with top-left x, y. Glyph numbers outside
// 1-37 draw nothing.
void DrawIcon(TLayer& layer, int glyph, float x, float y, float size, TColor colour);

// Entry icons, avatars and the logo
// ---------------------------------

struct TIconChoice {
    int Glyph;
    std::string_view Id;
};

// The icons an entry can carry, in the order the icon picker shows them.
inline constexpr std::array<TIconChoice, 17> IconChoices{{
    {glKey, "key"},
    {glLock, "lock"},
    {glShield, "shield"},
    {glUser, "user"},
    {glMail, "mail"},
    {glGlobe, "globe"},
    {glCard, "card"},
    {glBank, "bank"},
    {glCart, "cart"},
    {glServer, "server"},
    {glCode, "code"},
    {glTerminal, "terminal"},
    {glWifi, "wifi"},
    {glPhone, "phone"},
    {glHome, "home"},
    {glBriefcase, "briefcase"},
    {glStar, "star"},
}};

// The eight automatic avatar colours.
inline constexpr std::array<TColor, 8> AutoColorSwatches{
    RgbColor(99, 102, 241), RgbColor(236, 72, 153), RgbColor(14, 165, 233), RgbColor(16, 185, 129),
    RgbColor(245, 158, 11), RgbColor(139, 92, 246), RgbColor(239, 68, 68),  RgbColor(20, 184, 166),
};

// The glyph of the icon identifier (A-Z letter case ignored); 0 when empty or unknown.
int IconFromId(const QString& id);

// The first character of the trimmed title in upper case (full Unicode case mapping), "?" when
// nothing is left.
QString AvatarLetter(const QString& title);

// One of AutoColorSwatches chosen by the FNV-1a hash of the title's ASCII-upper-cased UTF-8 bytes.
TColor AutoColor(const QString& title);
// The same for a title given as UTF-8 (an entry's as stored), without converting it.
TColor AutoColor(std::string_view utf8);

// The colour text when HexToColor accepts it, else the AutoColor of the title.
TColor EntryColor(const QString& title, const QString& colourText);

// Draws the logo mark in the square of edge size with top-left x, y (same colours in both themes).
void DrawLogo(TLayer& layer, float x, float y, float size);
