/*
 * Tests the report engine. It covers how bands are paginated over held and spooled rows, whether
 * the row spool gives values back unchanged, and keeping a list header with its first row. It also
 * covers number formatting per locale, expression evaluation, layout and database errors, preview
 * navigation and PDF export. Each test builds its report in code from bands and text boxes,
 * prepares it, then checks pages through PageRecorder, which gives the texts drawn on a page with
 * their positions in millimetres. PDF checks read the exported file back with the poppler command
 * line tools, compare its text in reading order, and compare each rasterised page with the same
 * page painted by the engine through QPainter. Only formatsNumbers touches process-wide state, the
 * default locale, and it puts the C locale back.
 */
#include "BookFixture.h"
#include "ModalDriver.h"
#include "PageRecorder.h"
#include "ReportEngine.h"
#include "ReportPreview.h"
#include "RowSpool.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// Numbered rows a few at a time, as a long query gives them.
class NumberSource : public TReportRowSource
{
public:
    explicit NumberSource(int rows)
        : m_rows(rows)
    {
    }
    QStringList columns() const override { return {QStringLiteral("N")}; }
    // Fills `rows` with at most 7 values per call, continuing from m_next, and returns false once
    // nothing is left. For 20 rows the calls give 7, 7 and 6 rows, and the fourth call returns
    // false.
    bool next(RowSet &rows) override
    {
        // The column list is set on every call, so each block stands alone for the caller.
        rows.columns = columns();
        for (int i = 0; i < 7 && m_next <= m_rows; ++i)
            rows.rows.append({QVariant(m_next++)});
        return !rows.rows.isEmpty();
    }

private:
    int m_rows;
    int m_next = 1;
};

// A report of `rows` numbered lines: 12 mm title, 6 mm page header, 5 mm
// lines, 10 mm summary, 7 mm page footer on a Letter page with 10 mm
// margins (259.4 mm high inside them). Spooled: the rows come from a
// source, not held.
std::unique_ptr<TReport> numberedReport(int rows, bool spooled = false)
{
    auto report = std::make_unique<TReport>(QStringLiteral("Numbers"), QStringLiteral("Numbers"));
    report->addBand(TReportBandKind::ReportTitle, 12).addText(QRectF(0, 0, 195.9, 6), QStringLiteral("Title"));
    report->addBand(TReportBandKind::PageHeader, 6).addText(QRectF(0, 0, 50, 5), QStringLiteral("Caption")).bold();
    report->addBand(TReportBandKind::MasterData, 5, QStringLiteral("DS"))
        .addText(QRectF(0, 0, 50, 5), QStringLiteral("[DS.\"N\"]"));
    report->addBand(TReportBandKind::ReportSummary, 10)
        .addText(QRectF(0, 0, 100, 10), QStringLiteral("Total [SUM(DS.\"N\")]"));
    report->addBand(TReportBandKind::PageFooter, 7)
        .addText(QRectF(175.9, 1.5, 20, 5), QStringLiteral("Page [Page#]"))
        .align(Qt::AlignRight | Qt::AlignTop);
    // A spooled report gets a source object that the engine pulls from; otherwise the whole RowSet
    // is built here and handed over at once.
    if (spooled) {
        report->setDataSet(QStringLiteral("DS"), std::make_unique<NumberSource>(rows));
        return report;
    }
    RowSet rs;
    rs.columns = {QStringLiteral("N")};
    for (int i = 1; i <= rows; ++i)
        rs.rows.append({QVariant(i)});
    report->setDataSet(QStringLiteral("DS"), rs);
    return report;
}

