// The glyph set, drawn as vectors at any size and colour.
//
// Every glyph is designed in a 24 × 24 box (origin top-left, y downwards) and built from a few
// primitives: lines, circles, dots, ellipses, rounded-rectangle outlines, polylines, polygon
// outlines, 25-point arcs and a filled half-disc. Nothing is cached: each call draws directly on
// the caller's layer.
#include "theme/Theme.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace {

// Turns a glyph number into strokes and fills on a layer. DrawIcon rejects numbers out of range,
// sets up a TGlyphPainter with the icon's position, scale, pen and colour, and hands it to
// DrawGlyph, whose switch issues the primitives in design units. The painter maps those units to
// layer coordinates and passes them on to the layer's stroke and fill functions. GlyphNames and
// the switch share one numbering, so a new glyph needs an entry in both.
constexpr float DesignBox = 24.0f;
constexpr int ArcPoints = 25;

// The index is the glyph number, so the order must follow the gl constants; slot 0 only fills the
// place before glyph 1. Too many entries fail to compile, but too few leave null pointers at the
// end.
constexpr std::array<const char*, GlyphCount + 1> GlyphNames{
    "",        "glPlus",  "glSearch",   "glCopy",      "glEye",    "glEyeOff",   "glLock",  "glUnlock",
    "glTrash", "glEdit",  "glExternal", "glKey",       "glTag",    "glGrid",     "glTheme", "glRefresh",
    "glCheck", "glClose", "glUser",     "glShield",    "glFolder", "glMore",     "glGlobe", "glNote",
    "glInbox", "glMail",  "glCard",     "glBank",      "glCart",   "glServer",   "glCode",  "glTerminal",
    "glWifi",  "glPhone", "glHome",     "glBriefcase", "glStar",   "glSettings",
};

struct TDesignPoint {
    float u;
    float v;
};

double Radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// A point at an angle on a circle of the design box; angles run counter-clockwise on screen.
TDesignPoint OnCircle(float cu, float cv, float r, double degrees)
{
    // The sine is subtracted because v grows downwards: 90 degrees on a circle of radius 4 around
    // (12, 8) gives (12, 4), its top.
    return {float(cu + r * std::cos(Radians(degrees))), float(cv - r * std::sin(Radians(degrees)))};
}

// Draws the primitives of one glyph, mapping design units into the icon box.
class TGlyphPainter {
public:
    // Keeps a reference to the layer, so the painter must not outlive it. The colour is held in
    // both forms because dots and rounded rectangles take a TColor and the other primitives a
    // TPixel. Alpha 255 makes it opaque, so strokes that cross do not darken where they overlap.
    TGlyphPainter(TLayer& layer, float x, float y, float size, TColor colour)
        : layer_(layer), x_(x), y_(y), s_(size / DesignBox), pen_(GlyphPenWidth(size)), colour_(colour),
          pixel_(ToPixel(colour, 255))
    {
    }

    // L(a -> b)
    void Line(float u1, float v1, float u2, float v2)
    {
        const QPointF a = Map(u1, v1);
        const QPointF b = Map(u2, v2);
        StrokeLine(layer_, float(a.x()), float(a.y()), float(b.x()), float(b.y()), pixel_, pen_);
    }

    // C(c, r)
    void Circle(float cu, float cv, float r) { Ellipse(cu, cv, r, r); }

    // D(c, r)
    void Dot(float cu, float cv, float r)
    {
        const QPointF c = Map(cu, cv);
        FillCircle(layer_, float(c.x()), float(c.y()), r * s_, colour_);
    }

    // E(c, rx, ry)
    void Ellipse(float cu, float cv, float rx, float ry)
    {
        const QPointF c = Map(cu, cv);
        StrokeEllipse(layer_, float(c.x()), float(c.y()), rx * s_, ry * s_, pixel_, pen_);
    }

    // R(a -> b, r): an outline through the given corners, not inset. StrokeRoundRect insets by
    // half the pen, so it gets the rectangle grown by that half and the radius grown to match.
    void RoundRect(float u1, float v1, float u2, float v2, float r)
    {
        const QPointF a = Map(u1, v1);
        const QPointF b = Map(u2, v2);
        // At size 24 the scale is 1 and the pen 1.9, so corners 9 and 20 with radius 2.5 go out as
        // 8.05 and 20.95 with radius 3.45; the inset of 0.95 then brings the centre line back to
        // 9, 20 and 2.5.
        const float half = pen_ / 2;
        StrokeRoundRect(layer_, float(a.x()) - half, float(a.y()) - half, float(b.x()) + half, float(b.y()) + half,
                        r * s_ + half, colour_, pen_);
    }

