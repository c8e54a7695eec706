/*
 * Formats money and dates in the user's default locale.
 */
#include "Formats.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>

QString FormatMoney(double value, int decimals)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    // A value that rounds to nothing shows without a minus sign.
    if (std::abs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0;
    return locale.toCurrencyString(value, locale.currencySymbol(), decimals);
}

QString ShortDateFormatWithFullYear(const QLocale &locale)
{
    // The lookarounds match only a lone "yy": "dd/MM/yy" becomes "dd/MM/yyyy", "yyyy" stays.
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    QString format = locale.dateFormat(QLocale::ShortFormat);
    format.replace(twoDigitYear, QStringLiteral("yyyy"));
    return format;
}

QString FormatDate(const QDate &date)
{
    const QLocale locale;
    return locale.toString(date, ShortDateFormatWithFullYear(locale));
}
