/*
 * Builds the report layouts as bands of text, rule and picture items placed in millimetres, with
 * each data band tied to a dataset whose fields its texts name in bracketed expressions such as
 * [DS."FIELD"]. The two incomings-and-expenses reports share one builder that an IncExpLayout
 * record steers, and the others are built directly from the shared helpers. The history report
 * prints each record one line high, so HistoryReportLines uses font metrics meant to match the
 * engine's to break long texts ahead of time into extra rows of its dataset. kHistoryColumns
 * drives both that report's layout and those rows. SetReportPeriod supplies the FromDate and
 * ToDate variables that the period lines print.
 */
#include "ReportLayouts.h"

#include "HistoryQueries.h"

#include <QFont>
#include <QFontMetricsF>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

// US Letter's 215.9 mm width less two 10 mm margins; every full-width item and rule uses it.
constexpr double kWidth = 195.9; // usable width between the margins
const QColor kGrey(0x80, 0x80, 0x80);
const QColor kLightGrey(0xC0, 0xC0, 0xC0);
const QString kMoney = QStringLiteral("%2.2m");
const QString kNumber = QStringLiteral("%2.2n");

// A full-width strip 6 mm high, placed at y within the band, with bold 12 pt white text on grey.
void addTitleBar(TReportBand &band, double y, const QString &text)
{
    band.addText(QRectF(0, y, kWidth, 6), text).size(12).bold().color(Qt::white).fill(kGrey).align(Qt::AlignCenter);
}

void addPeriodLine(TReportBand &band, double y)
{
    // [FromDate] and [ToDate] are report variables, filled by SetReportPeriod.
    band.addText(QRectF(0, y, kWidth, 5), QStringLiteral("For [FromDate] to [ToDate]")).bold().align(Qt::AlignCenter);
}

// A 0.5 mm rule with the printing date and time at the left and the page
// number at the right.
void addPageFooter(TReport &report, const QColor &ruleAndDate)
{
    TReportBand &band = report.addBand(TReportBandKind::PageFooter, 7);
    band.addRule(0, 0, kWidth, 0.5, ruleAndDate);
    band.addText(QRectF(0, 1.5, 100, 5), QStringLiteral("[Date] [Time]")).color(ruleAndDate);
    band.addText(QRectF(kWidth - 20, 1.5, 20, 5), QStringLiteral("Page [Page#]")).align(Qt::AlignRight | Qt::AlignTop);
}

struct Column
{
    double x;
    double width;
    const char *caption;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
};

// The captions go in the page header band, where the exporter reads them as the table's columns.
// Each data text is placed at the same x and width as its caption, so it stands under it. The rule
// at 5.5 mm fills the last half millimetre of the 6 mm band.
void addCaptions(TReport &report, const QList<Column> &columns)
{
    TReportBand &band = report.addBand(TReportBandKind::PageHeader, 6);
    for (const Column &c : columns)
        band.addText(QRectF(c.x, 0, c.width, 5), QString::fromLatin1(c.caption)).bold().align(c.align);
    band.addRule(0, 5.5, kWidth, 0.5);
}

// For example, field("AccDataDS", "ACC_ID") gives [AccDataDS."ACC_ID"], the dataset name with the
// field in double quotes.
QString field(const char *dataSet, const char *name)
{
    return QStringLiteral("[%1.\"%2\"]").arg(QLatin1String(dataSet), QLatin1String(name));
}

// What differs between the two incomings-and-expenses reports: the names, the title band's height
// and the period line's y, the two datasets, their name and total fields, and the height of the
// empty band before the summary.
struct IncExpLayout
{
    const char *name;
    const char *title;
    double titleHeight;
    double periodY;
    const char *incomings;
    const char *expenses;
    const char *nameField;
    const char *totalField;
    double gapBeforeSummary;
};

// A Header band whose 20 pt caption line the exporter takes as the start of a part, with Source
// and Amount captions below it, right-aligned like the data under them.
void addListHeader(TReport &report, const QString &caption)
{
    TReportBand &band = report.addBand(TReportBandKind::Header, 16);
    band.addText(QRectF(0, 0, kWidth, 10), caption).size(20).align(Qt::AlignLeft | Qt::AlignVCenter);
    band.addRule(0, 9.5, kWidth, 0.5);
    band.addText(QRectF(0, 10, 120.2, 6), QStringLiteral("Source")).bold().align(Qt::AlignRight | Qt::AlignVCenter);
    band.addText(QRectF(120.0, 10, 75.8, 6), QStringLiteral("Amount")).bold().align(Qt::AlignRight | Qt::AlignVCenter);
}

