/*
 * Turns a prepared report's layout into a flat export table of title lines, columns and rows.
 * ReportExportTable walks the bands in the order they were added: title bands give title lines,
 * header lines give the columns or heading and caption rows, each data band a stretch of rows as
 * long as its dataset, and each footer or summary line one row; page footers are left out. An
 * item's column is the one it overlaps most. Rows are built on demand by table.row, which reads
 * values from the report, so the report must outlive the table.
 */
#include "ReportExport.h"

#include "ReportEngine.h"
#include "ValueKinds.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A header line this wide opens a part of the report instead of naming columns.
constexpr double kHeadingShare = 0.8;

struct Span
{
    double from;
    double to;
};

// The column whose caption stands over the box, -1 for none.
int columnUnder(const QList<Span> &columns, const QRectF &box)
{
    int best = -1;
    double most = 0;
    for (int c = 0; c < columns.size(); ++c) {
        const double shared = std::min(columns[c].to, box.right()) - std::max(columns[c].from, box.left());
        if (shared > most) {
            most = shared;
            best = c;
        }
    }
    return best;
}

// The band's text items line by line (by their top), each line left to right.
QList<QList<const TReportItem *>> textLines(const TReportBand &band)
{
    QMap<double, QList<const TReportItem *>> lines;
    for (const TReportItem &item : band.items)
        if (item.kind == TReportItem::Text)
            lines[item.rect.top()] << &item;
    QList<QList<const TReportItem *>> out;
    for (auto &line : lines) {
        std::sort(line.begin(), line.end(),
                  [](const TReportItem *a, const TReportItem *b) { return a->rect.left() < b->rect.left(); });
        out << line;
    }
    return out;
}

// A number or date keeps its value; anything else is the text the report prints.
QVariant cellOf(const TReport &report, const TReportItem &item, int row)
{
    if (!item.text.contains(u'['))
        return report.itemText(item, row);
    const QVariant value = report.itemValue(item, row);
    if (value.isNull())
        return {};
    if (IsNumberValue(value) || IsDateValue(value))
        return value;
    return report.itemText(item, row);
}

// The text after an item's one expression, e.g. the "%" of "[DS."VAT"]%".
QString suffixOf(const TReportItem &item)
{
    const qsizetype close = item.text.lastIndexOf(u']');
    return close < 0 || item.text.count(u'[') != 1 ? QString() : item.text.mid(close + 1);
}

// Takes the quoted name after the dot, e.g. QTY from DS."QTY"; text without that pattern is
// returned whole.
QString fieldNameOf(const TReportItem &item)
{
    static const QRegularExpression field(QStringLiteral("\\.\\s*\"([^\"]*)\""));
    const QRegularExpressionMatch m = field.match(item.text);
    return m.hasMatch() ? m.captured(1) : item.text;
}

// A stretch of the table: one fixed row, or the rows of a data band.
struct Part
{
    // Index of the part's first table row.
    qsizetype start = 0;
    qsizetype count = 1;
    // The row returned when `band` is null.
    TExportRow fixed;
    const TReportBand *band = nullptr;
    QList<QPair<const TReportItem *, int>> cells; // item and its column
};

} // namespace