int pdfPageCount(const QByteArray &pdf)
{
    // Counts page objects in the raw bytes: "/Type /Page" followed by anything but "s", so the
    // "/Pages" tree nodes are not counted.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    // fromLatin1 maps every byte to one character, so binary stream data cannot break the
    // conversion.
    return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

// Poppler (poppler-utils) reads the PDFs back as any viewer would.
QByteArray runPoppler(const QString &tool, const QStringList &args)
{
    const QString path = QStandardPaths::findExecutable(tool);
    // A missing tool gives an empty result rather than a crash, and the callers' comparisons then
    // fail with the warning in the log.
    if (path.isEmpty()) {
        qWarning("%s is missing: install poppler-utils (scripts/deps.sh)", qPrintable(tool));
        return {};
    }
    QProcess p;
    p.start(path, args);
    // Waits at most 60 s. A timeout, a crash or a non-zero exit all yield an empty array rather
    // than partial output.
    p.waitForFinished(60000);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}

// The text of each page, in reading order.
QStringList pdfPageTexts(const QString &file)
{
    // With "-" pdftotext writes to standard output and ends every page with a form feed, so
    // splitting on it gives one extra, empty element.
    QStringList pages = QString::fromUtf8(runPoppler(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}))
                            .split(u'\f');
    // If poppler gave nothing, the split yields one empty string and this leaves an empty list,
    // which the page-count checks catch.
    pages.removeLast(); // after the last page's form feed
    return pages;
}

// Page `page` (1-based) as poppler draws it at `dpi`.
QImage pdfPageImage(const QString &file, int page, int dpi)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("page"));
    // -f and -l both name the same page, and -singlefile drops the page-number suffix, so the
    // image lands at exactly `out` plus ".png".
    runPoppler(QStringLiteral("pdftoppm"),
               {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                file, out});
    // The image is loaded before the temporary directory is removed on return. RGB32 is required
    // because isInk reads each scanline as QRgb values.
    return QImage(out + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// The same page painted by the engine with QPainter, as the preview does.
QImage paintedPage(const TReport &report, int page, int dpi)
{
    // At 100 dpi this is about 3.937 pixels per mm, so a 215.9 mm wide page becomes qRound(850.0)
    // = 850 pixels, the same grid pdftoppm uses.
    const double pixelsPerMm = dpi / 25.4;
    const QSizeF mm = report.pageSizeMm();
    QImage image(qRound(mm.width() * pixelsPerMm), qRound(mm.height() * pixelsPerMm), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // renderPage draws relative to the printable area, so the painter is first moved past the
    // margins to match the full page poppler renders.
    p.translate(report.margins.left() * pixelsPerMm, report.margins.top() * pixelsPerMm);
    // `page` is 1-based like poppler's, and renderPage takes a 0-based index.
    report.renderPage(p, page - 1, pixelsPerMm);
    p.end();
    return image;
}

bool isInk(const QImage &image, int x, int y)
{
    // A pixel counts as ink when its grey level is below half. There is no bounds check, so
    // callers keep x and y inside the image.
    return qGray(reinterpret_cast<const QRgb *>(image.constScanLine(y))[x]) < 128;
}

// The dark pixels of `a` with no dark pixel of `b` within `reach` pixels,
// and how many dark pixels `a` has: the two rasterizers differ at the edges
// of glyphs and pictures, but what is drawn, and where, must be the same.
QPair<int, int> strayInk(const QImage &a, const QImage &b, int reach)
{
    // Each dark pixel of `a` searches a square of (2 * reach + 1) pixels on a side in `b`, clipped
    // at the edges, and stops at the first dark pixel found.
    int stray = 0;
    int ink = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (!isInk(a, x, y))
                continue;
            ++ink;
            bool near = false;
            for (int ny = std::max(0, y - reach); ny <= std::min(b.height() - 1, y + reach) && !near; ++ny)
                for (int nx = std::max(0, x - reach); nx <= std::min(b.width() - 1, x + reach) && !near; ++nx)
                    near = isInk(b, nx, ny);
            // A pixel with no dark neighbour in `b` means something drawn in `a` is missing from
            // `b` or sits elsewhere there.
            stray += near ? 0 : 1;
        }
    return {stray, ink};
}

} // namespace