// One row per record of dataSet: the name under Source and the total, formatted as a number, under
// Amount.
void addListData(TReport &report, const IncExpLayout &l, const char *dataSet)
{
    TReportBand &band = report.addBand(TReportBandKind::MasterData, 5, QString::fromLatin1(dataSet));
    band.addText(QRectF(0, 0, 120.2, 5), field(dataSet, l.nameField)).align(Qt::AlignRight | Qt::AlignTop);
    band.addText(QRectF(120.0, 0, 75.8, 5), field(dataSet, l.totalField))
        .align(Qt::AlignRight | Qt::AlignTop)
        .format(kNumber);
}

std::unique_ptr<TReport> incExpReport(const IncExpLayout &l)
{
    auto report = std::make_unique<TReport>(QString::fromLatin1(l.name), QString::fromLatin1(l.title));
    TReportBand &title = report->addBand(TReportBandKind::ReportTitle, l.titleHeight);
    addTitleBar(title, 0, QString::fromLatin1(l.title));
    addPeriodLine(title, l.periodY);

    addListHeader(*report, QStringLiteral("Incomings"));
    addListData(*report, l, l.incomings);
    addListHeader(*report, QStringLiteral("Expenses"));
    addListData(*report, l, l.expenses);
    // A footer band with no items, used only as vertical space of gapBeforeSummary mm before the
    // summary.
    report->addBand(TReportBandKind::Footer, l.gapBeforeSummary);

    // Each sum names the dataset and the total field, e.g. SUM(DSAccIncomings."AccTotalValue");
    // Profit reuses both strings as [sum - sum].
    const QString incomings = QStringLiteral("SUM(%1.\"%2\")")
                                  .arg(QLatin1String(l.incomings), QLatin1String(l.totalField));
    const QString expenses = QStringLiteral("SUM(%1.\"%2\")")
                                 .arg(QLatin1String(l.expenses), QLatin1String(l.totalField));
    TReportBand &summary = report->addBand(TReportBandKind::ReportSummary, 40);
    const Qt::Alignment label = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment value = Qt::AlignRight | Qt::AlignVCenter;
    summary.addText(QRectF(0, 0, 119.9, 10), QStringLiteral("Total Incomings")).size(20).align(label);
    summary.addText(QRectF(120.0, 0, 75.9, 10), QLatin1Char('[') + incomings + QLatin1Char(']'))
        .size(20)
        .align(value)
        .format(kNumber);
    // Rules at 0 and 9.7 bracket the incomings value, and 19.7 closes the expenses value. The pair
    // at 29.0 and 29.7 draws a double line under Profit.
    summary.addRule(120.0, 0, 75.9, 0.3);
    summary.addRule(120.0, 9.7, 75.9, 0.3);
    summary.addText(QRectF(0, 10, 119.9, 10), QStringLiteral("Total Expenses")).size(20).align(label);
    summary.addText(QRectF(120.0, 10, 75.9, 10), QLatin1Char('[') + expenses + QLatin1Char(']'))
        .size(20)
        .align(value)
        .format(kNumber);
    summary.addRule(120.0, 19.7, 75.9, 0.3);
    summary.addText(QRectF(0, 20, 119.9, 10), QStringLiteral("Profit")).size(20).align(label);
    summary.addText(QRectF(120.0, 20, 75.9, 10), QStringLiteral("[%1 - %2]").arg(incomings, expenses))
        .size(20)
        .align(value)
        .format(kNumber);
    summary.addRule(120.0, 29.0, 75.9, 0.3);
    summary.addRule(120.0, 29.7, 75.9, 0.3);
    // Loans are not profit; their net movement keeps the figures reconcilable with the money.
    summary.addText(QRectF(0, 30, 119.9, 10), QStringLiteral("Loans, Net Money In")).size(20).align(label);
    // The loans dataset is DSLoans whatever the layout; its single LoanTotal row is summed like
    // the others.
    summary.addText(QRectF(120.0, 30, 75.9, 10), QStringLiteral("[SUM(DSLoans.\"LoanTotal\")]"))
        .size(20)
        .align(value)
        .format(kNumber);

    addPageFooter(*report, Qt::black);
    return report;
}

} // namespace

