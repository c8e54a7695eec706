#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Exported files read back, to compare with what a grid or report holds.

// A spreadsheet cell as openpyxl reads it: a QDate, a double, a QString or
// null; its type ("n", "s", "d", "f" for a formula), number format and boldness.
struct ReadCell
{
    QVariant value;
    QString type;
    QString format;
    bool bold = false;
};

struct ReadSheet
{
    QString title;
    QString freeze;                // the first cell below and right of the frozen panes, e.g. "A2"
    QHash<QString, double> widths; // by column letter
    QList<QList<ReadCell>> rows;
    QString error; // set when the file could not be read
};

ReadSheet ReadXlsx(const QString &file);
// Every record's fields; the byte-order mark is dropped.
QList<QStringList> ReadCsv(const QString &file);

// Empty when the cell holds the value, else what differs.
QString XlsxMismatch(const QVariant &expected, const ReadCell &cell);
QString CsvMismatch(const QVariant &expected, const QString &field);
