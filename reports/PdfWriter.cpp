/*
 * Writes a PDF by hand, straight to m_out: the header in begin(), each page's compressed content
 * stream and page object when the page ends, image objects when first drawn, and at end() the
 * fonts, the shared resources, the page tree, the catalog, the info dictionary and the
 * cross-reference table. Drawing calls append operators to m_content, and per-page state (colour,
 * current font, open text object) is kept so repeated operators are left out. m_offset counts
 * every byte put, so each object's offset is known for the xref. The calls go in the order begin,
 * drawing with newPage between pages, then end once.
 */
#include "PdfWriter.h"

#include "PdfFont.h"
#include "PdfSyntax.h"

#include <QDateTime>
#include <QGlyphRun>
#include <QTextLayout>

#include <zlib.h>

namespace {

// 72 points to the inch and 25.4 mm to the inch.
constexpr double kPointsPerMm = 72.0 / 25.4;
// Fixed object numbers let each page refer to the page tree and the resources before end() writes
// them.
constexpr int kCatalog = 1;
constexpr int kPageTree = 2;
constexpr int kResources = 3;
// Glyphs closer than this (drawing units) to where the font's own widths put
// them are left there.
constexpr double kPositionTolerance = 0.5;
// Used as the line width so the layout never breaks a line.
constexpr double kWideLine = 1e7; // a text is laid out on one line, never wrapped

QByteArray number(double value)
{
    QByteArray out;
    AppendPdfNumber(out, value);
    return out;
}

QByteArray reference(int object)
{
    return QByteArray::number(object) + " 0 R";
}

// Six capital letters naming a font subset, different for each font.
QByteArray subsetTag(size_t index)
{
    QByteArray tag("AAAAAA");
    // Base-26 digits from the right, e.g. index 0 gives AAAAAA, 1 gives AAAAAB and 27 gives
    // AAAABB.
    for (qsizetype k = tag.size() - 1; k >= 0 && index; --k, index /= 26)
        tag[k] = static_cast<char>('A' + index % 26);
    return tag;
}

QString faceOf(const QRawFont &raw)
{
    // A key for the face regardless of size: sized fonts with the same key share one TPdfFont and
    // so one embedded subset.
    return raw.familyName() + u'\n' + raw.styleName() + u'\n' + QString::number(raw.weight()) + u'\n'
        + QString::number(raw.style());
}

QByteArray colorComponent(int value)
{
    // E.g. 128 gives 128/255 = 0.50196, written as "0.502".
    return QByteArray::number(value / 255.0, 'g', 4);
}

} // namespace

// One zlib stream reset for every page: setting one up costs more than
// compressing a page. The fastest level still gives a smaller file than
// QPdfWriter's, in a fraction of the time.
struct TPdfWriter::Deflater
{
    z_stream stream{};

    Deflater() { deflateInit(&stream, Z_BEST_SPEED); }
    ~Deflater() { deflateEnd(&stream); }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    void compress(const QByteArray &in, QByteArray &out)
    {
        // Resetting keeps the stream's allocated state between pages.
        deflateReset(&stream);
        // deflateBound is the worst-case size, so one Z_FINISH call finishes the stream, and the
        // output is trimmed by the space left unused.
        out.resize(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(in.size()))));
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        stream.avail_in = static_cast<uInt>(in.size());
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, Z_FINISH);
        out.resize(out.size() - stream.avail_out);
    }
};

TPdfWriter::TPdfWriter(QFile &file, const QSizeF &pageSizeMm, const QPointF &originMm, double unitsPerMm)
    : m_out(file)
    , m_deflater(std::make_unique<Deflater>())
{
    // Points per drawing unit, e.g. 10 units per mm gives about 0.2835.
    const double scale = kPointsPerMm / unitsPerMm;
    // The matrix flips y so drawing units run down the page from the origin, e.g. an A4 height of
    // 297 mm with the origin 10 mm down puts it at 287 × 2.8346 ≈ 813.54 points; the scale keeps
    // eight decimals because its error is multiplied by every coordinate.
    m_pageStart = QByteArray::number(scale, 'f', 8) + " 0 0 " + QByteArray::number(-scale, 'f', 8) + ' '
        + number(originMm.x() * kPointsPerMm) + ' ' + number((pageSizeMm.height() - originMm.y()) * kPointsPerMm)
        + " cm\n";
    m_mediaBox = "[0 0 " + number(pageSizeMm.width() * kPointsPerMm) + ' ' + number(pageSizeMm.height() * kPointsPerMm)
        + ']';
}

