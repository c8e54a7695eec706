/*
 * Turns a report's bands, items and datasets into laid-out pages and paints them through a
 * TReportCanvas. TReport::prepare loads every dataset, compiles the bracketed expressions in item
 * texts into small node trees (folding constants such as SUM totals into literal text), then
 * paginates by running layoutPage without a canvas to record the Cursor where each page starts.
 * renderPage, print and exportPdf later replay layoutPage from those cursors with a canvas: a
 * PainterCanvas over a QPainter, or a TPdfWriter. Evaluation reads state shared in Impl, namely
 * each dataset's current row and currentPage, which layoutPage sets just before it paints a band.
 * All geometry is in hundredths of a millimetre.
 */
#include "ReportEngine.h"

#include "ValueKinds.h"

#include "ExportFile.h"
#include "Formats.h"
#include "Log.h"
#include "PdfWriter.h"
#include "ReportCanvas.h"
#include "RowSpool.h"

#include <QDate>
#include <QDateTime>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QLocale>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QTime>

#include <cmath>

namespace {

// Pages are painted in hundredths of a millimetre, so fonts get whole pixel
// sizes that stay true on every device (10 pt is 353 units).
constexpr double kUnitsPerMm = 100.0;
// 50 and 25 units; paintText takes twice kGapX from the box width as the room for text and offsets
// the baseline from the box edge by kGapY.
constexpr double kGapX = 0.5 * kUnitsPerMm; // text inset from its box
constexpr double kGapY = 0.25 * kUnitsPerMm;
// Tolerance in units when a band is checked against the page limit, so rounding in the mm-to-unit
// products does not push a band that exactly fits onto the next page.
constexpr double kEpsilon = 0.001;
// Deepest chain of variables that refer to variables; a variable that uses itself, directly or
// through others, reaches it and fails to compile instead of recursing without end.
constexpr int kMaxVariableDepth = 16;

QRectF toUnits(const QRectF &mm)
{
    // Every edge is scaled by 100: a 20 x 5 mm box at (10, 3) becomes 2000 x 500 units at (1000,
    // 300).
    return {mm.x() * kUnitsPerMm, mm.y() * kUnitsPerMm, mm.width() * kUnitsPerMm, mm.height() * kUnitsPerMm};
}

// Text of a value with no per-report caching; used when constants are folded, when texts are
// joined by +, for TRIM, and as the fallback of Impl::formatted. A null gives an empty text.
QString formatValue(const QVariant &v, const QString &displayFormat)
{
    if (v.isNull())
        return {};
    if (IsNumberValue(v)) {
        if (!displayFormat.isEmpty())
            return FormatReportNumber(v.toDouble(), displayFormat);
        // With no format, whole numbers print as plain digits with no group separator, and other
        // numbers with up to 15 significant digits in the default locale.
        if (IsIntegerValue(v))
            return QString::number(v.toLongLong());
        return QLocale().toString(v.toDouble(), 'g', 15);
    }
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return FormatDate(v.toDate());
    case QMetaType::QTime:
        return QLocale().toString(v.toTime(), QLocale::ShortFormat);
    case QMetaType::QDateTime:
        return QLocale().toString(v.toDateTime(), QLocale::ShortFormat);
    // Byte arrays hold picture data, which has no text to show.
    case QMetaType::QByteArray:
        return {};
    default:
        return v.toString();
    }
}

// One node of a compiled expression.
struct Node
{
    // Const returns value; Field reads column from the current row of dataSet; Page gives the page
    // being laid out; Add and Sub combine a and b, Neg and Trim use only a, both indexes into the
    // same Expr's nodes.
    enum Op { Const, Field, Page, Add, Sub, Neg, Trim };
    Op op = Const;
    QVariant value;
    int dataSet = -1;
    int column = -1;
    int a = -1;
    int b = -1;
};

// Nodes are appended as they are parsed, so a node's children always come before it; root is the
// node evaluation starts from.
struct Expr
{
    std::vector<Node> nodes;
    int root = -1;
};

// A piece of an item's text: fixed text, or an expression whose value is formatted each time the
// item is painted.
struct Segment
{
    QString literal;
    int expr = -1; // index into Impl::exprs; -1 for a literal
};

// A display format ("%2.2m", "%2.2n", "%2.2f") read once, not for every
// value it formats.
struct NumberFormat
{
    char kind = 0; // 'm', 'n' or 'f'; 0 for no format or one that cannot be read
    int decimals = 0;
};

// Only %[width].decimals followed by m, n or f is read, and the width digits are ignored: "%2.2m"
// gives kind 'm' with 2 decimals, "%.0f" kind 'f' with 0. Anything else gives kind 0, and
// formatted then falls back to formatValue.
NumberFormat parseNumberFormat(const QString &displayFormat)
{
    static const QRegularExpression pattern(QStringLiteral("^%(\\d*)\\.(\\d+)([mnf])$"));
    const QRegularExpressionMatch m = pattern.match(displayFormat);
    if (!m.hasMatch())
        return {};
    return {static_cast<char>(m.captured(3).at(0).unicode()), m.captured(2).toInt()};
}

// An item ready to paint; rect is in units relative to the top of its band.
struct CompiledItem
{
    const TReportItem *source = nullptr;
    NumberFormat number;
    QRectF rect; // units
    std::vector<Segment> segments;
    // True when no segment needs evaluating. Adjacent literals and folded constants are merged
    // into one, so such an item has at most one segment and constantText holds its text.
    bool constant = false;
    QString constantText;
    // Index into Impl::fonts, set only for text items.
    int font = -1;
    int picture = -1; // expression of a picture item
};

struct CompiledBand
{
    const TReportBand *source = nullptr;
    double height = 0; // units
    // Index of a MasterData band's dataset, which makes the band print once per row; -1 for bands
    // printed once.
    int dataSet = -1;
    // Set for Header bands, so layoutPage keeps room for the band after them and does not leave a
    // header alone at the foot of a page.
    bool keepWithNext = false;
    std::vector<CompiledItem> items;
};

// A position in the body: an index into Impl::body and a row of that band's dataset. After
// normalize, body equal to body.size() means every band has been laid out.
struct Cursor
{
    int body = 0;
    int row = 0;
};

// Characters of the Latin scripts: their texts need no shaping, so a run
// of glyphs can be laid out from per-character advances.
constexpr char16_t kSimpleChars = 0x250;
constexpr char16_t kEllipsis = 0x2026;

// One entry per size and weight, with the caches simpleRun fills lazily: one slot for each
// character code below kSimpleChars.
struct FontInfo
{
    double size = 0;
    bool bold = false;
    QFont font;
    QFontMetricsF metrics{QFont()};
    QRawFont raw;
    // Looked up on first use; glyph 0 leaves the character to full shaping.
    std::vector<bool> known = std::vector<bool>(kSimpleChars, false);
    std::vector<quint32> glyphs = std::vector<quint32>(kSimpleChars, 0);
    std::vector<double> advances = std::vector<double>(kSimpleChars, 0);
    quint32 ellipsis = 0; // 0 when the font has no ellipsis character
    double ellipsisAdvance = 0;
};

