/*
 * Builds a minimal TrueType font holding only the requested glyphs, renumbered from 0 in the order
 * given, out of a QRawFont. BuildTrueTypeSubset() sets the pixel size to the font's units per em,
 * so that Qt's outlines and advances come out in font units. It turns each outline into closed
 * quadratic contours through contoursOf() and addCubic(), and encodes them with glyphData(). Along
 * the way it gathers the bounds and maxima that the head, hhea and maxp tables need, and
 * fontFile() wraps the six tables in a directory with their checksums.
 */
#include "TrueTypeSubset.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// How far (font units) a rebuilt curve may stray from the outline.
constexpr double kTolerance = 0.5;
// A cubic that needs more pieces than this is still cut into 16, and may then stray further than
// kTolerance.
constexpr int kMaxPieces = 16;

// A contour point in whole font units; an off-curve point is a quadratic control point.
struct Point
{
    int x = 0;
    int y = 0;
    bool onCurve = true;
};

using Contour = std::vector<Point>;

// Starts inverted, so isEmpty() holds until the first add().
struct Box
{
    int xMin = std::numeric_limits<int>::max();
    int yMin = std::numeric_limits<int>::max();
    int xMax = std::numeric_limits<int>::min();
    int yMax = std::numeric_limits<int>::min();

    bool isEmpty() const { return xMin > xMax; }
    void add(int x, int y)
    {
        xMin = std::min(xMin, x);
        yMin = std::min(yMin, y);
        xMax = std::max(xMax, x);
        yMax = std::max(yMax, y);
    }
    void add(const Box &other)
    {
        if (!other.isEmpty()) {
            add(other.xMin, other.yMin);
            add(other.xMax, other.yMax);
        }
    }
};

// The tables of a font file are big-endian.
struct Writer
{
    QByteArray data;

    // Keeps only the low bits, so a negative value is written as its two's complement, e.g.
    // u16(-3) writes FF FD.
    void u8(int v) { data.append(static_cast<char>(v & 0xFF)); }
    void u16(int v)
    {
        u8(v >> 8);
        u8(v);
    }
    void u32(quint32 v)
    {
        u16(static_cast<int>(v >> 16));
        u16(static_cast<int>(v & 0xFFFF));
    }
    // Each table in a font file starts on a 4-byte boundary.
    void pad()
    {
        while (data.size() % 4)
            u8(0);
    }
};

// Qt's y goes down, TrueType's up.
QPointF flipped(const QPointF &p)
{
    return {p.x(), -p.y()};
}

Point at(const QPointF &p, bool onCurve)
{
    return {static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y())), onCurve};
}

QPointF lerp(const QPointF &a, const QPointF &b, double t)
{
    return a + (b - a) * t;
}

// TrueType curves are quadratic: a cubic becomes as many quadratic pieces as
// keep it within the tolerance. A cubic made from a quadratic (as Qt gives
// TrueType outlines) comes back as that one quadratic.
void addCubic(Contour &contour, QPointF p0, QPointF c1, QPointF c2, const QPointF &p3)
{
    // One quadratic stays within |d|·√3/36 of the cubic, and n equal pieces divide that error by
    // n³, hence the cube root. E.g. |d| = 100 gives about 4.81, which is 9.62 tolerances; the cube
    // root is 2.13, so 3 pieces.
    const QPointF d = p3 - 3 * c2 + 3 * c1 - p0;
    const double error = std::hypot(d.x(), d.y()) * std::sqrt(3.0) / 36;
    const int pieces = std::clamp(static_cast<int>(std::ceil(std::cbrt(error / kTolerance))), 1, kMaxPieces);
    for (int k = 0; k < pieces; ++k) {
        // Each pass cuts off 1/(pieces-k) of what remains, so the pieces span equal parameter
        // steps: for 3 pieces t is 1/3, then 1/2, then 1.
        const double t = 1.0 / (pieces - k);
        const QPointF a = lerp(p0, c1, t);
        const QPointF b = lerp(c1, c2, t);
        const QPointF c = lerp(c2, p3, t);
        const QPointF ab = lerp(a, b, t);
        const QPointF bc = lerp(b, c, t);
        const QPointF end = lerp(ab, bc, t);
        // p0, a, ab and end control the piece just cut off. The quadratic control averages
        // (3a-p0)/2 and (3ab-end)/2, the points that match the piece's tangents at its two ends.
        contour.push_back(at((3 * (a + ab) - p0 - end) / 4, false));
        contour.push_back(at(end, true));
        // The remainder, with control points end, bc, c and p3, is split on the next pass.
        p0 = end;
        c1 = bc;
        c2 = c;
    }
}