TPdfWriter::~TPdfWriter() = default;

int TPdfWriter::newObject()
{
    // Object numbers are indices into m_offsets; the offset is filled in when the object is
    // written.
    m_offsets.push_back(0);
    return static_cast<int>(m_offsets.size() - 1);
}

void TPdfWriter::put(const QByteArray &bytes)
{
    m_out.append(bytes);
    m_offset += bytes.size();
}

void TPdfWriter::startObject(int number)
{
    // The byte offset where this object starts, for its xref entry.
    m_offsets[static_cast<size_t>(number)] = m_offset;
    put(QByteArray::number(number) + " 0 obj\n");
}

void TPdfWriter::writeObject(int number, const QByteArray &dictionary)
{
    startObject(number);
    put(dictionary);
    put("\nendobj\n");
}

void TPdfWriter::writeStream(int number, const QByteArray &dictionary, const QByteArray &data)
{
    // m_compressed is reused for every stream.
    m_deflater->compress(data, m_compressed);
    startObject(number);
    put("<< " + dictionary + " /Filter /FlateDecode /Length " + QByteArray::number(m_compressed.size())
        + " >>\nstream\n");
    put(m_compressed);
    put("\nendstream\nendobj\n");
}

void TPdfWriter::begin()
{
    // Entry 0 is the xref's free entry and 1 to 3 are the reserved objects, so newObject() starts
    // at 4.
    m_offsets.assign(kResources + 1, 0);
    // The second line is a comment of high bytes, which by convention marks the file as binary.
    put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    startPage();
}

void TPdfWriter::startPage()
{
    // A new content stream starts with the default graphics state, so the cached colour, font and
    // text state are reset with the transform.
    m_content = m_pageStart;
    m_colorSet = false;
    m_currentFont = -1;
    m_inText = false;
}

void TPdfWriter::finishPage()
{
    // A text object left open must be ended before the stream is written.
    closeText();
    const int contents = newObject();
    writeStream(contents, {}, m_content);
    const int page = newObject();
    writeObject(page,
                "<< /Type /Page /Parent " + reference(kPageTree) + " /MediaBox " + m_mediaBox + " /Resources "
                    + reference(kResources) + " /Contents " + reference(contents) + " >>");
    m_pages.push_back(page);
}

void TPdfWriter::newPage()
{
    finishPage();
    startPage();
}

bool TPdfWriter::end()
{
    // begin() already started a page, so there is always at least one.
    finishPage();

    QByteArray resources("<< /ProcSet [/PDF /Text /ImageB /ImageC]");
    // Fonts are written only now, when every glyph and text the pages used is known.
    writeFonts(resources);
    resources += " /XObject <<";
    // The names /I<n> match the index drawImage puts in its Do operator.
    for (size_t i = 0; i < m_imageObjects.size(); ++i)
        resources += " /I" + QByteArray::number(static_cast<qulonglong>(i)) + ' ' + reference(m_imageObjects[i]);
    resources += " >> >>";
    writeObject(kResources, resources);

    QByteArray kids;
    for (const int page : m_pages)
        kids += reference(page) + '\n';
    writeObject(kPageTree,
                "<< /Type /Pages /Count " + QByteArray::number(static_cast<qulonglong>(m_pages.size())) + " /Kids [\n"
                    + kids + "] >>");
    writeObject(kCatalog, "<< /Type /Catalog /Pages " + reference(kPageTree) + " >>");
    const int info = newObject();
    writeObject(info,
                "<< /Title " + PdfTextString(m_title) + " /Creator " + PdfTextString(m_creator) + " /Producer "
                    + PdfTextString(QStringLiteral("Quorbel")) + " /CreationDate (D:"
                    + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1() + "Z) >>");

    const qint64 xref = m_offset;
    // Each xref entry is a ten-digit offset, a generation and a type, twenty bytes with its space
    // and newline; entry 0 heads the free list.
    QByteArray table = "xref\n0 " + QByteArray::number(static_cast<qulonglong>(m_offsets.size()))
        + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < m_offsets.size(); ++i)
        table += QByteArray::number(m_offsets[i]).rightJustified(10, '0') + " 00000 n \n";
    put(table);
    put("trailer\n<< /Size " + QByteArray::number(static_cast<qulonglong>(m_offsets.size())) + " /Root "
        + reference(kCatalog) + " /Info " + reference(info) + " >>\nstartxref\n" + QByteArray::number(xref)
        + "\n%%EOF\n");
    // The result is what m_out's flush reports.
    return m_out.flush();
}