TExportTable ReportExportTable(const TReport &report)
{
    TExportTable table;
    table.name = report.title();
    QList<Span> spans;
    auto parts = std::make_shared<std::vector<Part>>();
    qsizetype rows = 0;
    const double width = report.printableSizeMm().width();

    // Each fixed row takes the next row number.
    const auto addFixed = [&](TExportRowKind kind, QVector<QVariant> cells) {
        Part p;
        p.start = rows++;
        p.fixed = {kind, std::move(cells)};
        parts->push_back(std::move(p));
    };
    // Columns come from the first caption line, or from the first data band's fields if no caption
    // line comes first; their spans are fixed from then on.
    const auto defineColumns = [&](const QList<const TReportItem *> &items, bool captions) {
        for (const TReportItem *item : items) {
            table.columns << TExportColumn{captions ? item->text : fieldNameOf(*item), QString()};
            spans << Span{item->rect.left(), item->rect.right()};
        }
    };
    // Builds one row from a line, each item in the column it overlaps; items with no column or an
    // empty value are dropped, and a later item in the same column overwrites an earlier one. An
    // empty vector means nothing was placed, and callers then add no row.
    const auto placed = [&](const QList<const TReportItem *> &items,
                            const std::function<QVariant(const TReportItem &)> &value) {
        QVector<QVariant> cells(table.columns.size());
        bool any = false;
        for (const TReportItem *item : items) {
            const int c = columnUnder(spans, item->rect);
            if (c < 0)
                continue;
            const QVariant v = value(*item);
            if (v.isNull() || v.toString().isEmpty())
                continue;
            cells[c] = v;
            any = true;
        }
        return any ? cells : QVector<QVariant>();
    };

    for (const TReportBand *band : report.bands()) {
        switch (band->kind) {
        case TReportBandKind::PageFooter:
            break;
        case TReportBandKind::ReportTitle:
            for (const auto &line : textLines(*band)) {
                QStringList texts;
                for (const TReportItem *item : line)
                    texts << report.itemText(*item).trimmed();
                const QString text = texts.join(u' ').trimmed();
                if (!text.isEmpty())
                    table.titleLines << text;
            }
            break;
        case TReportBandKind::PageHeader:
        case TReportBandKind::Header:
            for (const auto &line : textLines(*band)) {
                // A single wide item on a line becomes a heading row rather than captions.
                if (line.size() == 1 && line.front()->rect.width() >= kHeadingShare * width) {
                    addFixed(TExportRowKind::Heading, {report.itemText(*line.front()).trimmed()});
                    continue;
                }
                if (spans.isEmpty()) {
                    defineColumns(line, true);
                    continue;
                }
                QStringList captions;
                for (const TReportItem *item : line)
                    captions << item->text;
                QStringList current;
                for (const TExportColumn &c : table.columns)
                    current << c.caption;
                // A line repeating the column captions as written, such as a page header on each
                // page, adds no row.
                if (captions == current)
                    continue;
                const QVector<QVariant> cells = placed(line, [](const TReportItem &item) { return item.text; });
                if (!cells.isEmpty())
                    addFixed(TExportRowKind::Captions, cells);
            }
            break;
        case TReportBandKind::MasterData: {
            QList<const TReportItem *> items;
            for (const TReportItem &item : band->items)
                if (item.kind == TReportItem::Text)
                    items << &item;
            std::sort(items.begin(), items.end(),
                      [](const TReportItem *a, const TReportItem *b) { return a->rect.left() < b->rect.left(); });
            if (spans.isEmpty())
                defineColumns(items, false);
            Part p;
            p.start = rows;
            // Zero rows for an unknown dataset; such a band then adds no part and uses no row
            // numbers.
            p.count = report.dataSetRowCount(band->dataSet);
            p.band = band;
            for (const TReportItem *item : items) {
                const int c = columnUnder(spans, item->rect);
                if (c < 0)
                    continue;
                p.cells << qMakePair(item, c);
                // The first item of a column that has a suffix sets it.
                if (table.columns[c].suffix.isEmpty())
                    table.columns[c].suffix = suffixOf(*item);
            }
            if (p.count > 0) {
                rows += p.count;
                parts->push_back(std::move(p));
            }
            break;
        }
        case TReportBandKind::Footer:
        case TReportBandKind::ReportSummary:
            for (const auto &line : textLines(*band)) {
                const QVector<QVariant> cells = placed(
                    line, [&report](const TReportItem &item) { return cellOf(report, item, -1); });
                if (!cells.isEmpty())
                    addFixed(TExportRowKind::Data, cells);
            }
            break;
        }
    }

    table.rowCount = rows;
    const qsizetype columns = table.columns.size();
    // Row must be between 0 and rowCount - 1. upper_bound finds the first part starting after
    // `row`, and the one before it holds the row. With parts starting at 0, 1 (five data rows) and
    // 6, row 4 falls in the part at 1 and reads data row 3.
    table.row = [parts, &report, columns](qsizetype row) {
        const auto it = std::upper_bound(parts->begin(), parts->end(), row,
                                         [](qsizetype r, const Part &p) { return r < p.start; });
        const Part &part = *std::prev(it);
        if (!part.band)
            return part.fixed;
        TExportRow out;
        out.cells.resize(columns);
        const int dataRow = static_cast<int>(row - part.start);
        for (const auto &[item, column] : part.cells)
            out.cells[column] = cellOf(report, *item, dataRow);
        return out;
    };
    return table;
}