// Each private slot is run by QtTest as one test; a slot with a _data twin runs once per row that
// twin adds.
class TestReportEngine : public QObject
{
    Q_OBJECT

private slots:
    void paginatesBands_data();
    void paginatesBands();
    void spoolGivesEveryValueBack();
    void keepsListHeaderWithItsFirstRow();
    void formatsNumbers_data();
    void formatsNumbers();
    void evaluatesExpressions();
    void refusesUnreadableLayout();
    void databaseErrorShowsMessageAndNoPreview();
    void previewNavigatesPages();
    void exportsMultiPagePdf();
    void pdfPagesLookAsPainted();
    void pdfKeepsTextsOfOtherScripts();
};

void TestReportEngine::paginatesBands_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("summaryAlone");
    QTest::addColumn<bool>("spooled");
    // Page 1 holds 46 lines, the pages after it 49 each.
    QTest::newRow("no rows") << 0 << 1 << false << false;
    // 140 = 46 + 49 + 45: the 45 lines on page 3 take 225 mm of the 246.4 mm there, leaving 21.4
    // mm, enough for the 10 mm summary.
    QTest::newRow("summary fits under the last line") << 140 << 3 << false << false;
    // 144 = 46 + 49 + 49: page 3 is full, with 1.4 mm left, so the summary opens page 4 with no
    // lines above it.
    QTest::newRow("summary moves to a page of its own") << 144 << 4 << true << false;
    // The same from a source: the rows are spooled and read back per page.
    QTest::newRow("spooled, no rows") << 0 << 1 << false << true;
    QTest::newRow("spooled, summary on a page of its own") << 144 << 4 << true << true;
    // 600 = 46 + 11 × 49 + 15, which gives 13 pages with the summary under the last 15 lines. That
    // takes enough calls to the source (7 rows each) to fill several spool blocks.
    QTest::newRow("spooled over several blocks") << 600 << 13 << false << true;
}

void TestReportEngine::paginatesBands()
{
    QFETCH(int, rows);
    QFETCH(int, pages);
    QFETCH(bool, summaryAlone);
    QFETCH(bool, spooled);
    auto report = numberedReport(rows, spooled);
    QString error;
    QVERIFY2(report->prepare(error), qPrintable(error));
    QCOMPARE(report->pageCount(), pages);
    // The row count must match the rows given even when they were spooled and never held whole.
    QCOMPARE(report->dataSetRowCount(QStringLiteral("DS")), rows);

    PageRecorder rec;
    // `expected` carries across pages, so a line lost or repeated at a page break fails the
    // comparison.
    int expected = 1;
    for (int page = 0; page < pages; ++page) {
        rec.record(*report, page);
        const QStringList s = rec.strings();
        QCOMPARE(s.count(QStringLiteral("Title")), page == 0 ? 1 : 0);
        QCOMPARE(s.count(QStringLiteral("Caption")), 1);
        QCOMPARE(s.count(QStringLiteral("Page %1").arg(page + 1)), 1);
        // The caption sits under the title on page 1 and at the top after it.
        const double captionTop = rec.find(QStringLiteral("Caption"))->mm.y();
        // Page 1 has the 12 mm title above the caption; later pages start with the page header.
        QVERIFY(page == 0 ? captionTop > 12 && captionTop < 18 : captionTop < 6);
        // The footer sits at the bottom of the printable area.
        QVERIFY(rec.find(QStringLiteral("Page %1").arg(page + 1))->mm.y() > 259.4 - 7);
        double lastLineY = 0;
        for (const RecordedText &t : rec.texts) {
            bool isNumber = false;
            const int n = t.text.toInt(&isNumber);
            if (!isNumber)
                continue;
            QCOMPARE(n, expected++);
            // Lines must go down the page in order and stay clear of the 7 mm footer, whose top is
            // at 259.4 - 7 = 252.4 mm.
            QVERIFY(t.mm.y() > lastLineY);
            QVERIFY(t.mm.y() < 259.4 - 7);
            lastLineY = t.mm.y();
        }
        // The sum of 1..rows, e.g. 144 * 145 / 2 = 10440 for 144 rows.
        const QString total = QStringLiteral("Total %1").arg(rows * (rows + 1) / 2);
        const bool last = page == pages - 1;
        QCOMPARE(s.count(total), last ? 1 : 0);
        if (last) {
            QVERIFY(rec.find(total)->mm.y() > lastLineY);
            // lastLineY stays 0 only when no number line was drawn on the last page, which must
            // happen exactly when the summary stands alone or there are no rows.
            QCOMPARE(lastLineY == 0, summaryAlone || rows == 0);
        }
    }
    QCOMPARE(expected, rows + 1);
    // Read back whole, the rows are those the source gave.
    const RowSet *all = report->dataSetRows(QStringLiteral("DS"));
    QCOMPARE(all->rows.size(), rows);
    if (rows > 0)
        QCOMPARE(all->rows.last().first().toInt(), rows);
}