void TPdfWriter::writeFonts(QByteArray &resources)
{
    resources += " /Font <<";
    // Each font takes five objects, and font i is named /F<i>, the name addGlyphs selects with Tf.
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        const TPdfFont &font = *m_fonts[i];
        const QByteArray name = '/' + font.baseFont();
        const int type0 = newObject();
        const int cidFont = newObject();
        const int descriptor = newObject();
        const int file = newObject();
        const int toUnicode = newObject();
        QByteArray metrics;
        const QByteArray program = font.program(metrics);
        // Length1 is the uncompressed length of the TrueType program, as FontFile2 requires.
        writeStream(file, "/Length1 " + QByteArray::number(program.size()), program);
        writeObject(descriptor,
                    "<< /Type /FontDescriptor /FontName " + name + ' ' + metrics + " /FontFile2 " + reference(file)
                        + " >>");
        writeObject(cidFont,
                    "<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + name
                        + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                        + " /FontDescriptor " + reference(descriptor) + " /CIDToGIDMap /Identity /W "
                        + font.widthArray() + " >>");
        writeStream(toUnicode, {}, font.toUnicode());
        // Identity-H reads each two bytes as a CID, matching the two bytes per glyph that
        // addGlyphs writes.
        writeObject(type0,
                    "<< /Type /Font /Subtype /Type0 /BaseFont " + name + " /Encoding /Identity-H /DescendantFonts ["
                        + reference(cidFont) + "] /ToUnicode " + reference(toUnicode) + " >>");
        resources += " /F" + QByteArray::number(static_cast<qulonglong>(i)) + ' ' + reference(type0);
    }
    resources += " >>";
}

int TPdfWriter::sizedFont(const QRawFont &raw)
{
    // The returned index is what m_currentFont compares against, so it must stay stable; entries
    // are only ever appended.
    for (size_t i = 0; i < m_sizedFonts.size(); ++i)
        if (m_sizedFonts[i].raw == raw)
            return static_cast<int>(i);
    // Qt may hand out another QRawFont for a face and size already seen.
    const QString face = faceOf(raw);
    for (size_t i = 0; i < m_sizedFonts.size(); ++i)
        if (m_sizedFonts[i].face == face && m_sizedFonts[i].raw.pixelSize() == raw.pixelSize())
            return static_cast<int>(i);
    // E.g. one face at 10 and at 12 pixels gives two entries sharing the TPdfFont found here.
    SizedFont sized{raw, face, -1};
    for (const SizedFont &s : m_sizedFonts)
        if (s.face == face)
            sized.font = s.font;
    if (sized.font < 0) {
        sized.font = static_cast<int>(m_fonts.size());
        // The tag comes from the current count, so each new font gets a different one.
        m_fonts.push_back(std::make_unique<TPdfFont>(raw, subsetTag(m_fonts.size())));
    }
    m_sizedFonts.push_back(sized);
    return static_cast<int>(m_sizedFonts.size() - 1);
}

void TPdfWriter::setColor(const QColor &color)
{
    const QRgb rgb = color.rgb();
    // The check is only trusted after a colour was set on this page, since a new stream starts
    // with black.
    if (m_colorSet && rgb == m_color)
        return;
    m_color = rgb;
    m_colorSet = true;
    m_content += colorComponent(qRed(rgb)) + ' ' + colorComponent(qGreen(rgb)) + ' ' + colorComponent(qBlue(rgb))
        + " rg\n";
}

