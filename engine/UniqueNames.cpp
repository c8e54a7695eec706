/*
 * Gives the book the unique indexes its schema script declares, plus the NAME_LOCKS table, and
 * takes the lock used where an index is missing. Ensure compares the schema's CREATE UNIQUE INDEX
 * statements with the unique indexes the database lists, skips any whose table already holds a
 * duplicate, and creates the rest, each in its own transaction. It returns the kinds left without
 * an index, for which adding operations call Lock.
 */
#include "UniqueNames.h"

#include "BookSchema.h"
#include "Db.h"
#include "Log.h"

#include <QRegularExpression>

namespace UniqueNames {

namespace {

QSet<QString> presentIndexes(Query &q)
{
    // Reads the unique indexes from the Firebird system table RDB$INDICES, trimmed because system
    // names are padded with blanks.
    q.setSql(QStringLiteral("select trim(RDB$INDEX_NAME) as NAME from RDB$INDICES where RDB$UNIQUE_FLAG = 1"));
    q.open();
    QSet<QString> present;
    for (q.first(); !q.eof(); q.next())
        present << q.text(QStringLiteral("NAME"));
    q.close();
    return present;
}

} // namespace

QSet<QString> Ensure(DbConnection &db)
{
    EnsureSchemaPart(db, QStringLiteral("NAME_LOCKS"),
                     [](const QString &statement) { return statement.contains(QStringLiteral("NAME_LOCKS")); });

    // Captures index name, table and column list: "CREATE UNIQUE INDEX UQ_X ON T (A, B)" gives
    // UQ_X, T and "A, B".
    static const QRegularExpression unique(QStringLiteral("^CREATE UNIQUE INDEX (UQ_\\w+) ON (\\w+) \\(([\\w, ]+)\\)$"));
    Query q(db);
    const QSet<QString> present = presentIndexes(q);
    QSet<QString> without;
    for (const QString &statement : SchemaStatements()) {
        const auto match = unique.match(statement);
        if (!match.hasMatch() || present.contains(match.captured(1)))
            continue;
        const QString index = match.captured(1);
        // The table and columns come from the schema script, never from a user.
        q.setSqlAsWritten(QStringLiteral("select first 1 1 as TWICE from %1 group by %2 having count(*) > 1")
                              .arg(match.captured(2), match.captured(3)));
        q.open();
        const bool twice = !q.isEmpty();
        q.close();
        if (twice) {
            qCInfo(lcEngine).noquote() << "The book holds a name twice, so" << index
                                       << "is not made; adding such a name locks NAME_LOCKS instead";
            without << index;
            continue;
        }
        try {
            Transaction t(db);
            q.setSqlAsWritten(statement);
            q.exec();
            t.commit();
        } catch (const DbError &e) {
            // Another desk made it a moment ago, or the book is busy: the lock
            // serves until the next start tries again.
            if (!presentIndexes(q).contains(index)) {
                qCWarning(lcEngine).noquote() << index << "could not be made now:" << e.text();
                without << index;
            }
        }
    }
    return without;
}

void Lock(Query &q, const QString &kind)
{
    q.setSql(QStringLiteral("update or insert into NAME_LOCKS (KIND) values (:Kind) matching (KIND)"));
    q.bind(QStringLiteral("Kind"), kind);
    q.exec();
}

} // namespace UniqueNames