    // P[...]
    void Polyline(std::initializer_list<TDesignPoint> points) { Polyline(std::vector<TDesignPoint>(points)); }
    void Polyline(const std::vector<TDesignPoint>& points)
    {
        const std::vector<QPointF> mapped = MapAll(points);
        StrokePolyline(layer_, mapped, pixel_, pen_);
    }

    // G[...]
    void Polygon(std::initializer_list<TDesignPoint> points) { Polygon(std::vector<TDesignPoint>(points)); }
    void Polygon(const std::vector<TDesignPoint>& points)
    {
        const std::vector<QPointF> mapped = MapAll(points);
        StrokePolygon(layer_, mapped, pixel_, pen_);
    }

    // A(c, r, from -> to): an open polyline of 25 points.
    void Arc(float cu, float cv, float r, double from, double to)
    {
        std::vector<TDesignPoint> points;
        points.reserve(ArcPoints);
        for (int i = 0; i < ArcPoints; ++i) {
            // Dividing by 24 rather than 25 puts the last point on the end angle, so that lines
            // can join there: 0 to 180 gives steps of 7.5 degrees. The angles are doubles, so no
            // fraction is lost to integer division.
            points.push_back(OnCircle(cu, cv, r, from + (to - from) * i / (ArcPoints - 1)));
        }
        Polyline(points);
    }

    // H(c, r): the left half-disc, filled, from the top through the left to the bottom.
    void HalfDisc(float cu, float cv, float r)
    {
        std::vector<TDesignPoint> points;
        points.reserve(ArcPoints);
        for (int i = 0; i < ArcPoints; ++i) {
            // Runs from 90 to 270 degrees and passes 180, the leftmost point, at i = 12. The
            // polygon fill closes the shape along the vertical diameter.
            points.push_back(OnCircle(cu, cv, r, 90.0 + 180.0 * i / (ArcPoints - 1)));
        }
        const std::vector<QPointF> mapped = MapAll(points);
        FillPolygon(layer_, mapped, pixel_);
    }

private:
    // The origin is not scaled, just the offset inside the box: with x_ = 100 and size 48 the
    // scale is 2, and u = 12 lands on 124.
    QPointF Map(float u, float v) const { return QPointF(x_ + u * s_, y_ + v * s_); }

    std::vector<QPointF> MapAll(const std::vector<TDesignPoint>& points) const
    {
        std::vector<QPointF> mapped;
        mapped.reserve(points.size());
        for (const TDesignPoint& p : points) {
            mapped.push_back(Map(p.u, p.v));
        }
        return mapped;
    }

    TLayer& layer_;
    float x_;
    float y_;
    float s_;
    float pen_;
    TColor colour_;
    TPixel pixel_;
};

void DrawEye(TGlyphPainter& g)
{
    g.Ellipse(12, 12, 10, 6.5f);
    g.Circle(12, 12, 2.8f);
}

void DrawRefresh(TGlyphPainter& g)
{
    // Runs counter-clockwise through 290 degrees and leaves a gap of 70 on the right.
    g.Arc(12, 12, 7.5f, 40, 330);
    // The arrow head sits on the arc's start.
    const TDesignPoint p = OnCircle(12, 12, 7.5f, 40);
    // The two strokes go up and left from the tip at about (17.7, 7.2), so the head points down
    // and right, clockwise into the gap.
    g.Line(p.u, p.v, p.u, p.v - 4.5f);
    g.Line(p.u, p.v, p.u - 4.5f, p.v);
}

void DrawStar(TGlyphPainter& g)
{
    std::vector<TDesignPoint> points;
    for (int k = 0; k < 10; ++k) {
        // Even k gives a tip and odd k a notch, 36 degrees apart, starting with a tip straight up
        // at (12, 3.3). The centre lies below 12 because the star reaches 9.5 up but about 7.7
        // down; 12.8 places it between 3.3 and 20.5.
        const float r = k % 2 == 0 ? 9.5f : 4.2f;
        points.push_back(OnCircle(12, 12.8f, r, 90.0 + 36.0 * k));
    }
    g.Polygon(points);
}

void DrawSettings(TGlyphPainter& g)
{
    std::vector<TDesignPoint> points;
    for (int tooth = 0; tooth < 8; ++tooth) {
        // A tooth leaves the root circle at base - 17, crosses its tip from -9 to +9 and returns
        // at base + 17. The next starts at 45 - 17 = 28 degrees, which leaves a valley of 11. The
        // angles grow from point to point, so the outline does not cross itself.
        const double base = 45.0 * tooth;
        points.push_back(OnCircle(12, 12, 7, base - 17));
        points.push_back(OnCircle(12, 12, 9.6f, base - 9));
        points.push_back(OnCircle(12, 12, 9.6f, base + 9));
        points.push_back(OnCircle(12, 12, 7, base + 17));
    }
    g.Polygon(points);
    g.Circle(12, 12, 3.2f);
}

