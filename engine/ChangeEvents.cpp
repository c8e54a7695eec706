/*
 * Creates, in one transaction, those schema triggers that post the books-changed event and that
 * the book does not yet have.
 */
#include "ChangeEvents.h"

#include "BookSchema.h"
#include "Db.h"

#include <QRegularExpression>

namespace ChangeEvents {

void Ensure(DbConnection &db)
{
    // Captures the trigger's name from a statement beginning "CREATE TRIGGER name ".
    static const QRegularExpression name(QStringLiteral("^CREATE TRIGGER (\\w+) "));
    Query q(db);
    q.setSql(QStringLiteral("select trim(RDB$TRIGGER_NAME) as NAME from RDB$TRIGGERS"));
    q.open();
    QStringList present;
    for (q.first(); !q.eof(); q.next())
        present << q.text(QStringLiteral("NAME"));
    q.close();

    QStringList missing;
    for (const QString &statement : SchemaStatements()) {
        const auto match = name.match(statement);
        // A trigger counts as posting the event when its text quotes the event name; its captured
        // name is compared with the trimmed catalog names.
        if (match.hasMatch() && statement.contains(u'\'' + BooksChanged + u'\'')
            && !present.contains(match.captured(1)))
            missing << statement;
    }
    if (missing.isEmpty())
        return;
    Transaction t(db);
    for (const QString &statement : std::as_const(missing)) {
        q.setSqlAsWritten(statement);
        q.exec();
    }
    t.commit();
}

} // namespace ChangeEvents
