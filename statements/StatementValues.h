#pragma once

#include <QChar>
#include <QDate>
#include <QString>

#include <atomic>
#include <functional>

// How the values of a bank file are read: each one exactly as the bank
// wrote it, or not at all, with the reason.

// An amount as a bank writes it, in cents. Digits with at most one decimal
// separator and at most two decimals (further decimals only as zeros), a
// sign; with `csvForm` also grouping every three digits (the other of point
// and comma, an apostrophe or a blank), a minus after the number, brackets
// for money out and a currency sign before or after it. Amounts beyond what
// the book holds to the cent are refused. False with the reason in `why`.
bool ReadStatementAmount(const QString &text, QChar decimalSeparator, bool csvForm, qint64 &cents, QString &why);

// A day the program accepts for an entry.
bool IsBookableDay(const QDate &date);

// OFX's date and time, YYYYMMDD[HHMM[SS[.XXX]]][[offset[:zone]]]: the day
// the bank wrote, when it is a real day the program accepts, else invalid.
QDate ReadOfxDay(const QString &text, QString &why);

// The bank's text as it is stored and shown: control characters (escape,
// bell, ...) dropped, line breaks and tabs as blanks, blanks folded.
QString StatementText(const QString &raw);

// "Line 12: <why>. The line reads: <the line, shortened>".
QString RefusedLine(int lineNo, const QString &why, const QString &lineText);

// Lets another thread follow a long read and stop it.
struct TReadControl
{
    std::atomic<bool> cancelled{false};
    std::function<void(int percent)> progress; // 0 to 100; -1 while a step cannot tell how far it is

    bool stopped() const { return cancelled.load(std::memory_order_relaxed); }
    void report(int percent) const
    {
        if (progress)
            progress(percent);
    }
};

// What a read stopped by its caller says.
QString ReadingStoppedText();