// Paints onto a QPainter: the screen, a printer, Qt's PDF engine.
class PainterCanvas : public TReportCanvas
{
public:
    // Holds a reference, so the painter must outlive the canvas.
    explicit PainterCanvas(QPainter &painter)
        : m_painter(painter)
    {
    }
    void fillRect(const QRectF &rect, const QColor &color) override { m_painter.fillRect(rect, color); }
    void drawImage(const QRectF &rect, const QImage &image) override { m_painter.drawImage(rect, image); }
    // The text is not needed here: QPainter draws straight from the glyph indexes and positions.
    void drawGlyphs(const QPointF &origin, const QRawFont &font, const QList<quint32> &glyphs,
                    const QList<QPointF> &positions, const QString &, const QColor &color) override
    {
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        m_painter.setPen(color);
        m_painter.drawGlyphRun(origin, run);
    }
    void drawText(const QPointF &origin, const QFont &font, const QString &text, const QColor &color) override
    {
        m_painter.setPen(color);
        m_painter.setFont(font);
        m_painter.drawText(origin, text);
    }

private:
    QPainter &m_painter;
};

// Thrown while a report compiles; prepare catches it and hands its message to the caller, and
// itemValue catches it when re-evaluating a total.
class CompileError
{
public:
    explicit CompileError(QString text)
        : message(std::move(text))
    {
    }
    QString message;
};

} // namespace

struct TReport::Impl
{
    // A named source of rows: a query read whole at prepare, a TReportRowSource spooled through a
    // RowSpool, or rows handed over directly.
    struct DataSet
    {
        QString name;
        std::unique_ptr<Query> query;
        // Called with a query's rows once they are read, to change or add to them before anything
        // is compiled.
        std::function<void(RowSet &)> completeRows;
        std::unique_ptr<TReportRowSource> source;
        RowSet rows; // a spooled dataset keeps its columns here
        std::unique_ptr<RowSpool> spool;
        // The row Field nodes read; layoutPage and compiledOnRow set it before evaluating, and
        // prepare resets it to 0.
        int current = 0;

        // A spooled dataset serves rows from its spool; any other from rows.
        qsizetype count() const { return spool ? spool->count() : rows.rows.size(); }
        const QVector<QVariant> &row(qsizetype index) const { return spool ? spool->row(index) : rows.rows[index]; }
    };

    std::vector<std::unique_ptr<TReportBand>> bands;
    // Name and expression text pairs; names compare case-insensitively.
    QList<QPair<QString, QString>> variables;
    std::vector<DataSet> dataSets;

    // Prepared state.
    bool prepared = false;
    std::vector<Expr> exprs;
    std::vector<FontInfo> fonts;
    std::unique_ptr<CompiledBand> title, pageHeader, pageFooter;
    std::vector<CompiledBand> body;
    // Where each page starts, filled by prepare; its size is the page count.
    std::vector<Cursor> pageStarts;
    // Date and Time in expressions evaluate to these, fixed at prepare so every page shows the
    // same moment.
    QDate printDate;
    QTime printTime;
    double printableWidth = 0;  // units
    double printableHeight = 0; // units
    // 1-based, set by layoutPage and read by Page# nodes.
    int currentPage = 1;
    // Decoded pictures keyed by their raw bytes; a failed decode is kept too, as a null image.
    QHash<QByteArray, QImage> images;

    // Compiling.
    QString reportName;
    int dataSetIndex(const QString &name) const;
    QString variableText(const QString &name) const;
    int fontFor(double size, bool bold, const QString &family);
    void compileItem(const TReportItem &item, CompiledItem &out, const QString &family);
    int compileExpression(const QString &text, int depth);
    int parseExpression(Expr &e, const QString &text, qsizetype &pos, int depth);
    int parseTerm(Expr &e, const QString &text, qsizetype &pos, int depth);
    int parsePrimary(Expr &e, const QString &text, qsizetype &pos, int depth);
    bool isConstant(const Expr &e, int node) const;
    std::unique_ptr<CompiledBand> compileBand(const TReportBand &band, const QString &family);

    // Formatting, with what every value of a report shares: the default
    // locale's number formats and currency sign, and the text of each date.
    QLocale groupedLocale;
    QLocale plainLocale;
    QString currencySymbol;
    // Date texts keyed by Julian day; mutable because formatted, which fills it, is const.
    mutable QHash<qint64, QString> dateTexts;
    void startFormatting();
    QString formatted(const QVariant &v, const CompiledItem &item) const;

    // Evaluating and painting.
    QVariant eval(const Expr &e, int node) const;
    QVariant evalExpr(int expr) const
    {
        return eval(exprs[static_cast<size_t>(expr)], exprs[static_cast<size_t>(expr)].root);
    }
    QString itemText(const CompiledItem &item) const;
    int rowsOf(const CompiledBand &band) const;
    void normalize(Cursor &c) const;
    Cursor layoutPage(int page, Cursor start, TReportCanvas *canvas);
    void paintBand(TReportCanvas &canvas, const CompiledBand &band, double y);
    void paintText(TReportCanvas &canvas, const CompiledItem &item, double y);
    bool simpleRun(FontInfo &font, const QString &text, double &width);
    bool elideRun(const FontInfo &font, QString &text, double room, double &width);
    // Scratch lists filled by simpleRun and elideRun and passed to drawGlyphs by paintText; kept
    // here so each text reuses their storage.
    QList<quint32> runGlyphs;
    QList<QPointF> runPositions;
    // Printing and PDF export lay out many pages: plain Latin texts go out as
    // glyph runs, cut from the cached advances when too wide, skipping the
    // shaping QPainter does for each text. The screen paints one page at a
    // time and keeps QPainter's own text path.
    bool glyphRuns = false;
    const QImage *image(const QByteArray &data);
};

namespace {

// The returned reference points into the QList and stays valid only until that list next grows or
// changes.
TReportItem &appendItem(QList<TReportItem> &items, TReportItem::Kind kind, const QRectF &mm, const QString &text)
{
    TReportItem item;
    item.kind = kind;
    item.rect = mm;
    item.text = text;
    items.append(item);
    return items.last();
}

} // namespace

TReportItem &TReportBand::addText(const QRectF &mm, const QString &text)
{
    return appendItem(items, TReportItem::Text, mm, text);
}

TReportItem &TReportBand::addRule(double x, double y, double width, double thickness, const QColor &color)
{
    // A rule is a rectangle `width` by `thickness` mm that paintBand fills with the item's fill
    // colour.
    return appendItem(items, TReportItem::Rule, QRectF(x, y, width, thickness), QString()).fill(color);
}

TReportItem &TReportBand::addPicture(const QRectF &mm, const QString &expression)
{
    return appendItem(items, TReportItem::Picture, mm, expression);
}

