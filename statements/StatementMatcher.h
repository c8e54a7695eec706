#pragma once

#include "StatementBooking.h"
#include "StatementLine.h"

#include <QList>
#include <QString>

#include <functional>

class DbConnection;

// What a statement line agrees with in the books, or what booking it is
// proposed for. The user may change a proposal before it is booked.
struct TLineProposal
{
    enum Status {
        AlreadyImported,  // the account has this line already
        DuplicateInFile,  // the bank id came earlier in the same file
        ZeroAmount,       // moves no money: shown, never booked
        Matched,          // one entry of the account agrees best
        Ambiguous,        // several entries agree equally well: the user chooses
        KnownPayee,       // booked as the last entry with the same payee or description
        DebtorOrCreditor, // a debtor's or creditor's name is in the text
        Unknown,          // a new line the user gives an account and category
    };
    Status status = Unknown;
    TStatementLineBooking::Kind kind = TStatementLineBooking::Match;
    int JournalID = 0;
    QString EntryText;     // the matched entry, readable
    QList<int> Candidates; // the entries of an ambiguous line
    int OtherAccID = 0;
    QString OtherAccName;
    int CategoryID = 0;
    QString CategoryText;
    int DebCreID = 0;
    QString DebCreName;
    // A line of the same day and amount came in before under another id (a
    // bank that changes its ids): proposed, never booked without the user.
    bool LooksImported = false;

    // Found by the rules alone, without the user: booked by the tool.
    bool confident() const;
    // Complete enough to be booked.
    bool ready() const;
    // Shown for the user to tick, or already known and left out.
    bool bookable() const;
    // "Matches entry 12 of 2026-12-01 (INV-3)", "New expense: Office / Supplies", ...
    QString describe() const;

private:
    QString describeBooking() const;
};

// Proposes, for each line of a statement of one bank or cash account, the
// entry it matches or the booking it needs. Reads the books, writes nothing.
class TStatementMatcher
{
public:
    // Entries up to `dayWindow` days before or after a line can match it.
    explicit TStatementMatcher(DbConnection &db, int dayWindow = 4);

    // Throws DbError. `step`, when given, hears how many lines are done and
    // stops the work by answering false; the proposals are then incomplete.
    QList<TLineProposal> propose(int AccID, const QList<TStatementLine> &lines,
                                 const std::function<bool(qsizetype done)> &step = {});

private:
    void matchEntries(int AccID, const QList<TStatementLine> &lines, QList<TLineProposal> &out);
    bool findDebtorOrCreditor(const TStatementLine &line, TLineProposal &p);
    bool findKnownPayee(int AccID, const TStatementLine &line, TLineProposal &p);
    void readDebtorsAndCreditors();

    DbConnection &m_db;
    int m_dayWindow;
    struct DebCre
    {
        int id;
        QString name;
        bool isDebtor;
    };
    QList<DebCre> m_debCre;
    bool m_debCreRead = false;
};

// The chosen lines that are ready, as the engine books them; the statement
// runs to the file's closing date, or to its last line's.
TStatementBooking StatementBookingOf(int AccID, const TStatementFile &file, const QString &fileName,
                                     const QList<TStatementLine> &lines, const QList<TLineProposal> &proposals,
                                     const std::function<bool(qsizetype)> &chosen);
