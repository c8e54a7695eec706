/*
 * Writes rows of the change trail and gives the text forms those rows hold. Record refuses to run
 * outside an open transaction. It then binds the local time, the logged user and the change,
 * cutting the user name, subject and both values to their column lengths. Ensure adds the trail's
 * schema statements to an older book. Money, Date and Named format the texts.
 */
#include "AuditTrail.h"

#include "BookSchema.h"
#include "ColumnLengths.h"
#include "Db.h"
#include "Globals.h"

#include <QDateTime>

namespace AuditTrail {

namespace {

// The lengths texts are cut to before binding; Operation is bound as given.
constexpr int kUserNameLength = 100;
constexpr int kSubjectLength = 200;
constexpr int kValueLength = 4000;

} // namespace

void Record(DbConnection &db, const Change &change)
{
    // A row committed on its own could tell of a change that never happened.
    if (!db.inTransaction())
        throw DbError(QStringLiteral("The trail is written only inside the change's transaction."));
    Query q(db);
    q.setSql(
        QStringLiteral("insert into AUDIT_LOG (CHANGED_AT, USERNAME, OPERATION, JOURNAL_ID, ACC_ID, SUBJECT, "
                       "BEFORE_TEXT, AFTER_TEXT) values (:ChangedAt, :UserName, :Operation, :JournalID, :AccID, "
                       ":Subject, :Before, :After)"));
    q.bind(QStringLiteral("ChangedAt"), QDateTime::currentDateTime());
    q.bind(QStringLiteral("UserName"), FittedToColumn(LoggedUserName, kUserNameLength));
    q.bind(QStringLiteral("Operation"), change.Operation);
    q.bind(QStringLiteral("JournalID"), change.JournalID);
    q.bind(QStringLiteral("AccID"), change.AccID);
    q.bind(QStringLiteral("Subject"), FittedToColumn(change.Subject, kSubjectLength));
    q.bind(QStringLiteral("Before"), FittedToColumn(change.Before, kValueLength));
    q.bind(QStringLiteral("After"), FittedToColumn(change.After, kValueLength));
    q.exec();
}

void Ensure(DbConnection &db)
{
    // Picks every schema statement whose text mentions AUDIT_LOG, and runs them only if that table
    // is absent.
    EnsureSchemaPart(db, QStringLiteral("AUDIT_LOG"),
                     [](const QString &statement) { return statement.contains(QStringLiteral("AUDIT_LOG")); });
}

QString Money(double amount)
{
    return QString::number(amount, 'f', 2);
}

QString Date(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

QString Named(const QString &text, const QVariant &id)
{
    // An absent id gives an empty text, even when `text` is not empty.
    if (id.isNull())
        return QString();
    // The outer trim covers an empty `text`: "" with id 7 gives "(id 7)", while " Rent " with id 7
    // gives "Rent (id 7)".
    return QStringLiteral("%1 (id %2)").arg(text.trimmed(), id.toString()).trimmed();
}

} // namespace AuditTrail