void TPdfWriter::fillRect(const QRectF &rect, const QColor &color)
{
    // Path operators are not allowed inside a BT/ET text object.
    closeText();
    setColor(color);
    AppendPdfNumber(m_content, rect.x());
    m_content += ' ';
    AppendPdfNumber(m_content, rect.y());
    m_content += ' ';
    AppendPdfNumber(m_content, rect.width());
    m_content += ' ';
    AppendPdfNumber(m_content, rect.height());
    m_content += " re f\n";
}

int TPdfWriter::addImage(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const QByteArray size = "/Width " + QByteArray::number(image.width()) + " /Height "
        + QByteArray::number(image.height()) + " /BitsPerComponent 8";
    QByteArray pixels;
    pixels.reserve(static_cast<qsizetype>(image.width()) * image.height() * 3);
    for (int y = 0; y < rgb.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), rgb.width() * 3);
    QByteArray dictionary = "/Type /XObject /Subtype /Image " + size + " /ColorSpace /DeviceRGB";
    // The alpha goes in a grey image of its own, used as the soft mask.
    if (image.hasAlphaChannel()) {
        const QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
        QByteArray mask;
        for (int y = 0; y < alpha.height(); ++y)
            mask.append(reinterpret_cast<const char *>(alpha.constScanLine(y)), alpha.width());
        const int maskObject = newObject();
        writeStream(maskObject, "/Type /XObject /Subtype /Image " + size + " /ColorSpace /DeviceGray", mask);
        dictionary += " /SMask " + reference(maskObject);
    }
    const int object = newObject();
    writeStream(object, dictionary, pixels);
    m_imageObjects.push_back(object);
    const int index = static_cast<int>(m_imageObjects.size() - 1);
    // Keyed by the image's cache key, so drawing the same image again reuses its object.
    m_images.insert(image.cacheKey(), index);
    return index;
}

void TPdfWriter::drawImage(const QRectF &rect, const QImage &image)
{
    if (image.isNull())
        return;
    const auto known = m_images.constFind(image.cacheKey());
    const int index = known != m_images.cend() ? *known : addImage(image);
    closeText();
    // The image fills the unit square upwards; the page's y goes down.
    m_content += "q ";
    AppendPdfNumber(m_content, rect.width());
    m_content += " 0 0 ";
    AppendPdfNumber(m_content, -rect.height());
    m_content += ' ';
    AppendPdfNumber(m_content, rect.x());
    m_content += ' ';
    AppendPdfNumber(m_content, rect.bottom());
    m_content += " cm /I" + QByteArray::number(index) + " Do Q\n";
}

namespace {

char *putText(char *out, const char *text)
{
    while (*text)
        *out++ = *text++;
    return out;
}

// A byte of a literal string: the few that would end or change it escaped.
char *putStringByte(char *out, unsigned char byte)
{
    // Parentheses and backslash would end or escape the string; a bare CR would be read as an end
    // of line, and so as LF.
    switch (byte) {
    case '(':
    case ')':
    case '\\':
        *out++ = '\\';
        *out++ = static_cast<char>(byte);
        return out;
    case '\r':
        *out++ = '\\';
        *out++ = 'r';
        return out;
    default:
        *out++ = static_cast<char>(byte);
        return out;
    }
}

} // namespace

void TPdfWriter::closeText()
{
    if (!m_inText)
        return;
    m_content += "ET\n";
    m_inText = false;
}

