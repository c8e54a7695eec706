/*
 * Converts between Qt dates and TDateTime day counts from 1899-12-30 by way of Julian day numbers,
 * keeping the time of day as a fraction whose sign follows the day.
 */
#include "DateTime.h"

#include <cmath>

namespace {
const qint64 kOriginJulianDay = QDate(1899, 12, 30).toJulianDay();
constexpr double kMsecsPerDay = 86400000.0;
} // namespace

TDateTime DateTimeFromQDate(const QDate &date)
{
    return static_cast<double>(date.toJulianDay() - kOriginJulianDay);
}

TDateTime DateTimeFromQDateTime(const QDateTime &dateTime)
{
    const double day = DateTimeFromQDate(dateTime.date());
    const double frac = dateTime.time().msecsSinceStartOfDay() / kMsecsPerDay;
    // Before the origin the fraction is counted away from zero.
    return day < 0 ? day - frac : day + frac;
}

QDate DateOf(TDateTime value)
{
    return QDate::fromJulianDay(kOriginJulianDay + static_cast<qint64>(std::trunc(value)));
}

QDateTime QDateTimeOf(TDateTime value)
{
    // For -1.25 the day is -1, 1899-12-29, and the fraction 0.25, 06:00.
    const double frac = std::fabs(value - std::trunc(value));
    const int msecs = static_cast<int>(std::llround(frac * kMsecsPerDay));
    // A fraction that rounds to a whole day is held at 23:59:59.999.
    return QDateTime(DateOf(value), QTime::fromMSecsSinceStartOfDay(std::min(msecs, 86399999)));
}

bool IsValidDateTime(TDateTime value)
{
    return std::isfinite(value) && value > MinValidDateTime && value < MaxValidDateTime;
}

TDateTime Today()
{
    return DateTimeFromQDate(QDate::currentDate());
}
