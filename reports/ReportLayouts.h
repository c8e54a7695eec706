#pragma once

#include "ReportEngine.h"

#include <QDate>

#include <memory>

// The designed reports: US Letter, portrait, 10 mm margins, Arial; item
// places in millimetres from the left margin. Each call builds a fresh
// layout, so every showing prepares from scratch.

// Dataset AccDataDS.
std::unique_ptr<TReport> AccSmryReport();
// Dataset TransSmryDS; variables FromDate, ToDate.
std::unique_ptr<TReport> TransSmryReport();
// Datasets DSAccIncomings, DSAccExpenses, DSLoans; variables FromDate, ToDate.
std::unique_ptr<TReport> IncExpCompByAccReport();
// Datasets DSCatIncomings, DSCatExpenses, DSLoans; variables FromDate, ToDate.
std::unique_ptr<TReport> IncExpCompByCatReport();

// Sets the variables FromDate and ToDate to the period's dates.
void SetReportPeriod(TReport &report, const QDate &from, const QDate &to);
