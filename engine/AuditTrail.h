#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

class DbConnection;

// The trail of changes to the books (AUDIT_LOG): who changed what, when,
// and the values before and after. The engine writes a row inside the
// transaction of the change it records, so the two commit or vanish
// together. Rows are never changed or deleted; the book's trigger refuses it.
namespace AuditTrail {

// The kinds of change, as OPERATION stores them.
inline const QString ChangeAmount = QStringLiteral("Change Amount");
inline const QString ChangeDate = QStringLiteral("Change Date");
inline const QString ChangeCategory = QStringLiteral("Change Category");
inline const QString Undone = QStringLiteral("Undone");
inline const QString DeleteCategory = QStringLiteral("Delete Category");
inline const QString CategoryType = QStringLiteral("Category Type");
inline const QString DebtorOrCreditorBalance = QStringLiteral("Debtor or Creditor Balance");
inline const QString ChequeStatus = QStringLiteral("Cheque Status");
inline const QString UserAdded = QStringLiteral("User Added");
inline const QString PasswordChanged = QStringLiteral("Password Changed");
inline const QString StatementImported = QStringLiteral("Statement Imported");
inline const QString StatementMapping = QStringLiteral("Statement Mapping");
inline const QString ReconciliationRemoved = QStringLiteral("Reconciliation Removed");

struct Change
{
    QString Operation;
    QVariant JournalID; // null when the change concerns no entry
    QVariant AccID;     // null when it concerns no account
    QString Subject;
    QString Before;
    QString After;
};

// Writes one row stamped with LoggedUserName and the local time, inside the
// transaction the caller holds on `db`; text longer than its column is cut.
// Throws DbError, also when no transaction is open.
void Record(DbConnection &db, const Change &change);

// Gives a book made before the trail its table, indexes, exception and
// trigger, as core/schema.sql writes them, in one transaction. Throws DbError.
void Ensure(DbConnection &db);

// The texts the rows hold: amounts with two decimals and a dot, dates as
// yyyy-MM-dd, and a named row as "Text (id N)".
QString Money(double amount);
QString Date(const QDate &date);
QString Named(const QString &text, const QVariant &id);

} // namespace AuditTrail
