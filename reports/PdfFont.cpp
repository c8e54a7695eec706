/*
 * Collects the glyphs a PDF draws from one font and turns them into the pieces a PDF font needs: a
 * width array, a ToUnicode CMap, and a subset program with its descriptor entries. code() hands
 * out codes in first-use order through addGlyph, which appends to m_glyphs, m_widths and m_texts,
 * all indexed by code, while m_codes maps a glyph index back to its code. setText records
 * characters while drawing, and toUnicode fills any gaps from the font's own character map. The
 * output methods reflect only the glyphs added so far, so they belong after all drawing.
 */
#include "PdfFont.h"

#include "PdfSyntax.h"
#include "TrueTypeSubset.h"

#include <QHash>

namespace {

// toUnicode splits the mapped codes into blocks of this size, e.g. 250 codes give blocks of 100,
// 100 and 50.
constexpr int kCMapBlock = 100; // entries a bfchar block may hold

// Letters, digits and '-' only: a PDF name needs no escapes then.
QByteArray nameOf(const QString &text)
{
    // Everything else is dropped, e.g. "DejaVu Sans" gives "DejaVuSans".
    QByteArray out;
    for (const QChar c : text)
        if (c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'-'))
            out.append(static_cast<char>(c.unicode()));
    return out;
}

} // namespace

TPdfFont::TPdfFont(const QRawFont &font, const QByteArray &tag)
    : m_font(font)
    , m_tag(tag)
{
    // At a pixel size of one em, advances come out in font units, and times 1000 over unitsPerEm
    // they become thousandths of the size, e.g. 1229 at 2048 units per em gives 600.
    m_font.setPixelSize(font.unitsPerEm());
    // Code 0 is reserved for the .notdef glyph, and m_codes[0] maps glyph 0 back to it.
    m_codes.push_back(0);
    m_glyphs.push_back(0);
    m_widths.push_back(0);
    m_texts.emplace_back();
    quint32 notdef = 0;
    QPointF advance;
    // If the advance can't be had, the .notdef width stays 0.
    if (m_font.advancesForGlyphIndexes(&notdef, &advance, 1, QRawFont::UseDesignMetrics))
        m_widths[0] = advance.x() * 1000 / m_font.unitsPerEm();
}

quint16 TPdfFont::addGlyph(quint32 glyph)
{
    // Entries the resize adds are 0, meaning no code yet, which is why code() treats glyph 0 as
    // known only by its own test.
    if (glyph >= m_codes.size())
        m_codes.resize(glyph + 1, 0);
    const auto code = static_cast<quint16>(m_glyphs.size());
    m_codes[glyph] = code;
    m_glyphs.push_back(glyph);
    QPointF advance;
    m_font.advancesForGlyphIndexes(&glyph, &advance, 1, QRawFont::UseDesignMetrics);
    m_widths.push_back(advance.x() * 1000 / m_font.unitsPerEm());
    m_texts.emplace_back();
    return code;
}

void TPdfFont::setText(quint16 code, QStringView text)
{
    // Later texts for a code are ignored.
    if (m_texts[code].isEmpty())
        m_texts[code] = text.toString();
}

QByteArray TPdfFont::baseFont() const
{
    QByteArray name = nameOf(m_font.familyName());
    // Used when the family name has no ASCII letters or digits.
    if (name.isEmpty())
        name = "Font";
    const QString style = m_font.styleName();
    // E.g. family "Noto Sans", style "Bold" and tag "AAAAAB" give "AAAAAB+NotoSans-Bold".
    if (!style.isEmpty() && style != u"Regular")
        name += '-' + nameOf(style);
    return m_tag + '+' + name;
}

QByteArray TPdfFont::widthArray() const
{
    // One width list starting at CID 0, one width per code in order, e.g. "[0 [500 600 ]]".
    QByteArray out("[0 [");
    for (const double w : m_widths) {
        AppendPdfNumber(out, w);
        out.append(' ');
    }
    out.append("]]");
    return out;
}