std::vector<Contour> contoursOf(const QPainterPath &path)
{
    std::vector<Contour> contours;
    QPointF current;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p = flipped(e);
        // A path that does not open with a MoveTo still gets a contour.
        if (e.type == QPainterPath::MoveToElement || contours.empty())
            contours.emplace_back();
        // Qt stores a cubic as a CurveTo holding the first control point, followed by two data
        // elements holding the second control point and the end. current is the cubic's start.
        if (e.type == QPainterPath::CurveToElement && i + 2 < path.elementCount()) {
            const QPointF end = flipped(path.elementAt(i + 2));
            addCubic(contours.back(), current, p, flipped(path.elementAt(i + 1)), end);
            current = end;
            i += 2;
            continue;
        }
        contours.back().push_back(at(p, true));
        current = p;
    }
    // A contour closes by itself; one without an area draws nothing.
    std::vector<Contour> out;
    for (Contour &c : contours) {
        // E.g. a square given as 5 points that end where they began keeps 4.
        if (c.size() > 1 && c.back().onCurve && c.back().x == c.front().x && c.back().y == c.front().y)
            c.pop_back();
        if (c.size() >= 3)
            out.push_back(std::move(c));
    }
    return out;
}

QByteArray glyphData(const std::vector<Contour> &contours, Box &box, int &points)
{
    // The glyph's box comes back through `box` and its point count through `points`. A glyph with
    // no contours has no data, so its loca range is empty.
    points = 0;
    if (contours.empty())
        return {};
    for (const Contour &c : contours)
        for (const Point &p : c)
            box.add(p.x, p.y);
    Writer w;
    w.u16(static_cast<int>(contours.size()));
    w.u16(box.xMin);
    w.u16(box.yMin);
    w.u16(box.xMax);
    w.u16(box.yMax);
    for (const Contour &c : contours) {
        points += static_cast<int>(c.size());
        // A contour's end is the index of its last point within the whole glyph, e.g. contours of
        // 4 and 3 points end at 3 and 6.
        w.u16(points - 1);
    }
    w.u16(0); // no instructions
    // Only bit 0, on-curve, is set, so no flag repeats and no coordinate is stored as a byte.
    for (const Contour &c : contours)
        for (const Point &p : c)
            w.u8(p.onCurve ? 1 : 0); // coordinates as 16-bit differences
    // Each delta is taken from the previous point of the whole glyph, across contours, and the
    // first from 0; all x deltas come before the y deltas.
    int last = 0;
    for (const Contour &c : contours)
        for (const Point &p : c) {
            w.u16(p.x - last);
            last = p.x;
        }
    last = 0;
    for (const Contour &c : contours)
        for (const Point &p : c) {
            w.u16(p.y - last);
            last = p.y;
        }
    // Padding keeps each glyph's offset in loca a multiple of 4.
    w.pad();
    return w.data;
}