// Every kind of value a statement gives comes back from the spool as it
// went in, past the repeated values it keeps once and across its blocks.
void TestReportEngine::spoolGivesEveryValueBack()
{
    // The same 3000-byte array is stored at index 9 and again as the last row, so a value kept
    // once must still come back for both rows.
    const QByteArray icon(3000, 'x');
    RowSet rows;
    rows.columns = {QStringLiteral("V")};
    const QList<QVariant> kinds{QVariant(),
                                QVariant(true),
                                QVariant(-7),
                                QVariant(Q_INT64_C(1) << 40),
                                QVariant(12.345),
                                QVariant(QDate(2026, 2, 28)),
                                QVariant(QTime(13, 14, 15, 160)),
                                QVariant(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5))),
                                QVariant(QStringLiteral("Café")),
                                QVariant(icon),
                                QVariant(QByteArray("other"))};
    for (const QVariant &v : kinds)
        rows.rows.append({v});
    // More different texts than it keeps once.
    for (int i = 0; i < 5000; ++i)
        rows.rows.append({QVariant(QStringLiteral("INV-%1").arg(i))});
    rows.rows.append({QVariant(icon)});

    RowSpool spool;
    QString error;
    // The spool must be opened, appended to and finished in that order before count() and row()
    // are used.
    QVERIFY(spool.open(error));
    RowSet first;
    first.rows = rows.rows.mid(0, 100);
    RowSet rest;
    rest.rows = rows.rows.mid(100);
    QVERIFY(spool.append(first, error));
    QVERIFY(spool.append(rest, error));
    QVERIFY(spool.finish(error));
    // 11 kinds + 5000 texts + 1 repeated icon give 5012 rows over the two appends.
    QCOMPARE(spool.count(), rows.rows.size());
    // Read back out of order: each block is read again when needed.
    for (qsizetype r : {qsizetype(5000), qsizetype(0), rows.rows.size() - 1})
        QCOMPARE(spool.row(r), rows.rows[r]);
    for (qsizetype r = 0; r < rows.rows.size(); ++r) {
        const QVariant back = spool.row(r).first();
        QCOMPARE(back, rows.rows[r].first());
        // QVariant equality can convert between types, e.g. an int and a 64-bit integer of the
        // same value compare equal, so the type is checked separately.
        QCOMPARE(back.metaType(), rows.rows[r].first().metaType());
    }
}