void DrawGlyph(TGlyphPainter& g, int glyph)
{
    switch (glyph) {
    case glPlus:
        g.Line(12, 5, 12, 19);
        g.Line(5, 12, 19, 12);
        break;
    case glSearch:
        g.Circle(11, 11, 6.5f);
        g.Line(16, 16, 20, 20);
        break;
    case glCopy:
        g.RoundRect(9, 9, 20, 20, 2.5f);
        // The back sheet is left open and stops short of the front one at (15, 5.5) and (5.5, 15).
        // Outlines hide nothing, so a closed sheet would show through.
        g.Polyline({{15, 5.5f}, {15, 4}, {4, 4}, {4, 15}, {5.5f, 15}});
        break;
    case glEye:
        DrawEye(g);
        break;
    case glEyeOff:
        DrawEye(g);
        g.Line(4, 4, 20, 20);
        break;
    case glLock:
        g.RoundRect(5, 11, 19, 21, 2.5f);
        // The legs end at height 8, where the half circle of radius 4 around (12, 8) has its ends,
        // x = 8 and x = 16. Move them together.
        g.Line(8, 11, 8, 8);
        g.Line(16, 11, 16, 8);
        g.Arc(12, 8, 4, 0, 180);
        break;
    case glUnlock:
        g.RoundRect(5, 11, 19, 21, 2.5f);
        g.Line(8, 11, 8, 7.5f);
        // Starting at 25 degrees, with no right leg, the shackle hangs open at about (15.6, 5.8).
        g.Arc(12, 7.5f, 4, 25, 180);
        break;
    case glTrash:
        g.Line(4, 7, 20, 7);
        g.Polyline({{6, 7}, {7, 20}, {17, 20}, {18, 7}});
        g.Polyline({{9, 7}, {9, 4}, {15, 4}, {15, 7}});
        break;
    case glEdit:
        g.Polygon({{4, 20}, {4.5f, 16}, {15.5f, 5}, {19, 8.5f}, {8, 19.5f}, {4, 20}});
        g.Line(13.5f, 7, 17, 10.5f);
        break;
    case glExternal:
        g.Polyline({{14, 4}, {20, 4}, {20, 10}});
        g.Line(20, 4, 11, 13);
        g.Polyline({{18, 14}, {18, 20}, {4, 20}, {4, 6}, {10, 6}});
        break;
    case glKey:
        g.Circle(8, 16, 4.5f);
        // The shaft starts on the ring: at 45 degrees a radius of 4.5 around (8, 16) gives about
        // (11.2, 12.8).
        g.Line(11.2f, 12.8f, 20, 4);
        g.Line(16.5f, 7.5f, 19.5f, 10.5f);
        g.Line(14, 10, 16, 12);
        break;
    case glTag:
        g.Polygon({{3, 3}, {12, 3}, {21, 12}, {12, 21}, {3, 12}});
        g.Dot(7.5f, 7.5f, 1.5f);
        break;
    case glGrid:
        g.RoundRect(4, 4, 10.5f, 10.5f, 1.5f);
        g.RoundRect(13.5f, 4, 20, 10.5f, 1.5f);
        g.RoundRect(4, 13.5f, 10.5f, 20, 1.5f);
        g.RoundRect(13.5f, 13.5f, 20, 20, 1.5f);
        break;
    case glTheme:
        g.Circle(12, 12, 8.5f);
        g.HalfDisc(12, 12, 8.5f);
        break;
    case glRefresh:
        DrawRefresh(g);
        break;
    case glCheck:
        g.Polyline({{5, 12.5f}, {10, 17.5f}, {19, 7}});
        break;
    case glClose:
        g.Line(6, 6, 18, 18);
        g.Line(18, 6, 6, 18);
        break;
    case glUser:
        g.Circle(12, 8, 4);
        g.Arc(12, 21, 7.5f, 0, 180);
        break;
    case glShield:
        g.Polygon({{12, 3}, {19.5f, 6}, {19.5f, 12}, {12, 21}, {4.5f, 12}, {4.5f, 6}});
        g.Polyline({{8.5f, 12}, {11, 14.5f}, {15.5f, 9.5f}});
        break;
    case glFolder:
        g.Polygon({{3, 6}, {10, 6}, {12, 8.5f}, {21, 8.5f}, {21, 19}, {3, 19}});
        break;
    case glMore:
        g.Dot(5, 12, 1.7f);
        g.Dot(12, 12, 1.7f);
        g.Dot(19, 12, 1.7f);
        break;
    case glGlobe:
        g.Circle(12, 12, 8.5f);
        g.Line(3.5f, 12, 20.5f, 12);
        g.Ellipse(12, 12, 3.8f, 8.5f);
        break;
    case glNote:
        g.RoundRect(5, 3, 19, 21, 2.5f);
        g.Line(8.5f, 8.5f, 15.5f, 8.5f);
        g.Line(8.5f, 12, 15.5f, 12);
        g.Line(8.5f, 15.5f, 13, 15.5f);
        break;
    case glInbox:
        g.Polyline({{3, 13}, {8, 13}, {9.5f, 16}, {14.5f, 16}, {16, 13}, {21, 13}});
        g.Polygon({{3, 13}, {6, 5}, {18, 5}, {21, 13}, {21, 19}, {3, 19}});
        break;
    case glMail:
        g.RoundRect(3, 5.5f, 21, 18.5f, 2.5f);
        g.Polyline({{3.8f, 7}, {12, 13}, {20.2f, 7}});
        break;
    case glCard:
        g.RoundRect(2.5f, 5.5f, 21.5f, 18.5f, 2.5f);
        g.Line(2.5f, 10, 21.5f, 10);
        g.Line(6, 14.5f, 10, 14.5f);
        break;
    case glBank:
        g.Polygon({{3, 9}, {12, 3.5f}, {21, 9}});
        g.Line(6, 11.5f, 6, 17);
        g.Line(10, 11.5f, 10, 17);
        g.Line(14, 11.5f, 14, 17);
        g.Line(18, 11.5f, 18, 17);
        g.Line(3, 20, 21, 20);
        break;
    case glCart:
        g.Polyline({{2.5f, 4}, {5.5f, 4}, {8, 15}, {18.5f, 15}, {20.5f, 7.5f}, {6.5f, 7.5f}});
        g.Dot(9, 19.2f, 1.5f);
        g.Dot(17.5f, 19.2f, 1.5f);
        break;
    case glServer:
        g.RoundRect(4, 3.5f, 20, 10.5f, 2);
        g.RoundRect(4, 13.5f, 20, 20.5f, 2);
        g.Dot(7.5f, 7, 1.1f);
        g.Dot(7.5f, 17, 1.1f);
        break;
    case glCode:
        g.Polyline({{8, 7}, {3, 12}, {8, 17}});
        g.Polyline({{16, 7}, {21, 12}, {16, 17}});
        g.Line(13.5f, 5, 10.5f, 19);
        break;
    case glTerminal:
        g.RoundRect(2.5f, 4, 21.5f, 20, 2.5f);
        g.Polyline({{6.5f, 9}, {9.5f, 12}, {6.5f, 15}});
        g.Line(12, 15, 17, 15);
        break;
    case glWifi:
        // The arcs share the dot's centre and differ by 4 in radius, so the bands stay evenly
        // spaced.
        g.Arc(12, 19, 11, 45, 135);
        g.Arc(12, 19, 7, 45, 135);
        g.Arc(12, 19, 3, 45, 135);
        g.Dot(12, 19, 1.3f);
        break;
    case glPhone:
        g.RoundRect(6.5f, 2.5f, 17.5f, 21.5f, 2.5f);
        g.Line(10.5f, 18.3f, 13.5f, 18.3f);
        break;
    case glHome:
        g.Polyline({{3, 11}, {12, 3.5f}, {21, 11}});
        g.Polyline({{5.5f, 9}, {5.5f, 20}, {18.5f, 20}, {18.5f, 9}});
        g.Polyline({{10, 20}, {10, 14.5f}, {14, 14.5f}, {14, 20}});
        break;
    case glBriefcase:
        g.RoundRect(3, 7.5f, 21, 20, 2.5f);
        g.Polyline({{9, 7.5f}, {9, 4.5f}, {15, 4.5f}, {15, 7.5f}});
        g.Line(3, 13, 21, 13);
        break;
    case glStar:
        DrawStar(g);
        break;
    case glSettings:
        DrawSettings(g);
        break;
    default:
        break;
    }
}

}  // namespace

float GlyphPenWidth(float size)
{
    // Below a size of about 16.4 the floor of 1.3 takes over: size 24 gives 1.9, while size 12
    // would give 0.95. Small icons thus get strokes that are heavier for their shape but stay
    // visible.
    return std::max(1.9f * (size / DesignBox), 1.3f);
}

const char* GlyphName(int glyph)
{
    // Points to a string literal, so the caller must not free it; a number out of range gives an
    // empty string.
    return glyph >= 1 && glyph <= GlyphCount ? GlyphNames[std::size_t(glyph)] : "";
}

void DrawIcon(TLayer& layer, int glyph, float x, float y, float size, TColor colour)
{
    if (glyph < 1 || glyph > GlyphCount) {
        return;
    }
    TGlyphPainter painter(layer, x, y, size, colour);
    DrawGlyph(painter, glyph);
}