QString FormatReportNumber(double value, const QString &displayFormat)
{
    static const QRegularExpression pattern(QStringLiteral("^%(\\d*)\\.(\\d+)([mnf])$"));
    QLocale locale;
    const QRegularExpressionMatch m = pattern.match(displayFormat);
    // A format that cannot be read prints the number with up to 15 significant digits.
    if (!m.hasMatch())
        return locale.toString(value, 'g', 15);
    const int decimals = m.captured(2).toInt();
    // A value that rounds to nothing prints without a minus sign.
    if (std::abs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0;
    // Example: -0.004 with "%.2n" is under 0.5 x 10^-2 = 0.005, so it was set to 0 and prints as
    // 0.00 rather than -0.00.
    const QChar kind = m.captured(3).at(0);
    // 'f' drops the group separator and 'n' and 'm' force it on, whatever the default locale's
    // options are.
    QLocale::NumberOptions options = locale.numberOptions();
    if (kind == u'f')
        options |= QLocale::OmitGroupSeparator;
    else
        options &= ~QLocale::OmitGroupSeparator;
    locale.setNumberOptions(options);
    if (kind == u'm')
        return locale.toCurrencyString(value, locale.currencySymbol(), decimals);
    return locale.toString(value, 'f', decimals);
}

QString ReportErrorText(const QString &error)
{
    return QStringLiteral("The report could not be prepared because of an error:\r\n\r\n") + error;
}

TReport::TReport(const QString &name, const QString &title)
    : m_name(name)
    , m_title(title)
    , d(std::make_unique<Impl>())
{
}

TReport::~TReport() = default;

// Bands are owned through unique_ptr, so the returned reference stays valid as more bands are
// added; adding one marks the report unprepared.
TReportBand &TReport::addBand(TReportBandKind kind, double heightMm, const QString &dataSet)
{
    auto band = std::make_unique<TReportBand>();
    band->kind = kind;
    band->height = heightMm;
    band->dataSet = dataSet;
    d->bands.push_back(std::move(band));
    d->prepared = false;
    return *d->bands.back();
}

// Names match case-insensitively; setting a name again replaces its expression.
void TReport::setVariable(const QString &name, const QString &expression)
{
    for (auto &v : d->variables) {
        if (v.first.compare(name, Qt::CaseInsensitive) == 0) {
            v.second = expression;
            return;
        }
    }
    d->variables.append({name, expression});
    d->prepared = false;
}

// A dataset whose name matches an existing one, ignoring case, is moved over it, which drops that
// dataset's rows, spool and source.
void TReport::setDataSet(const QString &name, std::unique_ptr<Query> query, std::function<void(RowSet &)> completeRows)
{
    Impl::DataSet ds;
    ds.name = name;
    ds.query = std::move(query);
    ds.completeRows = std::move(completeRows);
    for (auto &existing : d->dataSets) {
        if (existing.name.compare(name, Qt::CaseInsensitive) == 0) {
            existing = std::move(ds);
            return;
        }
    }
    d->dataSets.push_back(std::move(ds));
    d->prepared = false;
}

void TReport::setDataSet(const QString &name, std::unique_ptr<TReportRowSource> source)
{
    // Registers or resets the named dataset with no query, then stores the source in it; prepare
    // spools it and releases the source.
    setDataSet(name, std::unique_ptr<Query>());
    for (auto &existing : d->dataSets)
        if (existing.name.compare(name, Qt::CaseInsensitive) == 0)
            existing.source = std::move(source);
}

void TReport::setDataSet(const QString &name, RowSet rows)
{
    // Rows stored this way have no query or source, so prepare keeps them as they are.
    setDataSet(name, std::unique_ptr<Query>());
    for (auto &existing : d->dataSets)
        if (existing.name.compare(name, Qt::CaseInsensitive) == 0)
            existing.rows = std::move(rows);
}

// First case-insensitive match, or -1.
int TReport::Impl::dataSetIndex(const QString &name) const
{
    for (size_t i = 0; i < dataSets.size(); ++i)
        if (dataSets[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// parsePrimary calls this for any name that is not a function, a field or Date, Time or Page#, so
// an unknown name throws CompileError here.
QString TReport::Impl::variableText(const QString &name) const
{
    for (const auto &v : variables)
        if (v.first.compare(name, Qt::CaseInsensitive) == 0)
            return v.second;
    throw CompileError(QStringLiteral("Unknown variable \"%1\" in the report %2.").arg(name, reportName));
}

// Fonts are shared by every item with the same size and bold flag; the family is the one passed
// when the entry is first made, and prepare passes the same family for every item.
int TReport::Impl::fontFor(double size, bool bold, const QString &family)
{
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i].size == size && fonts[i].bold == bold)
            return static_cast<int>(i);
    FontInfo info;
    info.size = size;
    info.bold = bold;
    info.font = QFont(family);
    // Points to units: 8 pt is 8 x 25.4 / 72 = 2.822 mm, rounded to 282 units.
    info.font.setPixelSize(qRound(size * 25.4 / 72.0 * kUnitsPerMm));
    info.font.setBold(bold);
    info.font.setHintingPreference(QFont::PreferNoHinting);
    info.metrics = QFontMetricsF(info.font);
    info.raw = QRawFont::fromFont(info.font);
    if (info.raw.isValid()) {
        // The ellipsis is kept only when it maps to one non-zero glyph; otherwise ellipsis stays 0
        // and elideRun leaves cutting to Qt.
        const QList<quint32> ellipsis = info.raw.glyphIndexesForString(QString(QChar(kEllipsis)));
        if (ellipsis.size() == 1 && ellipsis.front()) {
            info.ellipsis = ellipsis.front();
            info.ellipsisAdvance = info.raw.advancesForGlyphIndexes(ellipsis).value(0).x();
        }
    }
    fonts.push_back(std::move(info));
    return static_cast<int>(fonts.size() - 1);
}

namespace {

void skipBlanks(const QString &text, qsizetype &pos)
{
    while (pos < text.size() && text[pos].isSpace())
        ++pos;
}

bool isNameChar(QChar c)
{
    // '#' counts as a name character so that Page# reads as one name.
    return c.isLetterOrNumber() || c == u'_' || c == u'#';
}

QString readName(const QString &text, qsizetype &pos)
{
    const qsizetype start = pos;
    while (pos < text.size() && isNameChar(text[pos]))
        ++pos;
    return text.mid(start, pos - start);
}

// A text between `quote` characters; a doubled quote stands for itself.
QString readQuoted(const QString &text, qsizetype &pos, QChar quote)
{
    QString out;
    // pos starts on the opening quote, skipped here, and ends just past the closing one, so
    // 'it''s' yields it's.
    ++pos;
    while (pos < text.size()) {
        if (text[pos] == quote) {
            if (pos + 1 < text.size() && text[pos + 1] == quote) {
                out += quote;
                pos += 2;
                continue;
            }
            ++pos;
            return out;
        }
        out += text[pos++];
    }
    throw CompileError(QStringLiteral("Unterminated text in the expression %1").arg(text));
}

int addNode(Expr &e, Node n)
{
    // Nodes are only ever appended, so indexes held in earlier nodes stay valid.
    e.nodes.push_back(std::move(n));
    return static_cast<int>(e.nodes.size() - 1);
}

} // namespace

// Reads one operand: a quoted text, a parenthesised expression, a number, SUM or TRIM, a dataset
// field, Date, Time, Page#, or a variable whose definition is parsed inline into the same Expr.
int TReport::Impl::parsePrimary(Expr &e, const QString &text, qsizetype &pos, int depth)
{
    skipBlanks(text, pos);
    if (pos >= text.size())
        throw CompileError(QStringLiteral("Incomplete expression %1 in the report %2.").arg(text, reportName));
    const QChar c = text[pos];
    if (c == u'\'') {
        Node n;
        n.value = readQuoted(text, pos, u'\'');
        return addNode(e, n);
    }
    if (c == u'(') {
        ++pos;
        const int inner = parseExpression(e, text, pos, depth);
        skipBlanks(text, pos);
        if (pos >= text.size() || text[pos] != u')')
            throw CompileError(QStringLiteral("Missing ')' in %1 in the report %2.").arg(text, reportName));
        ++pos;
        return inner;
    }
    if (c.isDigit()) {
        const qsizetype start = pos;
        while (pos < text.size() && (text[pos].isDigit() || text[pos] == u'.'))
            ++pos;
        Node n;
        n.value = text.mid(start, pos - start).toDouble();
        return addNode(e, n);
    }
    if (!isNameChar(c))
        throw CompileError(QStringLiteral("Unexpected \"%1\" in %2 in the report %3.").arg(c).arg(text, reportName));

    const QString name = readName(text, pos);
    skipBlanks(text, pos);
    if (pos < text.size() && text[pos] == u'(') {
        ++pos;
        const QString fn = name.toUpper();
        int result = -1;
        // SUM is computed now, at compile time, over every row of the dataset, skipping nulls, so
        // prepare loads the rows before compiling. The result is a Const node and folds like any
        // other constant.
        if (fn == u"SUM") {
            // The argument is a single primary that must resolve to a field; a variable defined as
            // a field also qualifies.
            const int field = parsePrimary(e, text, pos, depth);
            if (e.nodes[static_cast<size_t>(field)].op != Node::Field)
                throw CompileError(QStringLiteral("SUM needs a field in %1 in the report %2.").arg(text, reportName));
            const Node f = e.nodes[static_cast<size_t>(field)];
            double total = 0;
            const DataSet &summed = dataSets[static_cast<size_t>(f.dataSet)];
            for (qsizetype r = 0; r < summed.count(); ++r) {
                const QVariant &v = summed.row(r)[f.column];
                if (!v.isNull())
                    total += v.toDouble();
            }
            Node n;
            n.value = total;
            result = addNode(e, n);
        } else if (fn == u"TRIM") {
            Node n;
            n.op = Node::Trim;
            n.a = parseExpression(e, text, pos, depth);
            result = addNode(e, n);
        } else {
            throw CompileError(QStringLiteral("Unknown function %1 in the report %2.").arg(name, reportName));
        }
        skipBlanks(text, pos);
        if (pos >= text.size() || text[pos] != u')')
            throw CompileError(QStringLiteral("Missing ')' in %1 in the report %2.").arg(text, reportName));
        ++pos;
        return result;
    }
    if (pos < text.size() && text[pos] == u'.') {
        ++pos;
        skipBlanks(text, pos);
        // A column name that is not a plain name can be written in double quotes, as in
        // Sales."Unit price".
        const QString column = pos < text.size() && text[pos] == u'"' ? readQuoted(text, pos, u'"')
                                                                      : readName(text, pos);
        const int ds = dataSetIndex(name);
        if (ds < 0)
            throw CompileError(QStringLiteral("Unknown dataset \"%1\" in the report %2.").arg(name, reportName));
        // Column indexes come from rows.columns, which prepare fills for queries and spooled
        // sources alike.
        const int col = dataSets[static_cast<size_t>(ds)].rows.columnIndex(column);
        if (col < 0)
            throw CompileError(
                QStringLiteral("The dataset \"%1\" has no field \"%2\" (report %3).").arg(name, column, reportName));
        Node n;
        n.op = Node::Field;
        n.dataSet = ds;
        n.column = col;
        return addNode(e, n);
    }
    Node n;
    if (name.compare(u"Date", Qt::CaseInsensitive) == 0) {
        // Date and Time become constants of the preparation moment, so texts using only them fold
        // at compile time.
        n.value = printDate;
    } else if (name.compare(u"Time", Qt::CaseInsensitive) == 0) {
        n.value = printTime;
    } else if (name.compare(u"Page#", Qt::CaseInsensitive) == 0) {
        n.op = Node::Page;
    } else {
        // depth counts nested variable expansions; a chain such as A to B to A keeps expanding
        // until it reaches the limit and is reported as a self-reference.
        if (depth >= kMaxVariableDepth)
            throw CompileError(
                QStringLiteral("The variable \"%1\" refers to itself (report %2).").arg(name, reportName));
        const QString definition = variableText(name);
        qsizetype vpos = 0;
        // The definition's nodes go into this same Expr and must consume its whole text;
        // evaluation then never looks variables up.
        const int root = parseExpression(e, definition, vpos, depth + 1);
        skipBlanks(definition, vpos);
        if (vpos != definition.size())
            throw CompileError(QStringLiteral("The variable \"%1\" holds an unreadable value.").arg(name));
        return root;
    }
    return addNode(e, n);
}

int TReport::Impl::parseTerm(Expr &e, const QString &text, qsizetype &pos, int depth)
{
    skipBlanks(text, pos);
    // Unary minus binds tighter than + and - and may repeat: "--5" gives Neg(Neg(5)).
    if (pos < text.size() && text[pos] == u'-') {
        ++pos;
        Node n;
        n.op = Node::Neg;
        n.a = parseTerm(e, text, pos, depth);
        return addNode(e, n);
    }
    return parsePrimary(e, text, pos, depth);
}

int TReport::Impl::parseExpression(Expr &e, const QString &text, qsizetype &pos, int depth)
{
    // expression := term { (+ or -) term }, read left to right, so "a - b - c" builds Sub(Sub(a,
    // b), c). It stops at the first character that is not an operator and leaves pos there for the
    // caller to check.
    int left = parseTerm(e, text, pos, depth);
    for (;;) {
        skipBlanks(text, pos);
        if (pos >= text.size() || (text[pos] != u'+' && text[pos] != u'-'))
            return left;
        Node n;
        n.op = text[pos] == u'+' ? Node::Add : Node::Sub;
        ++pos;
        n.a = left;
        n.b = parseTerm(e, text, pos, depth);
        left = addNode(e, n);
    }
}

// An expression is constant when no Field or Page node is reached; SUM results, Date and Time are
// Const nodes, so they fold.
bool TReport::Impl::isConstant(const Expr &e, int node) const
{
    const Node &n = e.nodes[static_cast<size_t>(node)];
    switch (n.op) {
    case Node::Const:
        return true;
    case Node::Field:
    case Node::Page:
        return false;
    case Node::Add:
    case Node::Sub:
        return isConstant(e, n.a) && isConstant(e, n.b);
    case Node::Neg:
    case Node::Trim:
        return isConstant(e, n.a);
    }
    return false;
}

// Parses a whole text as one expression, appends it to exprs and returns its index; anything but
// blanks after it is an error. compileItem and itemValue pop the entry again when they needed only
// a value.
int TReport::Impl::compileExpression(const QString &text, int depth)
{
    Expr e;
    qsizetype pos = 0;
    e.root = parseExpression(e, text, pos, depth);
    skipBlanks(text, pos);
    if (pos != text.size())
        throw CompileError(QStringLiteral("Cannot read the expression [%1] in the report %2.").arg(text, reportName));
    exprs.push_back(std::move(e));
    return static_cast<int>(exprs.size() - 1);
}

// Evaluates recursively from `node`; fields read each DataSet's current row and Page reads
// currentPage, so results depend on where layoutPage or compiledOnRow left them.
QVariant TReport::Impl::eval(const Expr &e, int node) const
{
    const Node &n = e.nodes[static_cast<size_t>(node)];
    switch (n.op) {
    case Node::Const:
        return n.value;
    case Node::Field: {
        const DataSet &ds = dataSets[static_cast<size_t>(n.dataSet)];
        // Past the last row, as in an empty dataset, a field is null.
        if (ds.current < 0 || ds.current >= ds.count())
            return {};
        return ds.row(ds.current)[n.column];
    }
    case Node::Page:
        return currentPage;
    case Node::Add:
    case Node::Sub: {
        const QVariant a = eval(e, n.a);
        const QVariant b = eval(e, n.b);
        // + adds numbers, a null counting as 0, but joins texts when either side is neither a
        // number nor null: 2 + null gives 2, while 'No. ' + 5 joins 'No. ' with the text of 5. -
        // always subtracts as numbers.
        const bool numeric = (a.isNull() || IsNumberValue(a)) && (b.isNull() || IsNumberValue(b));
        if (n.op == Node::Add && !numeric)
            return formatValue(a, {}) + formatValue(b, {});
        return n.op == Node::Add ? a.toDouble() + b.toDouble() : a.toDouble() - b.toDouble();
    }
    case Node::Neg: {
        const QVariant a = eval(e, n.a);
        // Negating a null keeps it null, so a missing value stays blank.
        return a.isNull() ? QVariant() : QVariant(-a.toDouble());
    }
    case Node::Trim:
        return formatValue(eval(e, n.a), {}).trimmed();
    }
    return {};
}

void TReport::Impl::compileItem(const TReportItem &item, CompiledItem &out, const QString &family)
{
    out.source = &item;
    out.rect = toUnits(item.rect);
    // A picture item's whole text is one expression, whose value is the image's bytes; a rule
    // keeps only its rect.
    if (item.kind == TReportItem::Picture) {
        out.picture = compileExpression(item.text, 0);
        return;
    }
    if (item.kind != TReportItem::Text)
        return;
    out.font = fontFor(item.fontSize, item.isBold, family);
    out.number = parseNumberFormat(item.displayFormat);
    const QString &text = item.text;
    QString literal;
    qsizetype pos = 0;
    // The text is split at [ and ]: outside is literal, inside an expression; brackets do not nest
    // and the first ] closes. "Total: [SUM(S.Amount)] for [S.Name]" becomes one literal "Total: "
    // plus the formatted sum plus " for ", then one expression segment.
    while (pos < text.size()) {
        if (text[pos] != u'[') {
            literal += text[pos++];
            continue;
        }
        const qsizetype close = text.indexOf(u']', pos);
        if (close < 0)
            throw CompileError(QStringLiteral("Missing ']' in \"%1\" in the report %2.").arg(text, reportName));
        const int expr = compileExpression(text.mid(pos + 1, close - pos - 1), 0);
        const Expr &e = exprs[static_cast<size_t>(expr)];
        // A constant is formatted now with the item's display format and merged into the literal;
        // its Expr, the last one pushed, is removed again.
        if (isConstant(e, e.root)) {
            literal += formatValue(eval(e, e.root), item.displayFormat);
            exprs.pop_back();
        } else {
            if (!literal.isEmpty())
                out.segments.push_back({literal, -1});
            literal.clear();
            out.segments.push_back({QString(), expr});
        }
        pos = close + 1;
    }
    if (!literal.isEmpty())
        out.segments.push_back({literal, -1});
    out.constant = true;
    for (const Segment &s : out.segments)
        out.constant = out.constant && s.expr < 0;
    if (out.constant)
        out.constantText = out.segments.empty() ? QString() : out.segments.front().literal;
}

std::unique_ptr<CompiledBand> TReport::Impl::compileBand(const TReportBand &band, const QString &family)
{
    auto out = std::make_unique<CompiledBand>();
    out->source = &band;
    // Band height from mm to units.
    out->height = band.height * kUnitsPerMm;
    if (band.kind == TReportBandKind::MasterData) {
        out->dataSet = dataSetIndex(band.dataSet);
        if (out->dataSet < 0)
            throw CompileError(
                QStringLiteral("Unknown dataset \"%1\" in the report %2.").arg(band.dataSet, reportName));
    }
    out->keepWithNext = band.kind == TReportBandKind::Header;
    out->items.resize(static_cast<size_t>(band.items.size()));
    for (qsizetype i = 0; i < band.items.size(); ++i)
        compileItem(band.items[i], out->items[static_cast<size_t>(i)], family);
    return out;
}

bool TReport::prepare(QString &error)
{
    // Everything compiled before is dropped, so prepare can run again after bands, variables or
    // datasets change.
    d->prepared = false;
    d->exprs.clear();
    d->fonts.clear();
    d->title.reset();
    d->pageHeader.reset();
    d->pageFooter.reset();
    d->body.clear();
    d->pageStarts.clear();
    d->images.clear();
    d->reportName = m_name;
    try {
        for (auto &ds : d->dataSets) {
            // Datasets load before compiling because SUM reads their rows and fields look up their
            // columns at compile time.
            if (ds.query) {
                ds.query->open();
                ds.rows = ds.query->takeRows();
                ds.query->close();
                if (ds.completeRows)
                    ds.completeRows(ds.rows);
            } else if (ds.source) {
                // Spooled a window at a time: only the window is in memory.
                ds.rows = RowSet();
                ds.rows.columns = ds.source->columns();
                ds.spool = std::make_unique<RowSpool>();
                QString failure;
                if (!ds.spool->open(failure))
                    throw DbError(failure);
                RowSet window;
                while (ds.source->next(window)) {
                    if (!ds.spool->append(window, failure))
                        throw DbError(failure);
                    window = RowSet();
                }
                if (!ds.spool->finish(failure))
                    throw DbError(failure);
                // Read once: a later preparation lays out the same rows.
                ds.source.reset();
            }
            // A dataset with neither a query nor a source (given rows, or a spool from an earlier
            // preparation) keeps its rows and only has its current row reset.
            ds.current = 0;
        }
        const QDateTime now = QDateTime::currentDateTime();
        d->printDate = now.date();
        d->printTime = now.time();
        // Set before compiling and painting so formatted uses this preparation's default locale.
        d->startFormatting();
        for (const auto &band : d->bands) {
            std::unique_ptr<CompiledBand> compiled = d->compileBand(*band, fontFamily);
            // Only one title, page header and page footer are kept, a later band of a kind
            // replacing an earlier one; every other kind joins the body in the order added.
            switch (band->kind) {
            case TReportBandKind::ReportTitle:
                d->title = std::move(compiled);
                break;
            case TReportBandKind::PageHeader:
                d->pageHeader = std::move(compiled);
                break;
            case TReportBandKind::PageFooter:
                d->pageFooter = std::move(compiled);
                break;
            default:
                d->body.push_back(std::move(*compiled));
                break;
            }
        }
    } catch (const DbError &e) {
        error = e.text();
        qCWarning(lcReports).noquote() << "Report" << m_title << "not prepared:" << error;
        return false;
    } catch (const CompileError &e) {
        error = e.message;
        qCWarning(lcReports).noquote() << "Report" << m_title << "not prepared:" << error;
        return false;
    }

    // Pagination runs layoutPage with no canvas, which only advances the cursor. The do-while
    // records at least one page, so a report with no body rows still has a page with its title,
    // header and footer; each page takes at least one band row, so the loop ends.
    const QSizeF printable = printableSizeMm();
    d->printableWidth = printable.width() * kUnitsPerMm;
    d->printableHeight = printable.height() * kUnitsPerMm;
    Cursor c;
    d->normalize(c);
    int page = 0;
    do {
        d->pageStarts.push_back(c);
        c = d->layoutPage(page++, c, nullptr);
    } while (c.body < static_cast<int>(d->body.size()));
    // Pagination leaves current rows alone, but later evaluation starts from the first row either
    // way.
    for (auto &ds : d->dataSets)
        ds.current = 0;
    d->prepared = true;
    return true;
}

// For a spooled dataset the rows are copied from the spool into rows whenever the counts differ,
// as on the first call, which puts the whole dataset in memory for the caller.
const RowSet *TReport::dataSetRows(const QString &name) const
{
    const int index = d->dataSetIndex(name);
    if (index < 0)
        return nullptr;
    Impl::DataSet &ds = d->dataSets[static_cast<size_t>(index)];
    if (ds.spool && ds.rows.rows.size() != ds.spool->count()) {
        ds.rows.rows.clear();
        for (qsizetype r = 0; r < ds.spool->count(); ++r)
            ds.rows.rows.append(ds.spool->row(r));
    }
    return &ds.rows;
}

qsizetype TReport::dataSetRowCount(const QString &name) const
{
    const int index = d->dataSetIndex(name);
    return index < 0 ? 0 : d->dataSets[static_cast<size_t>(index)].count();
}

QList<const TReportBand *> TReport::bands() const
{
    QList<const TReportBand *> out;
    for (const auto &band : d->bands)
        out << band.get();
    return out;
}

namespace {

// The compiled form of an item of a prepared report, with its band's
// dataset on `row`; nullptr for an item the report does not hold.
const CompiledItem *compiledOnRow(TReport::Impl &d, const TReportItem &item, int row)
{
    // Looks through the title, page header, page footer and body bands; setting the band's dataset
    // row is how the following evaluation reads that row, and a negative row leaves the current
    // row as it is.
    std::vector<const CompiledBand *> compiled{d.title.get(), d.pageHeader.get(), d.pageFooter.get()};
    for (const CompiledBand &band : d.body)
        compiled.push_back(&band);
    for (const CompiledBand *band : compiled) {
        if (!band)
            continue;
        for (const CompiledItem &ci : band->items) {
            if (ci.source != &item)
                continue;
            if (band->dataSet >= 0 && row >= 0)
                d.dataSets[static_cast<size_t>(band->dataSet)].current = row;
            return &ci;
        }
    }
    return nullptr;
}

} // namespace

QString TReport::itemText(const TReportItem &item, int row) const
{
    const CompiledItem *ci = compiledOnRow(*d, item, row);
    return ci ? d->itemText(*ci) : QString();
}

// Picture items give their expression's value; an item with exactly one expression gives that
// value raw, without the literal text around it or the display format; a constant item with one
// bracket pair is evaluated again; anything else gives the printed text.
QVariant TReport::itemValue(const TReportItem &item, int row) const
{
    const CompiledItem *ci = compiledOnRow(*d, item, row);
    if (!ci)
        return {};
    if (ci->picture >= 0)
        return d->evalExpr(ci->picture);
    int expr = -1;
    int expressions = 0;
    for (const Segment &s : ci->segments)
        if (s.expr >= 0) {
            expr = s.expr;
            ++expressions;
        }
    if (expressions == 1)
        return d->evalExpr(expr);
    // A constant expression (a total) was folded into its printed text
    // when compiled; its value is computed again.
    const QString &text = item.text;
    const qsizetype open = text.indexOf(u'[');
    const qsizetype close = text.lastIndexOf(u']');
    // Only a text with a single [...] qualifies: "[SUM(S.Amount)]" gives the number, while "[1]
    // and [2]" falls through to the text.
    if (ci->constant && open >= 0 && close > open && text.indexOf(u'[', open + 1) < 0) {
        try {
            // Pushed and popped right away, so exprs keeps the indexes segments refer to.
            const int folded = d->compileExpression(text.mid(open + 1, close - open - 1), 0);
            const QVariant value = d->evalExpr(folded);
            d->exprs.pop_back();
            return value;
        } catch (const CompileError &e) {
            qCWarning(lcReports).noquote() << "A total of report" << m_title << "shows its printed text:" << e.message;
            return d->itemText(*ci);
        }
    }
    return d->itemText(*ci);
}

int TReport::pageCount() const
{
    // 0 until prepare has succeeded.
    return static_cast<int>(d->pageStarts.size());
}

QSizeF TReport::pageSizeMm() const
{
    return pageSize.size(QPageSize::Millimeter);
}

QSizeF TReport::printableSizeMm() const
{
    const QSizeF page = pageSizeMm();
    // Page size less the margins: 210 x 297 mm with 10 mm margins on every side gives 190 x 277
    // mm.
    return {page.width() - margins.left() - margins.right(), page.height() - margins.top() - margins.bottom()};
}

int TReport::Impl::rowsOf(const CompiledBand &band) const
{
    // Bands without a dataset count as one row, so they print once.
    return band.dataSet < 0 ? 1 : static_cast<int>(dataSets[static_cast<size_t>(band.dataSet)].count());
}

void TReport::Impl::normalize(Cursor &c) const
{
    // Moves to the next band while the row is past the current band's last row; a data band with
    // no rows is skipped entirely. A band of 3 rows with row 3 moves on to the next band's row 0.
    while (c.body < static_cast<int>(body.size()) && c.row >= rowsOf(body[static_cast<size_t>(c.body)])) {
        ++c.body;
        c.row = 0;
    }
}

// Lays out one page from `start` and returns where the next page starts;
// paints it as well when a canvas is given.
Cursor TReport::Impl::layoutPage(int page, Cursor start, TReportCanvas *canvas)
{
    // Page# reads currentPage, so it is set before any band is painted.
    currentPage = page + 1;
    double y = 0;
    // The title prints only on the first page, above the page header.
    if (page == 0 && title) {
        if (canvas)
            paintBand(*canvas, *title, y);
        y += title->height;
    }
    if (pageHeader) {
        if (canvas)
            paintBand(*canvas, *pageHeader, y);
        y += pageHeader->height;
    }
    // Body bands must end where the footer begins: with printableHeight 27700 and a 1000-unit
    // footer, by 26700.
    const double limit = printableHeight - (pageFooter ? pageFooter->height : 0);
    const double top = y;
    Cursor c = start;
    normalize(c);
    while (c.body < static_cast<int>(body.size())) {
        const CompiledBand &band = body[static_cast<size_t>(c.body)];
        double need = band.height;
        // A header also needs room for one row of the band after it, unless that band has no rows,
        // so it is not left alone at the foot of a page.
        if (band.keepWithNext && c.body + 1 < static_cast<int>(body.size())
            && rowsOf(body[static_cast<size_t>(c.body) + 1]) > 0)
            need += body[static_cast<size_t>(c.body) + 1].height;
        // A band taller than a page still prints, alone on its page.
        if (y + need > limit + kEpsilon && y > top + kEpsilon)
            break;
        // Without a canvas only the cursor advances; this is how prepare finds page starts.
        if (canvas) {
            // Field nodes in this band read the row selected here.
            if (band.dataSet >= 0)
                dataSets[static_cast<size_t>(band.dataSet)].current = c.row;
            paintBand(*canvas, band, y);
        }
        y += band.height;
        ++c.row;
        normalize(c);
    }
    // The footer sits at the bottom of the printable area whatever the body's height, and is
    // painted only with a canvas.
    if (pageFooter && canvas)
        paintBand(*canvas, *pageFooter, printableHeight - pageFooter->height);
    return c;
}

QString TReport::Impl::itemText(const CompiledItem &item) const
{
    if (item.constant)
        return item.constantText;
    // A lone expression segment is formatted directly, with no joined string built.
    if (item.segments.size() == 1)
        return formatted(evalExpr(item.segments.front().expr), item);
    QString text;
    for (const Segment &s : item.segments)
        text += s.expr < 0 ? s.literal : formatted(evalExpr(s.expr), item);
    return text;
}

void TReport::Impl::startFormatting()
{
    // Both locales start from the default one: groupedLocale always shows group separators and
    // plainLocale never does; the date cache is cleared because the locale may have changed since
    // the last preparation.
    QLocale locale;
    currencySymbol = locale.currencySymbol();
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    groupedLocale = locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    plainLocale = locale;
    dateTexts.clear();
}

// As formatValue and FormatReportNumber do, with the format read once and
// each date's text made once.
QString TReport::Impl::formatted(const QVariant &v, const CompiledItem &item) const
{
    if (v.isNull())
        return {};
    const NumberFormat &f = item.number;
    // Numbers with a readable format follow FormatReportNumber's rules without parsing the format
    // again: 1234.5 with "%.2f" gives 1234.50 from plainLocale in a locale with a point decimal
    // separator.
    if (f.kind && IsNumberValue(v)) {
        double value = v.toDouble();
        if (std::abs(value) < 0.5 * std::pow(10.0, -f.decimals))
            value = 0;
        if (f.kind == 'm')
            return groupedLocale.toCurrencyString(value, currencySymbol, f.decimals);
        return (f.kind == 'f' ? plainLocale : groupedLocale).toString(value, 'f', f.decimals);
    }
    // Each day is formatted once and reused, so a column of repeated dates formats each distinct
    // date once.
    if (v.metaType().id() == QMetaType::QDate) {
        const qint64 day = v.toDate().toJulianDay();
        auto known = dateTexts.constFind(day);
        if (known == dateTexts.constEnd())
            known = dateTexts.insert(day, formatValue(v, {}));
        return *known;
    }
    // Other values, and numbers whose format could not be read, go through formatValue.
    return formatValue(v, item.source->displayFormat);
}

const QImage *TReport::Impl::image(const QByteArray &data)
{
    // Empty bytes give no image without a decode.
    if (data.isEmpty())
        return nullptr;
    auto it = images.find(data);
    if (it == images.end()) {
        QImage decoded;
        decoded.loadFromData(data);
        it = images.insert(data, decoded);
    }
    // A failed decode stays cached as a null image, so the same bytes are not decoded again, and
    // both cases give nullptr.
    return it->isNull() ? nullptr : &*it;
}

// Fills runGlyphs and runPositions for a text of plain Latin characters
// the font has; false leaves the text to QPainter's shaping. Reports are
// long lists of short texts, and shaping each one twice (to measure and to
// draw) would cost most of the time of a large report.
bool TReport::Impl::simpleRun(FontInfo &font, const QString &text, double &width)
{
    // Without a valid raw font there are no glyph indexes to cache.
    if (!font.raw.isValid())
        return false;
    // The lists are sized to the text and filled in place; when this returns false they hold
    // partial contents that paintText does not use.
    runGlyphs.resize(text.size());
    runPositions.resize(text.size());
    double x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Characters outside the Latin range may need shaping, so the whole text goes to Qt.
        if (c >= kSimpleChars)
            return false;
        if (!font.known[c]) {
            const QList<quint32> glyph = font.raw.glyphIndexesForString(QString(QChar(c)));
            // A character mapping to more than one glyph, or to none, is cached as glyph 0 and
            // sends every text containing it to Qt.
            font.glyphs[c] = glyph.size() == 1 ? glyph.front() : 0;
            if (font.glyphs[c])
                font.advances[c] = font.raw.advancesForGlyphIndexes(glyph).value(0).x();
            font.known[c] = true;
        }
        if (!font.glyphs[c])
            return false;
        runGlyphs[i] = font.glyphs[c];
        // Positions are relative to the run's origin, each glyph starting where the previous
        // advance ended: "Ab" with advances 200 and 180 gives x 0 and 200, and width 380.
        runPositions[i] = QPointF(x, 0);
        x += font.advances[c];
    }
    width = x;
    return true;
}

// Cuts a simple run wider than `room` as QFontMetricsF::elidedText does:
// the characters that fit before an ellipsis, measured with the cached
// advances instead of shaping the text three times. False leaves it to Qt.
bool TReport::Impl::elideRun(const FontInfo &font, QString &text, double room, double &width)
{
    // Without an ellipsis glyph the cut is left to QFontMetricsF.
    if (!font.ellipsis)
        return false;
    // A text of one character is left as it is, even when wider than room.
    if (text.size() <= 1)
        return true;
    const double available = room - font.ellipsisAdvance;
    // Not even the ellipsis fits, so the text becomes empty and paintText draws nothing.
    if (available < 0) {
        text.clear();
        runGlyphs.clear();
        runPositions.clear();
        width = 0;
        return true;
    }
    qsizetype kept = 0;
    double x = font.advances[text[0].unicode()];
    // Four characters of 10 units with 25 available: x goes 10, 20, 30 and stops with kept at 2,
    // so "AB" stays and the ellipsis starts at x 20.
    while (kept + 1 < text.size() && x < available)
        x += font.advances[text[++kept].unicode()];
    text.truncate(kept);
    text += QChar(kEllipsis);
    runGlyphs.resize(kept + 1);
    runPositions.resize(kept + 1);
    runGlyphs[kept] = font.ellipsis;
    // runPositions[kept] still holds where character `kept` started in simpleRun, which is where
    // the ellipsis goes.
    width = runPositions[kept].x() + font.ellipsisAdvance;
    return true;
}

void TReport::Impl::paintText(TReportCanvas &canvas, const CompiledItem &item, double y)
{
    const TReportItem &src = *item.source;
    const QRectF box = item.rect.translated(0, y);
    // The fill is drawn before the text, so the text lies on top.
    if (src.fillColor.isValid())
        canvas.fillRect(box, src.fillColor);
    QString text = itemText(item);
    if (text.isEmpty())
        return;
    FontInfo &font = fonts[static_cast<size_t>(item.font)];
    const QFontMetricsF &fm = font.metrics;
    const double room = box.width() - 2 * kGapX;
    double width = 0;
    bool simple = simpleRun(font, text, width);
    // A too-wide simple run is cut with the cached advances only when glyph runs are on; otherwise
    // it falls to Qt's measuring and elision below.
    if (simple && width > room)
        simple = glyphRuns && elideRun(font, text, room, width);
    if (!simple) {
        width = fm.horizontalAdvance(text);
        if (width > room) {
            text = fm.elidedText(text, Qt::ElideRight, room);
            width = fm.horizontalAdvance(text);
        }
    }
    double x = box.left() + kGapX;
    // Left-aligned by default; right alignment ends the text kGapX before the box's right edge,
    // and centring uses the whole box width.
    if (src.alignment & Qt::AlignRight)
        x = box.right() - kGapX - width;
    else if (src.alignment & Qt::AlignHCenter)
        x = box.left() + (box.width() - width) / 2;
    // Top alignment puts the baseline one ascent below the top gap; centring places ascent plus
    // descent in the middle: box height 500, ascent 280, descent 70 gives top + 75 + 280 = top +
    // 355.
    double baseline = box.top() + kGapY + fm.ascent();
    if (src.alignment & Qt::AlignBottom)
        baseline = box.bottom() - kGapY - fm.descent();
    else if (src.alignment & Qt::AlignVCenter)
        baseline = box.top() + (box.height() - fm.ascent() - fm.descent()) / 2 + fm.ascent();
    // A simple run that fits while glyph runs are off still goes through drawText, with its width
    // taken from the cached advances for alignment.
    if (simple && glyphRuns)
        canvas.drawGlyphs(QPointF(x, baseline), font.raw, runGlyphs, runPositions, text, src.textColor);
    else
        canvas.drawText(QPointF(x, baseline), font.font, text, src.textColor);
}

void TReport::Impl::paintBand(TReportCanvas &canvas, const CompiledBand &band, double y)
{
    // Items paint in their order, so later items lie over earlier ones; y is the band's top in
    // page units.
    for (const CompiledItem &item : band.items) {
        switch (item.source->kind) {
        case TReportItem::Text:
            paintText(canvas, item, y);
            break;
        case TReportItem::Rule:
            canvas.fillRect(item.rect.translated(0, y), item.source->fillColor);
            break;
        case TReportItem::Picture:
            // An empty or undecodable picture is skipped.
            if (const QImage *img = image(evalExpr(item.picture).toByteArray()))
                canvas.drawImage(item.rect.translated(0, y), *img);
            break;
        }
    }
}

void TReport::renderPage(QPainter &painter, int page, double pixelsPerMm) const
{
    // An unprepared report or a page out of range paints nothing.
    if (!d->prepared || page < 0 || page >= pageCount())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Units to device pixels: at 96 dpi pixelsPerMm is 3.78, so each unit is 0.0378 pixel.
    painter.scale(pixelsPerMm / kUnitsPerMm, pixelsPerMm / kUnitsPerMm);
    PainterCanvas canvas(painter);
    // Replays the page from its stored start; although this method is const, layoutPage changes
    // current rows and currentPage through d.
    d->layoutPage(page, d->pageStarts[static_cast<size_t>(page)], &canvas);
    painter.restore();
}

bool TReport::print(QPagedPaintDevice &device, int first, int last) const
{
    if (!d->prepared)
        return false;
    // Pages are numbered from 1: a negative or too large last means the last page, and a first
    // below 1 means page 1.
    if (last < 0 || last > pageCount())
        last = pageCount();
    first = std::max(first, 1);
    device.setPageLayout(QPageLayout(pageSize, QPageLayout::Portrait, margins, QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // Logical dots per inch over 25.4 mm per inch.
    const double pixelsPerMm = device.logicalDpiX() / 25.4;
    // Glyph runs are on only while printing or exporting; renderPage on its own leaves them off.
    d->glyphRuns = true;
    for (int page = first; page <= last; ++page) {
        if (page > first)
            device.newPage();
        renderPage(painter, page - 1, pixelsPerMm);
    }
    d->glyphRuns = false;
    return painter.end();
}

// Our own writer rather than QPdfWriter: Qt's PDF engine sets up a new
// compressor for every page and lays every glyph out on its own, which made
// a year of transactions take several times longer than its query. The file
// is an export's like any other (TExportFile).
bool TReport::exportPdf(const QString &fileName, QString &error) const
{
    if (!d->prepared) {
        error = ExportFileError(fileName, QStringLiteral("The report is not prepared."));
        return false;
    }
    TExportFile file(fileName);
    bool written = file.open(error);
    if (written) {
        // The writer takes the same units layoutPage paints in, measured from the top-left margin.
        TPdfWriter writer(file.device(), pageSizeMm(), QPointF(margins.left(), margins.top()), kUnitsPerMm);
        writer.setTitle(m_title);
        writer.setCreator(QStringLiteral("Quorbel"));
        // begin starts page 1, and newPage is called before each later page.
        writer.begin();
        d->glyphRuns = true;
        for (int page = 0; page < pageCount(); ++page) {
            if (page > 0)
                writer.newPage();
            d->layoutPage(page, d->pageStarts[static_cast<size_t>(page)], &writer);
        }
        d->glyphRuns = false;
        // The writer lives in this block, so it is destroyed before the file is committed.
        if (!writer.end()) {
            const QFile &device = file.device();
            error = ExportFileError(fileName,
                                    device.error() != QFileDevice::NoError
                                        ? device.errorString()
                                        : QStringLiteral("Not all of it reached the disk."));
            written = false;
        }
    }
    // The file is committed only when every write succeeded; any failure is logged with its error
    // text.
    if (!written || !file.commit(error)) {
        qCWarning(lcReports).noquote() << "Report" << m_title << "not exported:" << error;
        return false;
    }
    return true;
}
