#pragma once

#include "Db.h"
#include "Helpers.h"
#include "ReportEngine.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The statements behind the three reports. Every value, id lists included,
// is bound as a parameter; nothing the user chooses becomes SQL text.

// AccDataDS: ACC_ID, ACC_NAME, ACC_TYPE and ACC_STATUS as texts, ACC_BALANCE.
// No types: every account, whatever its type code.
std::unique_ptr<Query> AccountsSummaryQuery(DbConnection &db, const QList<int> &accountTypes);

struct TTransSmryFilter
{
    QDate FromDate;
    QDate ToDate;
    QStringList SelAccounts;
    QStringList Categories;
    QStringList Category_Types;
    QString UserName;           // empty: every user
    bool MarkCorrected = false; // CORRECTED "*" on the lines of entries corrected since
};

// The ids of the first and last entry of a period (LOW_ID, HIGH_ID; null
// when it has none), from :FromDate and :ToDate. A short period reads its
// own entries; a long one walks the id index against the dates' index.
QString PeriodEntryBoundsSql(bool shortPeriod);
// Periods up to this many days past their first are short.
constexpr int ShortPeriodDays = 7;

// TransSmryDS: one line per pair of a negative and a positive posting of an
// entry (a negative one without a positive one gives a line of its own),
// the entries in the order they were written: CATEGORY_TEXT, ICON,
// INVOICE_NO, JOURNAL_DATE, FROMACCOUNT, TOACCOUNT, AMOUNT, VAT, JOURNAL_ID,
// CORRECTED (null unless marking).
// The id lists must not be empty. Read a range of entries at a time, so a
// report of a whole book is never held whole.
std::unique_ptr<TReportRowSource> TransSmryRows(DbConnection &db, const TTransSmryFilter &filter);

// "Debtors" and "Creditors" (DebtorsAccID, CreditorsAccID). Money lent,
// borrowed and repaid moves between them and a bank or cash account: it is
// neither an incoming nor an expense, so the incomings and expenses leave
// their entries out and show the money's net movement on a line of its own.
struct TLoanAccounts
{
    int Debtors = -1;
    int Creditors = -1;
};

// DSAccIncomings / DSAccExpenses: AccTotalValue, AccName per account of the
// type but the loan accounts; without `accountIds` every such account.
std::unique_ptr<Query> IncExpByAccountQuery(DbConnection &db, int accountType, const QDate &from, const QDate &to,
                                            const QString &userName, const std::optional<QStringList> &accountIds,
                                            const TLoanAccounts &loans);
// The same columns with no row, for a list where no account qualifies.
RowSet EmptyAccountTotals();

// DSCatIncomings / DSCatExpenses: CatTotal, CategoryName per category of
// the postings on accounts of the type but the loan accounts; without
// `categoryIds` every group.
std::unique_ptr<Query> IncExpByCategoryQuery(DbConnection &db, int accountType, const QDate &from, const QDate &to,
                                             const QString &userName, const std::optional<QStringList> &categoryIds,
                                             const TLoanAccounts &loans);

// DSLoans: one row, LoanTotal, the money that came in through the loan
// accounts in the period less the money that went out through them
// (borrowed and repaid by debtors, less lent and repaid to creditors).
std::unique_ptr<Query> IncExpLoansQuery(DbConnection &db, const QDate &from, const QDate &to, const QString &userName,
                                        const TLoanAccounts &loans);

// The choices the dialogs start from, each id trimmed, in database order.
QStringList AllCategoryIds(DbConnection &db);
QStringList AllCategoryTypeIds(DbConnection &db);
QStringList ShownAccountIds(DbConnection &db); // FLAGS 0 or 1
QStringList UserNames(DbConnection &db);       // ordered by USERNAME, trimmed

// "[All Users]", the first item of the user lists.
inline const QString AllUsersItem = QStringLiteral("[All Users]");
