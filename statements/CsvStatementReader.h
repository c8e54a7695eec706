#pragma once

#include "CsvMapping.h"
#include "StatementLine.h"

#include <QStringList>

// The rows of a CSV file as texts, read by libcsv; at most `maxRows` when
// above 0 (the mapping dialog shows the head of the file). False with the
// reason in `error`.
bool ReadCsvRows(const QString &path, QChar delimiter, QList<QStringList> &rows, QString &error, int maxRows = 0);

// A statement from a CSV file read as the mapping says. False with the
// reason (the row and the value that could not be read) in `error`.
bool ReadCsvStatement(const QString &path, const TCsvMapping &mapping, TStatementFile &out, QString &error);

// "1.234,50", "-12.5", "(12.50)", "12.50-", "€ 3,00": the amount, or none.
std::optional<double> ParseStatementAmount(const QString &text, QChar decimalSeparator);
