#pragma once

#include "Db.h"
#include "Helpers.h"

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
    QString UserName; // empty: every user
};

// TransSmryDS: one line per pair of a negative and a positive posting of an
// entry. The id lists must not be empty. The category type's ICON is not
// read per line: AddCategoryTypeIcons adds it to the rows afterwards.
std::unique_ptr<Query> TransSmryQuery(DbConnection &db, const TTransSmryFilter &filter);
// Adds the ICON column: each row's category type icon, read once per type
// and shared by every row of that type. Throws DbError.
void AddCategoryTypeIcons(DbConnection &db, RowSet &rows);

// DSAccIncomings / DSAccExpenses: AccTotalValue, AccName per account of the
// type; without `accountIds` every account of the type.
std::unique_ptr<Query> IncExpByAccountQuery(DbConnection &db, int accountType, const QDate &from, const QDate &to,
                                            const QString &userName, const std::optional<QStringList> &accountIds);
// The same columns with no row, for a list where no account qualifies.
RowSet EmptyAccountTotals();

// DSCatIncomings / DSCatExpenses: CatTotal, CategoryName per category of
// the postings on accounts of the type; without `categoryIds` every group.
std::unique_ptr<Query> IncExpByCategoryQuery(DbConnection &db, int accountType, const QDate &from, const QDate &to,
                                             const QString &userName, const std::optional<QStringList> &categoryIds);

// The choices the dialogs start from, each id trimmed, in database order.
QStringList AllCategoryIds(DbConnection &db);
QStringList AllCategoryTypeIds(DbConnection &db);
QStringList ShownAccountIds(DbConnection &db); // FLAGS 0 or 1
QStringList UserNames(DbConnection &db);      // ordered by USERNAME, trimmed

// "[All Users]", the first item of the user lists.
inline const QString AllUsersItem = QStringLiteral("[All Users]");