// Sums big-endian 32-bit words with wraparound; a short last word is filled with zeros.
quint32 checksum(const QByteArray &data)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i < data.size(); i += 4) {
        quint32 word = 0;
        for (qsizetype k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < data.size() ? static_cast<quint8>(data[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

struct NamedTable
{
    const char *tag;
    QByteArray data;
};

// The font file around its tables (given in the order of their tags).
QByteArray fontFile(std::vector<NamedTable> tables)
{
    // power is the largest power of two not above the table count. With 6 tables it is 4 with log
    // 2, so searchRange is 64, entrySelector 2 and rangeShift 32.
    const int count = static_cast<int>(tables.size());
    int power = 1;
    int log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    Writer w;
    w.u32(0x00010000);
    w.u16(count);
    w.u16(power * 16);
    w.u16(log);
    w.u16(count * 16 - power * 16);
    // Table data starts after the 12-byte header and one 16-byte entry per table, at 108 for six
    // tables.
    quint32 offset = 12 + 16 * static_cast<quint32>(count);
    qsizetype headOffset = -1;
    for (const NamedTable &t : tables) {
        w.data.append(t.tag, 4);
        // head's checksum here is taken while its adjustment is still 0.
        w.u32(checksum(t.data));
        w.u32(offset);
        w.u32(static_cast<quint32>(t.data.size()));
        if (qstrcmp(t.tag, "head") == 0)
            headOffset = offset;
        offset += static_cast<quint32>((t.data.size() + 3) / 4 * 4);
    }
    for (const NamedTable &t : tables) {
        w.data.append(t.data);
        w.pad();
    }
    // The head table's checkSumAdjustment makes the whole file add up.
    const quint32 adjustment = 0xB1B0AFBA - checksum(w.data);
    // The adjustment is the 32-bit field 8 bytes into head, after version and revision, so
    // `tables` must include head.
    for (int k = 0; k < 4; ++k)
        w.data[headOffset + 8 + k] = static_cast<char>((adjustment >> (24 - 8 * k)) & 0xFF);
    return w.data;
}

} // namespace

TrueTypeSubset BuildTrueTypeSubset(const QRawFont &font, const std::vector<quint32> &glyphs)
{
    TrueTypeSubset out;
    // At a pixel size of unitsPerEm one pixel is one font unit, so outlines and advances need no
    // scaling.
    out.unitsPerEm = qRound(font.unitsPerEm());
    QRawFont outlines = font;
    outlines.setPixelSize(out.unitsPerEm);
    const int count = static_cast<int>(glyphs.size());
    std::vector<QPointF> advances(glyphs.size());
    outlines.advancesForGlyphIndexes(glyphs.data(), advances.data(), count, QRawFont::UseDesignMetrics);

    Writer glyf;
    Writer loca;
    Writer hmtx;
    Box all;
    int maxPoints = 0;
    int maxContours = 0;
    int maxAdvance = 0;
    int minLeft = 0;
    int minRight = 0;
    int maxExtent = 0;
    for (int i = 0; i < count; ++i) {
        // loca gets one long offset per glyph plus a final one, so glyph i spans entries i and
        // i+1.
        loca.u32(static_cast<quint32>(glyf.data.size()));
        const std::vector<Contour> contours = contoursOf(outlines.pathForGlyph(glyphs[static_cast<size_t>(i)]));
        Box box;
        int points = 0;
        glyf.data.append(glyphData(contours, box, points));
        const int advance = static_cast<int>(std::lround(advances[static_cast<size_t>(i)].x()));
        hmtx.u16(advance);
        // The left side bearing is the glyph's xMin; an empty glyph gets 0 and is left out of the
        // extremes below.
        hmtx.u16(box.isEmpty() ? 0 : box.xMin);
        maxPoints = std::max(maxPoints, points);
        maxContours = std::max(maxContours, static_cast<int>(contours.size()));
        maxAdvance = std::max(maxAdvance, advance);
        if (!box.isEmpty()) {
            // These start at 0, so minLeft and minRight are never positive and maxExtent never
            // negative.
            minLeft = std::min(minLeft, box.xMin);
            minRight = std::min(minRight, advance - box.xMax);
            maxExtent = std::max(maxExtent, box.xMax);
        }
        all.add(box);
    }
    loca.u32(static_cast<quint32>(glyf.data.size()));
    // If every glyph is empty, the font's box is set at the origin instead of keeping the unset
    // limits.
    if (all.isEmpty())
        all.add(0, 0);

    Writer head;
    head.u32(0x00010000); // version
    head.u32(0x00010000); // font revision
    head.u32(0);          // checksum adjustment, set last
    head.u32(0x5F0F3CF5);
    head.u16(0x0001); // baseline at y = 0
    head.u16(out.unitsPerEm);
    for (int k = 0; k < 4; ++k)
        head.u32(0); // created and modified
    head.u16(all.xMin);
    head.u16(all.yMin);
    head.u16(all.xMax);
    head.u16(all.yMax);
    head.u16(0); // style
    head.u16(8); // smallest readable size
    head.u16(2); // direction hint
    head.u16(1); // long offsets in loca
    head.u16(0);

    Writer hhea;
    hhea.u32(0x00010000);
    hhea.u16(static_cast<int>(std::lround(outlines.ascent())));
    // Negated because hhea's descender lies below the baseline, while QRawFont gives the descent
    // as a distance.
    hhea.u16(-static_cast<int>(std::lround(outlines.descent())));
    hhea.u16(static_cast<int>(std::lround(outlines.leading())));
    hhea.u16(maxAdvance);
    hhea.u16(minLeft);
    hhea.u16(minRight);
    hhea.u16(maxExtent);
    hhea.u16(1); // upright caret
    hhea.u16(0);
    hhea.u16(0);
    for (int k = 0; k < 5; ++k)
        hhea.u16(0); // reserved, metric data format
    // With numberOfHMetrics equal to the glyph count, every glyph has its own advance and bearing
    // pair in hmtx.
    hhea.u16(count);

    Writer maxp;
    maxp.u32(0x00010000);
    maxp.u16(count);
    maxp.u16(maxPoints);
    maxp.u16(maxContours);
    maxp.u16(0); // composite points
    maxp.u16(0); // composite contours
    maxp.u16(2); // zones
    for (int k = 0; k < 8; ++k)
        maxp.u16(0); // no instructions, no components

    // The tags are listed in sorted order, which the directory's binary search relies on.
    out.program = fontFile({{"glyf", glyf.data},
                            {"head", head.data},
                            {"hhea", hhea.data},
                            {"hmtx", hmtx.data},
                            {"loca", loca.data},
                            {"maxp", maxp.data}});
    out.xMin = all.xMin;
    out.yMin = all.yMin;
    out.xMax = all.xMax;
    out.yMax = all.yMax;
    return out;
}
