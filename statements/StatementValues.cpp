/*
 * Turns the raw values of bank files into cents and days, strictly: each reader either takes the
 * text exactly as written or fails with a reason a user can read. ReadStatementAmount strips
 * brackets, currency signs and signs, picks the decimal separator, checks the grouping of the
 * whole part, then builds the cents from digit strings without floating point. ReadOfxDay checks
 * the OFX form with a pattern, then a real day and time, then the program's accepted range.
 * StatementText cleans text for storage and messages, and RefusedLine uses it to build per-line
 * refusals.
 */
#include "StatementValues.h"

#include "DateTime.h"
#include "StatementBooking.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTime>

namespace {

bool isBlank(QChar c)
{
    // Plain space, no-break space (U+00A0) and narrow no-break space (U+202F), as used for
    // grouping digits.
    return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F);
}

QString notAnAmount(const QString &text)
{
    return QStringLiteral("\"%1\" is not an amount (digits, one decimal separator and a sign)").arg(text);
}

QString trimmedBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (isBlank(text.at(begin)) || text.at(begin).isSpace()))
        ++begin;
    while (end > begin && (isBlank(text.at(end - 1)) || text.at(end - 1).isSpace()))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

bool ReadStatementAmount(const QString &text, QChar decimalSeparator, bool csvForm, qint64 &cents, QString &why)
{
    // Every error message quotes this cleaned copy of the original text, not the stripped working
    // copy.
    const QString shown = StatementText(text);
    QString t = trimmedBlanks(text);
    bool negative = false;
    bool signed_ = false;
    if (csvForm) {
        // CSV only: brackets mean money out. For example, "(€1,234.50)" becomes negative
        // "€1,234.50", and the euro sign is then stripped at the next step.
        if (t.startsWith(u'(') && t.endsWith(u')')) {
            negative = signed_ = true;
            t = trimmedBlanks(t.mid(1, t.size() - 2));
        }
        if (!t.isEmpty() && t.front().category() == QChar::Symbol_Currency)
            t = trimmedBlanks(t.mid(1));
        else if (!t.isEmpty() && t.back().category() == QChar::Symbol_Currency)
            t = trimmedBlanks(t.left(t.size() - 1));
        // A bracketed amount takes no further sign. For example, "(-5)" keeps its "-", which then
        // fails the digit and grouping checks.
        if (!signed_ && t.endsWith(u'-')) {
            negative = signed_ = true;
            t = trimmedBlanks(t.left(t.size() - 1));
        }
    }
    if (!signed_ && (t.startsWith(u'-') || t.startsWith(u'+'))) {
        negative = t.startsWith(u'-');
        t = trimmedBlanks(t.mid(1));
    }
    // OFX writes the decimals after a point or a comma, never grouping.
    const bool ofxComma = !csvForm && !t.contains(u'.') && t.count(u',') == 1;
    const QChar decimal = csvForm ? decimalSeparator : (ofxComma ? QChar(u',') : QChar(u'.'));
    const qsizetype point = t.indexOf(decimal);
    if (point >= 0 && t.indexOf(decimal, point + 1) >= 0) {
        why = notAnAmount(shown);
        return false;
    }
    const QString whole = point >= 0 ? t.left(point) : t;
    const QString fraction = point >= 0 ? t.mid(point + 1) : QString();

    // The whole part: digits, grouped in threes by one kind of separator.
    QString digits;
    QChar grouping;
    // -1 until the first grouping mark, then the count of digits since the last mark. The first
    // group may hold 1 to 3 digits, each later group exactly 3, and all marks must be the same
    // character.
    qsizetype sinceGroup = -1;
    for (const QChar c : whole) {
        // isDigit also accepts digits of other scripts, and toLongLong below needs ASCII digits.
        if (c.isDigit() && c.unicode() < 0x80) {
            digits += c;
            if (sinceGroup >= 0)
                ++sinceGroup;
            continue;
        }
        // Grouping marks are the other of point and comma, an apostrophe or a blank. For example,
        // "1'234'567" passes, while "12,34" with a point as decimal ends with sinceGroup 2 and is
        // refused after the loop.
        const QChar other = decimal == u'.' ? QChar(u',') : QChar(u'.');
        const bool groupingMark = csvForm && (c == other || c == u'\'' || isBlank(c));
        if (!groupingMark || (!grouping.isNull() && c != grouping) || digits.isEmpty()
            || (sinceGroup < 0 && digits.size() > 3) || (sinceGroup >= 0 && sinceGroup != 3)) {
            why = notAnAmount(shown);
            return false;
        }
        grouping = c;
        sinceGroup = 0;
    }
    if (sinceGroup >= 0 && sinceGroup != 3) {
        why = notAnAmount(shown);
        return false;
    }
    for (const QChar c : fraction) {
        if (!c.isDigit() || c.unicode() >= 0x80) {
            why = notAnAmount(shown);
            return false;
        }
    }
    // Rejects "", "-" and "." alike; ".5" passes, because the empty whole part becomes "0" below.
    if (digits.isEmpty() && fraction.isEmpty()) {
        why = notAnAmount(shown);
        return false;
    }
    // Decimals beyond the second may only be zeros: "1.230" reads, "1.235" is refused.
    for (qsizetype i = 2; i < fraction.size(); ++i) {
        if (fraction.at(i) != u'0') {
            why = QStringLiteral("\"%1\" has more than two decimals: the book holds cents").arg(shown);
            return false;
        }
    }
    // Leading zeros go, so the 18-digit limit below counts only significant digits.
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove(0, 1);
    // The whole digits plus the first two decimals, padded with zeros: "1.5" gives "150", and
    // "1,234.56" gives "123456".
    const QString centsText = (digits.isEmpty() ? QStringLiteral("0") : digits) + fraction.left(2).leftJustified(2, u'0');
    bool ok = false;
    // Eighteen digits stay below qint64's 19-digit maximum, so toLongLong cannot overflow; longer
    // texts fall through with ok false.
    const qint64 value = centsText.size() <= 18 ? centsText.toLongLong(&ok) : 0;
    if (!ok || value > MaxBookCents) {
        why = QStringLiteral("\"%1\" is more than the book holds to the cent (%2)")
                  .arg(shown, QLocale::c().toString(static_cast<double>(MaxBookCents) / 100, 'f', 2));
        return false;
    }
    // The sign is applied after the range check, so negative amounts have the same limit as
    // positive ones.
    cents = negative ? -value : value;
    return true;
}

