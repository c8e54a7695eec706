#pragma once

#include <QByteArray>
#include <QString>

#include <cmath>

// Pieces of PDF syntax written often enough to be worth doing by hand.

// Hundredths of a unit as a number with at most two decimals, written at
// `out`; returns the end. At most 24 characters.
inline char *PutPdfHundredths(char *out, long long hundredths)
{
    if (hundredths < 0) {
        *out++ = '-';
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
        *out++ = digits[--n];
    const int fraction = static_cast<int>(hundredths % 100);
    if (fraction) {
        *out++ = '.';
        *out++ = static_cast<char>('0' + fraction / 10);
        if (fraction % 10)
            *out++ = static_cast<char>('0' + fraction % 10);
    }
    return out;
}

// A number with at most two decimals (finer than anything on a page).
inline char *PutPdfNumber(char *out, double value)
{
    return PutPdfHundredths(out, std::llround(value * 100));
}

inline void AppendPdfNumber(QByteArray &out, double value)
{
    char text[24];
    out.append(text, PutPdfNumber(text, value) - text);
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