// Dataset AccDataDS, one row per account, with the caption columns repeated exactly in the data
// band's rectangles.
std::unique_ptr<TReport> AccSmryReport()
{
    auto report = std::make_unique<TReport>(QStringLiteral("AccSmryReport"), QStringLiteral("Accounts Summary"));
    addTitleBar(report->addBand(TReportBandKind::ReportTitle, 12), 0, QStringLiteral("Accounts Summary"));
    addCaptions(*report,
                {{0, 10.2, "ID"},
                 {10.0, 40.2, "Name"},
                 {60.2, 29.7, "Type"},
                 {100.6, 29.4, "Status"},
                 {139.9, 55.7, "Balance", Qt::AlignRight | Qt::AlignTop}});

    TReportBand &data = report->addBand(TReportBandKind::MasterData, 5, QStringLiteral("AccDataDS"));
    data.addText(QRectF(0, 0, 10.2, 5), field("AccDataDS", "ACC_ID")).align(Qt::AlignLeft | Qt::AlignVCenter);
    data.addText(QRectF(10.0, 0, 40.2, 5), field("AccDataDS", "ACC_NAME"));
    data.addText(QRectF(60.2, 0, 29.7, 5), field("AccDataDS", "ACC_TYPE"));
    data.addText(QRectF(100.6, 0, 29.4, 5), field("AccDataDS", "ACC_STATUS"));
    data.addText(QRectF(139.9, 0, 55.7, 5), field("AccDataDS", "ACC_BALANCE"))
        .format(kMoney)
        .align(Qt::AlignRight | Qt::AlignVCenter);

    addPageFooter(*report, Qt::black);
    return report;
}

std::unique_ptr<TReport> TransSmryReport(bool markCorrected)
{
    auto report = std::make_unique<TReport>(QStringLiteral("TransSmryReport"),
                                            QStringLiteral("Transactions Summary Report"));
    TReportBand &title = report->addBand(TReportBandKind::ReportTitle, 22);
    addTitleBar(title, 1, QStringLiteral("Transactions Summary Report"));
    addPeriodLine(title, 12);

    // The mark stands right after the amount, in a column of its own so an
    // export keeps it apart from the amount.
    const double amountWidth = markCorrected ? 26.0 : 28.8;
    // With the mark, the amount column ends at 150.8 + 26.0 = 176.8, the mark takes 176.9 to
    // 179.7, and Tax starts at 179.7. Without the mark, the amount runs to 179.6.
    QList<Column> captions{{0, 33.8, "Category"},       {34.3, 28.8, "Invoice No."},
                           {63.9, 28.8, "Date"},        {92.9, 28.8, "From Account"},
                           {121.5, 28.8, "To Account"}, {150.8, amountWidth, "Amount", Qt::AlignRight | Qt::AlignTop},
                           {179.7, 15.9, "Tax"}};
    // Index 6 puts the mark caption between Amount and Tax, in the same order as the data texts.
    if (markCorrected)
        captions.insert(6, {176.9, 2.8, "*"});
    addCaptions(*report, captions);

    // The band is 10 mm high and its items sit at y 2.5 with a height of 5, leaving 2.5 mm above
    // and below.
    TReportBand &data = report->addBand(TReportBandKind::MasterData, 10, QStringLiteral("TransSmryDS"));
    const double y = 2.5;
    // The 5 mm icon takes the left of the Category column, so the category text starts at 5.0 and
    // ends at 33.7, inside the caption's 33.8.
    data.addPicture(QRectF(0, y, 5, 5), QStringLiteral("TransSmryDS.\"ICON\""));
    data.addText(QRectF(5.0, y, 28.7, 5), field("TransSmryDS", "CATEGORY_TEXT"));
    data.addText(QRectF(34.3, y, 28.8, 5), field("TransSmryDS", "INVOICE_NO")).align(Qt::AlignHCenter | Qt::AlignTop);
    data.addText(QRectF(63.9, y, 28.8, 5), field("TransSmryDS", "JOURNAL_DATE"));
    data.addText(QRectF(92.9, y, 28.8, 5), QStringLiteral("[TRIM(TransSmryDS.\"FROMACCOUNT\")]"));
    data.addText(QRectF(121.5, y, 28.8, 5), field("TransSmryDS", "TOACCOUNT"));
    data.addText(QRectF(150.8, y, amountWidth, 5), field("TransSmryDS", "AMOUNT"))
        .format(kMoney)
        .align(Qt::AlignRight | Qt::AlignTop);
    if (markCorrected)
        data.addText(QRectF(176.9, y, 2.8, 5), field("TransSmryDS", "CORRECTED"));
    // The percent sign follows the bracketed field as literal text, so the printed tax reads as a
    // rate.
    data.addText(QRectF(179.7, y, 15.9, 5), field("TransSmryDS", "VAT") + QLatin1Char('%'));

    // The explanation of "*" appears only when the mark column is in the layout.
    if (markCorrected) {
        TReportBand &note = report->addBand(TReportBandKind::ReportSummary, 8);
        note.addText(QRectF(0, 3, kWidth, 5),
                     QStringLiteral("* Corrected after it was recorded (amount, date or category): "
                                    "History on the Accounting page shows what changed."))
            .size(9);
    }

    addPageFooter(*report, kLightGrey);
    return report;
}

