#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

// The one exporter of tables to spreadsheets (XLSX, through libxlsxwriter)
// and CSV files (through libcsv), behind every grid and every report.
//
// Cells keep their kind: a QDate is a date, an integer a whole number, a
// double a number shown with two decimals, a QString a text. A text that
// begins with '=', '+', '-', '@' (or a tab or carriage return) is never a
// formula: a text cell formatted as text in a spreadsheet, a text behind an
// apostrophe in a CSV file. Files are written beside their target and
// renamed over it when complete (TExportFile).

enum class TExportFormat { Xlsx, Csv };

struct TExportColumn
{
    QString caption;
    QString suffix; // shown after a number of this column, e.g. "%"; not part of the value
};

enum class TExportRowKind {
    Data,
    Heading,  // a bold line that opens a part of the table, e.g. "Incomings"
    Captions, // the column captions again, bold
};

struct TExportRow
{
    TExportRowKind kind = TExportRowKind::Data;
    QVector<QVariant> cells;
};

struct TExportTable
{
    QString name;           // the sheet's name
    QStringList titleLines; // bold lines above the captions
    QList<TExportColumn> columns;
    qsizetype rowCount = 0;
    std::function<TExportRow(qsizetype row)> row;
};

// The format a file name asks for by its extension (.xlsx, .csv, case
// ignored); false when it asks for neither.
bool ExportFormatOfFile(const QString &fileName, TExportFormat &format);
QString ExportExtension(TExportFormat format); // "xlsx" or "csv"

// Writes the table; on false `error` says why and an existing file is untouched.
bool ExportTable(const TExportTable &table, TExportFormat format, const QString &fileName, QString &error);

// True when a spreadsheet or CSV reader could take the text for a formula.
bool ExportTextLooksLikeFormula(const QString &text);