void TestReportEngine::keepsListHeaderWithItsFirstRow()
{
    // After 43 lines 19.4 mm are left on page 1: room for the 16 mm header
    // but not for the header and its first line.
    auto report = std::make_unique<TReport>(QStringLiteral("Lists"), QStringLiteral("Lists"));
    report->addBand(TReportBandKind::ReportTitle, 12);
    report->addBand(TReportBandKind::PageHeader, 6);
    report->addBand(TReportBandKind::MasterData, 5, QStringLiteral("A"))
        .addText(QRectF(0, 0, 50, 5), QStringLiteral("[A.\"N\"]"));
    report->addBand(TReportBandKind::Header, 16).addText(QRectF(0, 0, 100, 10), QStringLiteral("Second List"));
    report->addBand(TReportBandKind::MasterData, 5, QStringLiteral("B"))
        .addText(QRectF(0, 0, 50, 5), QStringLiteral("B[B.\"N\"]"));
    report->addBand(TReportBandKind::PageFooter, 7);
    RowSet a;
    a.columns = {QStringLiteral("N")};
    for (int i = 1; i <= 43; ++i)
        a.rows.append({QVariant(i)});
    RowSet b = a;
    // Only B1 and B2 follow the header, so page 2 holds just the header and its two lines; the
    // header and footer bands have no text.
    b.rows.resize(2);
    report->setDataSet(QStringLiteral("A"), a);
    report->setDataSet(QStringLiteral("B"), b);
    QString error;
    QVERIFY2(report->prepare(error), qPrintable(error));
    QCOMPARE(report->pageCount(), 2);
    PageRecorder rec;
    rec.record(*report, 0);
    QVERIFY(rec.strings().contains(QStringLiteral("43")));
    // The header must not be stranded at the bottom of page 1 apart from its first row.
    QVERIFY(!rec.strings().contains(QStringLiteral("Second List")));
    rec.record(*report, 1);
    QCOMPARE(rec.strings(), (QStringList{QStringLiteral("Second List"), QStringLiteral("B1"), QStringLiteral("B2")}));
}

void TestReportEngine::formatsNumbers_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    QTest::newRow("money") << us << 1234567.891 << "%2.2m"
                           << "$1,234,567.89";
    // In US money format a negative value is shown in parentheses instead of with a minus sign.
    QTest::newRow("negative money, system format") << us << -1234.5 << "%2.2m"
                                                   << "($1,234.50)";
    // The German currency has its sign at the end after a no-break space, which the test
    // normalises before comparing.
    QTest::newRow("money, German") << de << -1234.5 << "%2.2m"
                                   << "-1.234,50\u00a0€";
    QTest::newRow("number") << us << 1234567.891 << "%2.2n"
                            << "1,234,567.89";
    QTest::newRow("number, German") << de << 1234.5 << "%2.2n"
                                    << "1.234,50";
    // Even the C locale groups thousands with commas for %n.
    QTest::newRow("number, C locale keeps separators") << QLocale::c() << 1234.5 << "%2.2n"
                                                       << "1,234.50";
    // -0.001 rounds to 0.00, and no minus sign may be left on a zero.
    QTest::newRow("rounds to zero without a sign") << us << -0.001 << "%2.2n"
                                                   << "0.00";
    // %f gives fixed decimals without grouping.
    QTest::newRow("plain fixed") << us << 1234.5 << "%2.2f"
                                 << "1234.50";
}

void TestReportEngine::formatsNumbers()
{
    QFETCH(QLocale, locale);
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(QString, text);
    // FormatReportNumber follows the default locale, so each row sets it.
    QLocale::setDefault(locale);
    const QString got = FormatReportNumber(value, format);
    // The C locale is restored before QCOMPARE, because a failing compare returns at once and
    // would otherwise leave the locale set for later tests.
    QLocale::setDefault(QLocale::c());
    // Locale data may put a narrow no-break space (U+202F) where others use U+00A0, so both are
    // turned into U+00A0 before comparing.
    QCOMPARE(QString(got).replace(QChar(0x202f), QChar(0xa0)), text);
}

