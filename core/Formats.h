#pragma once

#include <QLocale>
#include <QString>

class QDate;

// Money and dates look the same in every grid, line and report.

// The user's currency format with group separators and two decimals (or
// `decimals`).
QString FormatMoney(double value, int decimals = 2);

// The user's short date format with every year written in full.
QString FormatDate(const QDate &date);
QString ShortDateFormatWithFullYear(const QLocale &locale);
