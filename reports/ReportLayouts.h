#pragma once

#include "ReportEngine.h"

#include <QDate>

#include <memory>

// The designed reports: US Letter, portrait, 10 mm margins, Arial; item
// places in millimetres from the left margin. Each call builds a fresh
// layout, so every showing prepares from scratch.

// Dataset AccDataDS.
std::unique_ptr<TReport> AccSmryReport();
// Dataset TransSmryDS; variables FromDate, ToDate. Marking corrected
// entries adds the CORRECTED column ("*") and a line saying what it means.
std::unique_ptr<TReport> TransSmryReport(bool markCorrected = false);
// Datasets DSAccIncomings, DSAccExpenses, DSLoans; variables FromDate, ToDate.
std::unique_ptr<TReport> IncExpCompByAccReport();
// Datasets DSCatIncomings, DSCatExpenses, DSLoans; variables FromDate, ToDate.
std::unique_ptr<TReport> IncExpCompByCatReport();

// "History of Changes", landscape: dataset HistoryDS of HistoryReportLines;
// variables FromDate, ToDate.
std::unique_ptr<TReport> HistoryReport();
// The trail's rows (ReadHistoryRows) as the report's printed lines: a text
// too long for its column goes on in the lines below, where only the texts
// that go on are filled.
RowSet HistoryReportLines(const RowSet &trail);

// Sets the variables FromDate and ToDate to the period's dates.
void SetReportPeriod(TReport &report, const QDate &from, const QDate &to);
