#pragma once

#include <QSet>
#include <QString>

class DbConnection;
class Query;

// The names the engine keeps single: accounts, categories among their
// siblings, category types, debtors and creditors, cheque numbers and users.
// Each kind has a unique index (core/schema.sql, UQ_...); two desks adding
// the same name at once then meet at the index, and the second one's
// operation runs again and refuses the name as it refuses any name in use.
namespace UniqueNames {

inline const QString Accounts = QStringLiteral("UQ_ACCOUNTS_NAME");
inline const QString Categories = QStringLiteral("UQ_CATEGORIES_SIBLING");
inline const QString CategoryTypes = QStringLiteral("UQ_CATEGORY_TYPES_TEXT");
inline const QString DebtorsAndCreditors = QStringLiteral("UQ_DEB_CRE_NAME");
inline const QString Cheques = QStringLiteral("UQ_CHEQUES_CHEQUE_ID");
inline const QString Users = QStringLiteral("UQ_MULTIUSER_NAME");

// Gives the book each index it lacks, from the schema, when the book holds
// no name of that kind twice, each in a transaction of its own, and the
// table NAME_LOCKS. Returns the kinds still without their index: a book
// that holds duplicates (it keeps them and works on), or one whose index
// could not be made now (tried again at the next start). Throws DbError.
QSet<QString> Ensure(DbConnection &db);

// Inside an adding operation's transaction, for a kind without its index:
// locks the kind's row of NAME_LOCKS until the transaction ends, so a desk
// adding the same kind of name waits, meets an update conflict when this
// one commits, and runs again. Throws DbError.
void Lock(Query &q, const QString &kind);

} // namespace UniqueNames