// Writes the glyphs in the open text object, moving only those that the
// font's own widths would not put in place. The codes go in literal
// strings, two bytes a glyph. `text` holds a character per glyph, or is
// empty when the glyphs do not map one to one.
void TPdfWriter::addGlyphs(const QPointF &origin, int sized, const QList<quint32> &glyphs,
                           const QList<QPointF> &positions, const QString &text)
{
    if (glyphs.isEmpty())
        return;
    const SizedFont &s = m_sizedFonts[static_cast<size_t>(sized)];
    TPdfFont &font = *m_fonts[static_cast<size_t>(s.font)];
    const double size = s.raw.pixelSize();
    if (!m_inText) {
        m_content += "BT\n";
        m_inText = true;
        // A new text object has no line yet, so the first line places itself with an absolute Tm.
        m_lineSet = false;
    }
    // m_currentFont holds the sized-font index, so Tf is written only when the font or size
    // changes.
    if (m_currentFont != sized) {
        m_currentFont = sized;
        m_content += "/F" + QByteArray::number(s.font) + ' ';
        AppendPdfNumber(m_content, size);
        m_content += " Tf\n";
    }
    // At most a new line or a move (two numbers and their words) and four
    // bytes for each glyph.
    const qsizetype start = m_content.size();
    // Room for the worst case, trimmed to what was written at the end.
    m_content.resize(start + 16 + glyphs.size() * 64);
    char *out = m_content.data() + start;
    double pen = 0;
    double baseline = 0;
    bool inString = false;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        const QPointF at = origin + positions[i];
        // A new line starts at the first glyph and whenever the baseline moves by more than the
        // tolerance.
        if (i == 0 || std::abs(at.y() - baseline) > kPositionTolerance) {
            if (i > 0)
                out = putText(out, inString ? ")] TJ\n" : "] TJ\n");
            // A line starts where the text matrix is set, or moved to from
            // the start of the line before it, in whole hundredths so that
            // the moves add up to the places.
            const long long x = std::llround(at.x() * 100);
            const long long y = std::llround(at.y() * 100);
            if (m_lineSet) {
                out = PutPdfHundredths(out, x - m_lineX);
                *out++ = ' ';
                // Td moves in text space, where y runs up because Tm flips it, hence previous
                // minus new, e.g. from y 50.00 to 62.50 gives -12.5.
                out = PutPdfHundredths(out, m_lineY - y);
                out = putText(out, " Td [");
            } else {
                out = putText(out, "1 0 0 -1 ");
                out = PutPdfHundredths(out, x);
                *out++ = ' ';
                out = PutPdfHundredths(out, y);
                out = putText(out, " Tm [");
                m_lineSet = true;
            }
            m_lineX = x;
            m_lineY = y;
            inString = false;
            pen = at.x();
            baseline = at.y();
        } else if (std::abs(at.x() - pen) > kPositionTolerance) {
            if (inString)
                *out++ = ')';
            inString = false;
            // A TJ number moves left by thousandths of the size, e.g. size 10, pen at 20 and glyph
            // at 21 gives -100, one unit right.
            out = PutPdfNumber(out, (pen - at.x()) * 1000 / size);
            pen = at.x();
        }
        if (!inString)
            *out++ = '(';
        inString = true;
        const quint16 code = font.code(glyphs[i]);
        // High byte first, as Identity-H expects.
        out = putStringByte(out, static_cast<unsigned char>(code >> 8));
        out = putStringByte(out, static_cast<unsigned char>(code & 0xFF));
        // Texts are given one character per glyph, so a code gets its text the first time it is
        // drawn with one.
        if (!text.isEmpty())
            font.setText(code, QStringView(text).mid(i, 1));
        // The pen follows where the font's width puts the next glyph, so only glyphs away from
        // that get a move.
        pen += font.width(code) * size / 1000;
    }
    out = putText(out, inString ? ")] TJ\n" : "] TJ\n");
    // Trims the buffer back to the bytes written.
    m_content.resize(out - m_content.constData());
}

void TPdfWriter::drawGlyphs(const QPointF &origin, const QRawFont &font, const QList<quint32> &glyphs,
                            const QList<QPointF> &positions, const QString &text, const QColor &color)
{
    setColor(color);
    addGlyphs(origin, sizedFont(font), glyphs, positions, text);
}

void TPdfWriter::drawText(const QPointF &origin, const QFont &font, const QString &text, const QColor &color)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    // One line with left-to-right direction and no wrapping, so every glyph stays on one baseline.
    QTextLine line = layout.createLine();
    line.setLineWidth(kWideLine);
    layout.endLayout();
    setColor(color);
    // Glyph run positions are given from the layout's top, so moving up by the ascent makes
    // `origin` the left end of the baseline.
    const QPointF topLeft = origin - QPointF(0, line.ascent());
    for (const QGlyphRun &run : layout.glyphRuns())
        addGlyphs(topLeft, sizedFont(run.rawFont()), run.glyphIndexes(), run.positions(), {});
}