std::unique_ptr<TReport> IncExpCompByAccReport()
{
    // The positional fields follow IncExpLayout's order; here the title band is 23 mm high, the
    // period line is at 12, and the gap before the summary is 10 mm.
    return incExpReport({"IncExpCompByAccReport", "Incomings and Expenses", 23, 12, "DSAccIncomings", "DSAccExpenses",
                         "AccName", "AccTotalValue", 10});
}

std::unique_ptr<TReport> IncExpCompByCatReport()
{
    return incExpReport({"IncExpCompByCatReport", "Incomings And Expenses", 25, 13, "DSCatIncomings", "DSCatExpenses",
                         "CategoryName", "CatTotal", 5});
}

namespace {

// The history report's columns, landscape (259.4 mm between the margins).
constexpr double kHistoryWidth = 259.4;
// Used both for the data texts and for the font HistoryReportLines measures with, so the wrapping
// matches the print.
constexpr double kHistoryFontSize = 9;
// A column with wraps false is never broken; its value prints on a record's first line only.
struct HistoryColumn
{
    double x;
    double width;
    const char *caption;
    const char *field;
    bool wraps;
};
// The x values chain without gaps, and the last column ends at 199.7 + 59.7 = 259.4, the full
// landscape width.
const HistoryColumn kHistoryColumns[] = {
    {0, 36.0, "Time", "CHANGED_AT", true},      {36.0, 22.0, "User", "USERNAME", true},
    {58.0, 30.0, "Kind", "OPERATION", true},    {88.0, 14.0, "Entry", "JOURNAL_ID", false},
    {102.0, 38.0, "Subject", "SUBJECT", true},  {140.0, 59.7, "Before", "BEFORE_TEXT", true},
    {199.7, 59.7, "After", "AFTER_TEXT", true},
};

// The lines a text takes in a column as the report prints it (the font the
// report engine uses, less its insets and a little room for rounding),
// broken between words, and inside a word only when it is wider than the
// column.
QStringList wrapped(const QString &text, const QFontMetricsF &metrics, double widthMm)
{
    // The font's pixel size is set per hundredth of a millimetre, so advances come in those units.
    // For a 36 mm column, (36 − 1) × 100 × 0.97 gives a room of 3395.
    const double room = (widthMm - 1.0) * 100 * 0.97;
    QStringList lines;
    // Empty paragraphs are dropped and \r is removed, so CRLF text wraps like LF text. Empty text
    // gives no lines at all.
    for (QString paragraph : text.split(u'\n', Qt::SkipEmptyParts)) {
        paragraph.remove(u'\r');
        QString line;
        for (const QString &word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            // Greedy filling: a word that fits joins the current line; otherwise the line is
            // emitted and the word starts a new one.
            const QString longer = line.isEmpty() ? word : line + u' ' + word;
            if (metrics.horizontalAdvance(longer) <= room) {
                line = longer;
                continue;
            }
            if (!line.isEmpty())
                lines << line;
            line = word;
            // A word still wider than the room is cut into the longest prefix that fits, at least
            // one character so each pass shortens it. What remains then goes on collecting words.
            while (line.size() > 1 && metrics.horizontalAdvance(line) > room) {
                qsizetype fits = 1;
                while (fits + 1 < line.size() && metrics.horizontalAdvance(line.left(fits + 1)) <= room)
                    ++fits;
                lines << line.left(fits);
                line = line.mid(fits);
            }
        }
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

} // namespace

std::unique_ptr<TReport> HistoryReport()
{
    auto report = std::make_unique<TReport>(QStringLiteral("HistoryReport"), QStringLiteral("History of Changes"));
    // Letter turned landscape: 279.4 by 215.9 mm, with ExactMatch keeping these dimensions rather
    // than snapping to a named size.
    report->pageSize = QPageSize(QSizeF(279.4, 215.9), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    TReportBand &title = report->addBand(TReportBandKind::ReportTitle, 18);
    title.addText(QRectF(0, 1, kHistoryWidth, 6), QStringLiteral("History of Changes"))
        .size(12)
        .bold()
        .color(Qt::white)
        .fill(kGrey)
        .align(Qt::AlignCenter);
    title.addText(QRectF(0, 10, kHistoryWidth, 5), QStringLiteral("For [FromDate] to [ToDate]"))
        .bold()
        .align(Qt::AlignCenter);

    TReportBand &captions = report->addBand(TReportBandKind::PageHeader, 6);
    for (const HistoryColumn &c : kHistoryColumns)
        captions.addText(QRectF(c.x, 0, c.width, 5), QString::fromLatin1(c.caption)).bold();
    captions.addRule(0, 5.5, kHistoryWidth, 0.5);

    // 4.2 mm holds one line of 9 pt text (3.175 mm), so a longer text needs the extra rows that
    // HistoryReportLines makes.
    TReportBand &data = report->addBand(TReportBandKind::MasterData, 4.2, QStringLiteral("HistoryDS"));
    for (const HistoryColumn &c : kHistoryColumns)
        data.addText(QRectF(c.x, 0, c.width, 4.2), field("HistoryDS", c.field)).size(kHistoryFontSize);

    TReportBand &footer = report->addBand(TReportBandKind::PageFooter, 7);
    footer.addRule(0, 0, kHistoryWidth, 0.5, kLightGrey);
    footer.addText(QRectF(0, 1.5, 100, 5), QStringLiteral("[Date] [Time]")).color(kLightGrey);
    footer.addText(QRectF(kHistoryWidth - 20, 1.5, 20, 5), QStringLiteral("Page [Page#]"))
        .align(Qt::AlignRight | Qt::AlignTop);
    return report;
}

// The output columns are the field names, matching the [HistoryDS."FIELD"] texts. Each trail
// record becomes as many rows as its longest wrapped column needs.
RowSet HistoryReportLines(const RowSet &trail)
{
    RowSet lines;
    for (const HistoryColumn &c : kHistoryColumns)
        lines.columns << QString::fromLatin1(c.field);
    // The font the report engine prints the data with.
    QFont font(QStringLiteral("Arial"));
    // 9 pt is 9 × 25.4 / 72 = 3.175 mm, times 100 gives 317.5, which rounds to 318 pixels; one
    // pixel stands for a hundredth of a millimetre.
    font.setPixelSize(qRound(kHistoryFontSize * 25.4 / 72.0 * 100));
    // Without hinting, widths scale with the size instead of snapping to whole pixels at this
    // scale.
    font.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(font);

    for (const auto &row : trail.rows) {
        QList<QStringList> texts;
        // Starting at 1 keeps one printed line even when every wrapped text is empty.
        qsizetype count = 1;
        for (const HistoryColumn &c : kHistoryColumns) {
            const QVariant value = row[trail.columnIndex(QString::fromLatin1(c.field))];
            // c.field is a char pointer, so comparing through string_view compares contents. The
            // time is formatted by HistoryTimeText; other values are trimmed text.
            const QString text = c.field == std::string_view("CHANGED_AT") ? HistoryTimeText(value.toDateTime())
                                                                           : value.toString().trimmed();
            // A column that doesn't wrap contributes an empty list, so it never raises the line
            // count.
            texts << (c.wraps ? wrapped(text, metrics, c.width) : QStringList{});
            count = std::max(count, texts.last().size());
        }
        for (qsizetype line = 0; line < count; ++line) {
            QVector<QVariant> printed;
            for (qsizetype c = 0; c < qsizetype(std::size(kHistoryColumns)); ++c) {
                const HistoryColumn &column = kHistoryColumns[c];
                if (column.wraps)
                    printed << (line < texts[c].size() ? QVariant(texts[c][line]) : QVariant());
                else
                    printed << (line > 0 ? QVariant() : row[trail.columnIndex(QString::fromLatin1(column.field))]);
            }
            lines.rows << printed;
        }
    }
    return lines;
}

// Variables are evaluated as expressions, so each date is passed as yyyy-MM-dd text inside single
// quotes.
void SetReportPeriod(TReport &report, const QDate &from, const QDate &to)
{
    // A variable holds an expression: the date as quoted text.
    const auto quoted = [](const QDate &date) {
        return QLatin1Char('\'') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
    };
    report.setVariable(QStringLiteral("FromDate"), quoted(from));
    report.setVariable(QStringLiteral("ToDate"), quoted(to));
}