bool IsBookableDay(const QDate &date)
{
    return date.isValid() && IsValidDateTime(DateTimeFromQDate(date));
}

QDate ReadOfxDay(const QString &text, QString &why)
{
    // Groups 1 to 3 are the day and 4 to 6 the optional hours, minutes and seconds. Fractions of a
    // second and the bracketed offset and zone are matched but ignored, so the returned day is the
    // one written, not shifted by the offset.
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})(\\d{2})(\\d{2})(?:(\\d{2})(\\d{2})(?:(\\d{2})(?:\\.\\d{1,3})?)?)?(?:\\[[+-]?\\d{1,2}(?:\\.\\d{1,2})?(?::[A-Za-z]{1,8})?\\])?$"));
    const QString t = text.trimmed();
    const QRegularExpressionMatch m = form.match(t);
    if (!m.hasMatch()) {
        why = QStringLiteral("\"%1\" is not an OFX date (YYYYMMDD, a time may follow)").arg(StatementText(text));
        return QDate();
    }
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Missing seconds count as 0. A time such as 2500 fits the pattern but fails QTime, so the
    // value is refused.
    const bool timeOk = m.captured(4).isEmpty()
        || QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt())
               .isValid();
    if (!day.isValid() || !timeOk) {
        why = QStringLiteral("\"%1\" is not a real date").arg(t);
        return QDate();
    }
    if (!IsBookableDay(day)) {
        why = QStringLiteral("%1 lies outside the dates the program accepts for an entry").arg(day.toString(Qt::ISODate));
        return QDate();
    }
    return day;
}

QString StatementText(const QString &raw)
{
    QString out;
    out.reserve(raw.size());
    // Tabs and line breaks become spaces, and other control characters are dropped; simplified()
    // then trims the text and folds runs of whitespace.
    for (const QChar c : raw) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            out += u' ';
        else if (c.category() != QChar::Other_Control)
            out += c;
    }
    return out.simplified();
}

QString RefusedLine(int lineNo, const QString &why, const QString &lineText)
{
    constexpr int kShown = 120;
    QString shown = StatementText(lineText);
    if (shown.size() > kShown) {
        // A cut that would split a surrogate pair backs off one unit. For example, a 130-character
        // line is shown as its first 120 characters plus "...".
        qsizetype cut = kShown;
        if (shown.at(cut - 1).isHighSurrogate())
            --cut;
        shown = shown.left(cut) + QStringLiteral("...");
    }
    QString text = QStringLiteral("Line %1: %2.").arg(lineNo).arg(why);
    // A blank line adds nothing after the reason.
    if (!shown.isEmpty())
        text += QStringLiteral(" The line reads: ") + shown;
    return text;
}

QString ReadingStoppedText()
{
    return QStringLiteral("Reading the file was stopped; nothing was read.");
}