void TestReportEngine::evaluatesExpressions()
{
    TReport report(QStringLiteral("Expr"), QStringLiteral("Expr"));
    report.addBand(TReportBandKind::ReportTitle, 10)
        .addText(QRectF(0, 0, 195.9, 5), QStringLiteral("For [FromDate] to [ToDate]"));
    TReportBand &data = report.addBand(TReportBandKind::MasterData, 5, QStringLiteral("DS"));
    data.addText(QRectF(0, 0, 40, 5), QStringLiteral("<[TRIM(DS.\"NAME\")]>"));
    data.addText(QRectF(40, 0, 40, 5), QStringLiteral("[DS.\"VAT\"]%"));
    data.addText(QRectF(80, 0, 40, 5), QStringLiteral("[DS.\"AMOUNT\"]")).format(QStringLiteral("%2.2n"));
    report.addBand(TReportBandKind::ReportSummary, 10)
        .addText(QRectF(0, 0, 100, 5), QStringLiteral("[SUM(DS.\"AMOUNT\") - SUM(Other.\"AMOUNT\")]"))
        .format(QStringLiteral("%2.2n"));
    // The values are quoted literals and print without their quotes, so a variable's value is read
    // as an expression.
    report.setVariable(QStringLiteral("FromDate"), QStringLiteral("'2024-01-31'"));
    report.setVariable(QStringLiteral("ToDate"), QStringLiteral("'2024-02-29'"));
    RowSet ds;
    ds.columns = {QStringLiteral("NAME"), QStringLiteral("VAT"), QStringLiteral("AMOUNT")};
    // The second row is all nulls, which tests how each box prints a missing value.
    ds.rows = {{QStringLiteral("  Bank  "), 15.0, 1000.5}, {QVariant(), QVariant(), QVariant()}};
    RowSet other;
    other.columns = {QStringLiteral("AMOUNT")};
    other.rows = {{2000.0}, {QVariant()}};
    report.setDataSet(QStringLiteral("DS"), ds);
    report.setDataSet(QStringLiteral("Other"), other);
    QString error;
    QVERIFY2(report.prepare(error), qPrintable(error));
    PageRecorder rec;
    rec.record(report, 0);
    // A null amount prints nothing; nulls count as zero in the sums.
    QCOMPARE(rec.strings(),
             (QStringList{"For 2024-01-31 to 2024-02-29", "<Bank>", "15%", "1,000.50", "<>", "%", "-999.50"}));
}

void TestReportEngine::refusesUnreadableLayout()
{
    TReport report(QStringLiteral("Bad"), QStringLiteral("Bad"));
    // No variable named Missing is set, so the expression cannot be resolved.
    report.addBand(TReportBandKind::ReportTitle, 10).addText(QRectF(0, 0, 50, 5), QStringLiteral("[Missing]"));
    QString error;
    QVERIFY(!report.prepare(error));
    QVERIFY2(error.contains(QStringLiteral("Missing")), qPrintable(error));
}

void TestReportEngine::databaseErrorShowsMessageAndNoPreview()
{
    // OpenBook makes the application database available to AppData->CreateQuery.
    OpenBook book;
    MessageRecorder messages;
    auto report = numberedReport(1);
    auto q = AppData->CreateQuery();
    q->setSql(QStringLiteral("select NO_SUCH_COLUMN as N from ACCOUNTS"));
    // The query replaces the rows numberedReport set, and its bad column makes it fail only when
    // ShowReport runs it.
    report->setDataSet(QStringLiteral("DS"), std::move(q));
    bool shown = true;
    {
        ModalWatch watch;
        shown = ShowReport(*report, nullptr);
        // The watch is checked inside its scope: no modal window, such as the preview, may open
        // after the failure.
        QVERIFY(!watch.seen);
    }
    QVERIFY(!shown);
    QCOMPARE(messages.messages.size(), 1);
    QCOMPARE(messages.messages[0].kind, MessageKind::Error);
    // The message must begin with the report error prefix and then carry the database's own text
    // naming the column.
    QVERIFY(messages.messages[0].text.startsWith(ReportErrorText(QString())));
    QVERIFY2(messages.messages[0].text.contains(QStringLiteral("NO_SUCH_COLUMN")),
             qPrintable(messages.messages[0].text));
}

