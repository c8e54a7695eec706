#pragma once

#include <QByteArray>
#include <QString>

#include <cmath>

// Pieces of PDF syntax written often enough to be worth doing by hand.

// A number with at most two decimals (finer than anything on a page).
inline void AppendPdfNumber(QByteArray &out, double value)
{
    long long hundredths = std::llround(value * 100);
    if (hundredths < 0) {
        out.append('-');
        hundredths = -hundredths;
    }
    char digits[24];
    int n = 0;
    long long whole = hundredths / 100;
    do {
        digits[n++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole);
    while (n)
        out.append(digits[--n]);
    const int fraction = static_cast<int>(hundredths % 100);
    if (fraction) {
        out.append('.');
        out.append(static_cast<char>('0' + fraction / 10));
        if (fraction % 10)
            out.append(static_cast<char>('0' + fraction % 10));
    }
}

// Four hex digits, as a two-byte code in a <...> string.
inline void AppendPdfHex16(QByteArray &out, unsigned value)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const char digits[4] = {hex[(value >> 12) & 15], hex[(value >> 8) & 15], hex[(value >> 4) & 15], hex[value & 15]};
    out.append(digits, 4);
}

// A text as a PDF string in UTF-16 with its byte order mark, e.g. for a title.
inline QByteArray PdfTextString(const QString &text)
{
    QByteArray out("<FEFF");
    for (const QChar c : text)
        AppendPdfHex16(out, c.unicode());
    out.append('>');
    return out;
}