// Shaped glyphs (Arabic forms, say) come without their characters: like
// Qt's PDF engine, take the first character the font's own map gives them.
void TPdfFont::textsFromCharacterMap(std::vector<QString> &texts) const
{
    QHash<quint32, quint16> missing;
    // Starts at 1 so .notdef is never mapped; keyed by glyph because each glyph has exactly one
    // code.
    for (size_t code = 1; code < texts.size(); ++code)
        if (texts[code].isEmpty())
            missing.insert(m_glyphs[code], static_cast<quint16>(code));
    if (missing.isEmpty())
        return;
    QString chars;
    // Every BMP character except surrogates, in ascending order, so the lowest character the font
    // maps to a missing glyph wins.
    for (char32_t c = 1; c < 0x10000; ++c)
        if (!QChar::isSurrogate(c))
            chars += QChar(static_cast<char16_t>(c));
    std::vector<quint32> glyphs(static_cast<size_t>(chars.size()));
    int count = static_cast<int>(glyphs.size());
    // If the lookup fails, the codes without text stay unmapped.
    if (!m_font.glyphIndexesForChars(chars.constData(), static_cast<int>(chars.size()), glyphs.data(), &count))
        return;
    for (int i = 0; i < count && !missing.isEmpty(); ++i) {
        const auto it = missing.constFind(glyphs[static_cast<size_t>(i)]);
        if (it != missing.cend()) {
            texts[*it] = chars.at(i);
            missing.erase(it);
        }
    }
}

QByteArray TPdfFont::toUnicode() const
{
    // Works on a copy so m_texts keeps only the texts given through setText.
    std::vector<QString> texts = m_texts;
    textsFromCharacterMap(texts);
    QByteArray out(
        "/CIDInit /ProcSet findresource begin\n"
        "12 dict begin\n"
        "begincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n"
        "/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    std::vector<quint16> mapped;
    for (size_t code = 0; code < texts.size(); ++code)
        if (!texts[code].isEmpty())
            mapped.push_back(static_cast<quint16>(code));
    for (size_t start = 0; start < mapped.size(); start += kCMapBlock) {
        const size_t end = std::min(mapped.size(), start + kCMapBlock);
        out.append(QByteArray::number(static_cast<qulonglong>(end - start)) + " beginbfchar\n");
        for (size_t i = start; i < end; ++i) {
            out.append('<');
            AppendPdfHex16(out, mapped[i]);
            out.append("> <");
            // The destination is the text's UTF-16 units in hex, e.g. code 3 showing "A" gives
            // "<0003> <0041>".
            for (const QChar c : texts[mapped[i]])
                AppendPdfHex16(out, c.unicode());
            out.append(">\n");
        }
        out.append("endbfchar\n");
    }
    out.append(
        "endcmap\n"
        "CMapName currentdict /CMap defineresource pop\n"
        "end\n"
        "end\n");
    return out;
}

QByteArray TPdfFont::program(QByteArray &descriptor) const
{
    // The writer declares /CIDToGIDMap /Identity with codes as CIDs, so the subset is built from
    // m_glyphs in code order.
    const TrueTypeSubset subset = BuildTrueTypeSubset(m_font, m_glyphs);
    // Scales font units to thousandths of the size, e.g. with 2048 units per em a yMax of 1900
    // gives 927.73.
    const double scale = 1000.0 / subset.unitsPerEm;
    // Flags 4 is the PDF Symbolic flag.
    descriptor = "/Flags 4 /FontBBox [";
    for (const int v : {subset.xMin, subset.yMin, subset.xMax, subset.yMax}) {
        AppendPdfNumber(descriptor, v * scale);
        descriptor.append(' ');
    }
    descriptor.append("] /ItalicAngle 0 /Ascent ");
    AppendPdfNumber(descriptor, m_font.ascent() * scale);
    descriptor.append(" /Descent ");
    // QRawFont gives the descent as a positive distance; the descriptor wants it below the
    // baseline, so it is negated.
    AppendPdfNumber(descriptor, -m_font.descent() * scale);
    descriptor.append(" /CapHeight ");
    AppendPdfNumber(descriptor, m_font.capHeight() * scale);
    descriptor.append(" /StemV 80");
    return subset.program;
}
