#pragma once

#include "CsvMapping.h"
#include "StatementLine.h"
#include "StatementValues.h"

#include <QStringList>

// The rows of a CSV file as texts, read by libcsv; at most `maxRows` when
// above 0 (the mapping dialog shows the head of the file). False with the
// reason in `error`, also for a quote left open.
bool ReadCsvRows(const QString &path, QChar delimiter, QList<QStringList> &rows, QString &error, int maxRows = 0);

// A statement from a CSV file read as the mapping says. False with the
// reason (the line, what could not be read and the line's text) in `error`.
// `control`, when given, follows and may stop the read.
bool ReadCsvStatement(const QString &path, const TCsvMapping &mapping, TStatementFile &out, QString &error,
                      TReadControl *control = nullptr);
