#pragma once

#include "Db.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;

// A small band report engine. A layout is a list of bands holding items
// placed in millimetres from the band's top-left corner. Texts carry
// [expressions]: variables, Date, Time, Page#, fields written as
// DataSet."FIELD", SUM(DataSet."FIELD"), TRIM(...), quoted 'text', numbers,
// joined with + and -. Numbers can take a display format: "%2.2m" money in
// the locale's currency format, "%2.2n" a number with thousands separators,
// "%2.2f" a plain fixed number (the digit after the dot is the decimals).

enum class TReportBandKind {
    ReportTitle,   // once, at the top of the first page
    PageHeader,    // top of every page
    Header,        // once, kept on the page of the band after it
    MasterData,    // once per row of its dataset
    Footer,        // once
    ReportSummary, // once, at the end
    PageFooter,    // bottom of every page
};

struct TReportItem
{
    enum Kind { Text, Rule, Picture };

    Kind kind = Text;
    QRectF rect;  // mm, from the band's top-left
    QString text; // Text: literal text with [expressions]; Picture: an expression giving the image data
    double fontSize = 10;
    bool isBold = false;
    QColor textColor = Qt::black;
    QColor fillColor; // Text: background when valid; Rule: the rule's colour
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    QString displayFormat;

    TReportItem &size(double points)
    {
        fontSize = points;
        return *this;
    }
    TReportItem &bold()
    {
        isBold = true;
        return *this;
    }
    TReportItem &color(const QColor &c)
    {
        textColor = c;
        return *this;
    }
    TReportItem &fill(const QColor &c)
    {
        fillColor = c;
        return *this;
    }
    TReportItem &align(Qt::Alignment a)
    {
        alignment = a;
        return *this;
    }
    TReportItem &format(const QString &f)
    {
        displayFormat = f;
        return *this;
    }
};

struct TReportBand
{
    TReportBandKind kind = TReportBandKind::MasterData;
    double height = 0; // mm
    QString dataSet;   // MasterData only
    QList<TReportItem> items;

    TReportItem &addText(const QRectF &mm, const QString &text);
    // A horizontal rule: `thickness` mm high from `y`.
    TReportItem &addRule(double x, double y, double width, double thickness, const QColor &color = Qt::black);
    // An image decoded from the value of `expression`, stretched into the box.
    TReportItem &addPicture(const QRectF &mm, const QString &expression);
};

// The rows of a dataset read a window at a time, for datasets too long to
// hold: the report spools them to a temporary file as it prepares and reads
// back the rows of the page it lays out or paints.
class TReportRowSource
{
public:
    virtual ~TReportRowSource() = default;
    // The dataset's columns, also when it has no row.
    virtual QStringList columns() const = 0;
    // The next rows in order, with these columns; false when there are no
    // more. Throws DbError.
    virtual bool next(RowSet &rows) = 0;
};

class TReport
{
public:
    explicit TReport(const QString &name, const QString &title);
    ~TReport();
    TReport(const TReport &) = delete;
    TReport &operator=(const TReport &) = delete;

    QString name() const { return m_name; }
    QString title() const { return m_title; }

    QPageSize pageSize = QPageSize(QPageSize::Letter);
    QMarginsF margins = QMarginsF(10, 10, 10, 10); // mm
    QString fontFamily = QStringLiteral("Arial");

    // Bands print in the order they are added (title, headers and footers
    // of pages find their place by kind).
    TReportBand &addBand(TReportBandKind kind, double heightMm, const QString &dataSet = {});

    // A variable holds an expression, e.g. "'2024-01-31'" for that text.
    void setVariable(const QString &name, const QString &expression);
    // The query is opened when the report is prepared; `completeRows` then
    // runs on its rows (e.g. to add values the statement leaves out).
    void setDataSet(const QString &name, std::unique_ptr<Query> query, std::function<void(RowSet &)> completeRows = {});
    void setDataSet(const QString &name, RowSet rows);
    void setDataSet(const QString &name, std::unique_ptr<TReportRowSource> source);

    // Opens the datasets, reads the layout and lays the pages out. On false
    // `error` says why (a database error, or a layout that cannot be read).
    bool prepare(QString &error);
    // The rows of a dataset as prepared; nullptr for an unknown name. A
    // spooled dataset is read back whole for it: for short reports only.
    const RowSet *dataSetRows(const QString &name) const;
    // How many rows a dataset has as prepared; 0 for an unknown name.
    qsizetype dataSetRowCount(const QString &name) const;

    // For exports that read the layout: the bands in the order they were
    // added, and what an item of a prepared report holds on row `row` of its
    // band's dataset: its text as printed, or the value of its one
    // expression unformatted (a number stays a number, a date a date; the
    // literal text around it left out). An item of no or several
    // expressions gives its printed text as its value.
    QList<const TReportBand *> bands() const;
    QString itemText(const TReportItem &item, int row = -1) const;
    QVariant itemValue(const TReportItem &item, int row = -1) const;

    int pageCount() const;
    QSizeF pageSizeMm() const;      // the whole sheet
    QSizeF printableSizeMm() const; // inside the margins

    // Paints one page (0-based) with its origin at the top-left corner of
    // the printable area, `pixelsPerMm` device pixels to the millimetre.
    void renderPage(QPainter &painter, int page, double pixelsPerMm) const;

    // Pages `first` to `last` (1-based, inclusive) onto a printer or PDF
    // writer; the device's page layout is set here.
    bool print(QPagedPaintDevice &device, int first = 1, int last = -1) const;
    // Every page into a PDF file through our own writer (TPdfWriter), not
    // QPdfWriter, written as every export is (TExportFile): a file of the
    // books is refused, and on false an existing file is as it was and
    // `error` names the file and the reason.
    bool exportPdf(const QString &fileName, QString &error) const;

    struct Impl;

private:
    QString m_name;
    QString m_title;
    std::unique_ptr<Impl> d;
};

// Formats a number with a display format ("%2.2m", "%2.2n", "%2.2f") in the
// default locale; any other format gives the number as the locale writes it.
QString FormatReportNumber(double value, const QString &displayFormat);

// The text of the error message ShowReport shows for a failed preparation.
QString ReportErrorText(const QString &error);
