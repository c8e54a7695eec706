#pragma once

#include <QDate>
#include <QDateTime>

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

constexpr TDateTime MinValidDateTime = -657434.0;
constexpr TDateTime MaxValidDateTime = 2958465.99999;

TDateTime DateTimeFromQDate(const QDate &date);
TDateTime DateTimeFromQDateTime(const QDateTime &dateTime);
QDate DateOf(TDateTime value); // calendar date only
QDateTime QDateTimeOf(TDateTime value);
bool IsValidDateTime(TDateTime value); // strictly inside the accepted range
TDateTime Today();