void TestReportEngine::previewNavigatesPages()
{
    // 200 = 46 + 3 × 49 + 7, so five pages.
    auto report = numberedReport(200);
    int pages = 0;
    int afterNext = -1;
    int afterLast = -1;
    QString countText;
    // The callback runs while the preview is shown modally. It records what it sees for the checks
    // after ShowReport returns.
    WhenModalShown([&](QWidget *w) {
        auto *preview = qobject_cast<TReportPreview *>(w);
        QVERIFY(preview);
        pages = preview->report().pageCount();
        countText = Child<QLabel>(preview, "lblPageCount")->text();
        QVERIFY(!Child<QPushButton>(preview, "btnPrior")->isEnabled());
        Child<QPushButton>(preview, "btnNext")->click();
        // Pages are 0-based here: after one Next the preview is on the second page.
        afterNext = preview->currentPage();
        Child<QPushButton>(preview, "btnLast")->click();
        afterLast = preview->currentPage();
        QVERIFY(!Child<QPushButton>(preview, "btnNext")->isEnabled());
        // grab() makes the preview paint its current page.
        preview->grab();
        // Closing ends the modal loop; without it ShowReport would not return.
        Child<QPushButton>(preview, "btnClose")->click();
    });
    QVERIFY(ShowReport(*report, nullptr));
    QCOMPARE(pages, 5);
    QCOMPARE(countText, QStringLiteral("of 5"));
    QCOMPARE(afterNext, 1);
    QCOMPARE(afterLast, 4);
}

void TestReportEngine::exportsMultiPagePdf()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("numbers.pdf"));
    auto report = numberedReport(200);
    QString error;
    QVERIFY(report->prepare(error));
    QVERIFY2(report->exportPdf(file, error), qPrintable(error));
    QFile pdf(file);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    // The file must start with the PDF header and end with the end-of-file marker, ignoring
    // trailing whitespace.
    QVERIFY(bytes.startsWith("%PDF-"));
    QVERIFY(bytes.trimmed().endsWith("%%EOF"));
    QCOMPARE(pdfPageCount(bytes), 5);

    // Every line is there to read, in order, on its page.
    const QStringList pages = pdfPageTexts(file);
    QCOMPARE(pages.size(), 5);
    int expected = 1;
    for (int page = 0; page < pages.size(); ++page) {
        QVERIFY2(pages[page].contains(QStringLiteral("Page %1").arg(page + 1)), qPrintable(pages[page]));
        // Lines such as "Page 2" or "Total 20100" fail toInt and are skipped, so only the data
        // lines are counted.
        for (const QString &line : pages[page].split(u'\n')) {
            bool isNumber = false;
            const int n = line.toInt(&isNumber);
            if (isNumber)
                QCOMPARE(n, expected++);
        }
    }
    QCOMPARE(expected, 201);
    // 1 + 2 + ... + 200 = 20100.
    QVERIFY(pages.last().contains(QStringLiteral("Total 20100")));

    // Export into a folder that does not exist must fail and name the path in the error.
    QVERIFY(!report->exportPdf(dir.filePath(QStringLiteral("no/such/folder/x.pdf")), error));
    QVERIFY(error.contains(QStringLiteral("no/such/folder")));
}

