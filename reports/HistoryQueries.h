#pragma once

#include "AuditTrail.h"
#include "Db.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Reading the trail of changes (AUDIT_LOG), which the engine writes with
// every change to the books. The reader's rights are applied here, in every
// statement: an Administrator (LoggedUserType 0) reads every row, any other
// user only the rows recorded under their own LoggedUserName, whatever the
// filter asks for.

// The kinds of change (OPERATION), in the order the History window offers them.
inline const QStringList HistoryKinds{AuditTrail::ChangeAmount,
                                      AuditTrail::ChangeDate,
                                      AuditTrail::ChangeCategory,
                                      AuditTrail::Undone,
                                      AuditTrail::DeleteCategory,
                                      AuditTrail::CategoryType,
                                      AuditTrail::DebtorOrCreditorBalance,
                                      AuditTrail::ChequeStatus,
                                      AuditTrail::UserAdded,
                                      AuditTrail::PasswordChanged};

// The kinds that correct an entry that is still in the books.
inline const QStringList HistoryCorrectionKinds{AuditTrail::ChangeAmount, AuditTrail::ChangeDate,
                                                AuditTrail::ChangeCategory};

// Rows on a page of the History window: the transactions view's first page size.
constexpr int HistoryPageRows = 25;

struct THistoryFilter
{
    QDate FromDate; // with ToDate, the days of CHANGED_AT, both included; null: every day
    QDate ToDate;
    QString UserName; // empty: every user the reader may see
    QString Kind;     // empty: every kind
};

// Where a page lies in the trail, newest first.
struct THistoryPlace
{
    enum Way {
        Newest, // the newest rows
        From,   // the newest rows at and below AuditId (a page read again)
        Older,  // the rows below AuditId (the page after one whose last row it is)
        Newer,  // the rows above AuditId (the page before one whose first row it is)
    };
    Way way = Newest;
    int AuditId = 0;
};

// A page, newest first: AUDIT_ID, CHANGED_AT, USERNAME, OPERATION,
// JOURNAL_ID, ACC_ID, SUBJECT, BEFORE_TEXT, AFTER_TEXT.
struct THistoryPage
{
    RowSet rows;
    bool hasNewer = false;
    bool hasOlder = false;
};

// At most `rowCount` rows from `place`. A newer page that comes short is
// the newest page. The pages are found from the ids of the page shown, never
// by skipping rows, so rows written meanwhile move nothing. Throws DbError.
THistoryPage ReadHistoryPage(DbConnection &db, const THistoryFilter &filter, const THistoryPlace &place,
                             int rowCount = HistoryPageRows);

// Every row of the filter, oldest first, with the same columns. Throws DbError.
RowSet ReadHistoryRows(DbConnection &db, const THistoryFilter &filter);

// The names the reader may choose from: the users and every name in the
// trail, sorted; a limited user only their own. Throws DbError.
QStringList HistoryUserNames(DbConnection &db);

// The text of the newest "Undone" row of the entry the reader may see; empty
// when there is none. Throws DbError.
QString HistoryUndoneText(DbConnection &db, int journalId);

// Of the entries `low` to `high`, those with a correction in the trail
// (HistoryCorrectionKinds), whoever made it. Throws DbError.
QList<int> CorrectedEntries(DbConnection &db, int low, int high);

// A trail row's time as the window and the report show it: the user's
// short date with the full year, and the time to the second.
QString HistoryTimeText(const QDateTime &time);

// An older book the engine has not opened yet has no trail; it reads as empty.
bool BookHasTrail(DbConnection &db);

// An entry as it stands in the books.
struct THistoryEntry
{
    struct Posting
    {
        int AccId = 0;
        QString AccName;
        double Amount = 0;
    };
    int JournalId = 0;
    QDate Date;
    QString Type; // "Income", "Expense", "Internal Transfer", "Tax Payment"
    QString Category;
    QString InvoiceNo;
    QString VatAccount;
    QString UserName;
    QList<Posting> Postings;
};

// The entry, or nothing when it is no longer in the books. Throws DbError.
std::optional<THistoryEntry> ReadHistoryEntry(DbConnection &db, int journalId);