void TestReportEngine::pdfPagesLookAsPainted()
{
    // Texts in two sizes, bold and coloured, a fill, a rule and pictures on
    // two pages: the PDF must show what QPainter paints.
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The icon is stored as PNG bytes, the form a picture box reads from a column.
    icon.save(&buffer, "PNG");

    TReport report(QStringLiteral("Look"), QStringLiteral("Look"));
    TReportBand &header = report.addBand(TReportBandKind::PageHeader, 12);
    header.addText(QRectF(0, 0, 195.9, 8), QStringLiteral("Quarterly Figures"))
        .size(16)
        .bold()
        .color(Qt::white)
        .fill(Qt::darkBlue)
        .align(Qt::AlignCenter);
    header.addRule(0, 10, 195.9, 0.6, Qt::red);
    TReportBand &data = report.addBand(TReportBandKind::MasterData, 8, QStringLiteral("DS"));
    data.addPicture(QRectF(0, 1, 6, 6), QStringLiteral("DS.\"ICON\""));
    data.addText(QRectF(8, 1, 60, 6), QStringLiteral("[DS.\"NAME\"]"));
    data.addText(QRectF(120, 1, 60, 6), QStringLiteral("[DS.\"AMOUNT\"]"))
        .format(QStringLiteral("%2.2n"))
        .color(Qt::darkRed)
        .align(Qt::AlignRight | Qt::AlignTop);
    report.addBand(TReportBandKind::PageFooter, 7)
        .addText(QRectF(175.9, 1.5, 20, 5), QStringLiteral("Page [Page#]"))
        .align(Qt::AlignRight | Qt::AlignTop);
    RowSet rows;
    rows.columns = {QStringLiteral("NAME"), QStringLiteral("AMOUNT"), QStringLiteral("ICON")};
    for (int i = 1; i <= 40; ++i)
        rows.rows.append(
            {QStringLiteral("Line %1 of the accounts").arg(i), i * 1234.5, i % 3 ? QVariant(png) : QVariant()});
    report.setDataSet(QStringLiteral("DS"), rows);
    QString error;
    QVERIFY2(report.prepare(error), qPrintable(error));
    QCOMPARE(report.pageCount(), 2);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("look.pdf"));
    QVERIFY2(report.exportPdf(file, error), qPrintable(error));

    constexpr int dpi = 100;
    // At 100 dpi, 2 pixels are 0.508 mm.
    constexpr int reach = 2; // half a millimetre
    for (int page = 1; page <= 2; ++page) {
        const QImage pdf = pdfPageImage(file, page, dpi);
        const QImage painted = paintedPage(report, page, dpi);
        // Equal sizes mean both rasterisers used the same page and pixel grid, and a missing
        // poppler output fails here.
        QCOMPARE(pdf.size(), painted.size());
        // The check runs both ways, so ink present in only one of the two images counts as stray.
        for (const auto &[stray, ink] : {strayInk(pdf, painted, reach), strayInk(painted, pdf, reach)}) {
            // Over 10000 dark pixels means the page really has content, so a near-empty match
            // cannot pass.
            QVERIFY(ink > 10000);
            // Under 1% of dark pixels may lack a neighbour within reach.
            QVERIFY2(stray * 100 < ink, qPrintable(QStringLiteral("%1 of %2 dark pixels stray").arg(stray).arg(ink)));
        }
    }
}

void TestReportEngine::pdfKeepsTextsOfOtherScripts()
{
    const QString arabic = QStringLiteral("مبيعات المتجر");
    auto report = std::make_unique<TReport>(QStringLiteral("Scripts"), QStringLiteral("Scripts"));
    TReportBand &band = report->addBand(TReportBandKind::ReportTitle, 20);
    band.addText(QRectF(0, 0, 100, 5), QStringLiteral("Sales ") + arabic + QStringLiteral(" 2024"));
    // The 25 mm box is too narrow for this text.
    band.addText(QRectF(0, 10, 25, 5), QStringLiteral("Bank current account for the shop"));
    QString error;
    QVERIFY2(report->prepare(error), qPrintable(error));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("scripts.pdf"));
    QVERIFY2(report->exportPdf(file, error), qPrintable(error));

    const QStringList pages = pdfPageTexts(file);
    QCOMPARE(pages.size(), 1);
    // A text too long for its box is cut with an ellipsis.
    QVERIFY2(pages.first().contains(QRegularExpression(QStringLiteral("Bank cur[a-z ]*\u2026"))),
             qPrintable(pages.first()));
    // Shaped Arabic reads back as presentation forms, as from Qt's own PDFs.
    QString text = pages.first().normalized(QString::NormalizationForm_KC);
    // pdftotext may wrap right-to-left runs in the embedding and override marks U+202A to U+202E,
    // which the source string does not contain.
    text.remove(QRegularExpression(QStringLiteral("[\\x{202A}-\\x{202E}]"))); // direction marks
    QVERIFY2(text.contains(arabic), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Sales")));
    QVERIFY(text.contains(QStringLiteral("2024")));
}

QUORBEL_TEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
