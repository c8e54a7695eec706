/*
 * Splits the schema script, bundled as a Qt resource, into statements. It also runs a chosen
 * subset of them on a book that lacks a given table.
 */
#include "BookSchema.h"

#include "Db.h"

#include <QFile>

// A statement ends with the line that ends with ';'; a trigger's body is
// written on one line, so its inner ';' never ends a line.
QStringList SchemaStatements()
{
    QFile file(QStringLiteral(":/core/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("The schema script is missing from the program."));
    QStringList statements;
    QString current;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        // Blank and "--" lines are skipped, so no comment line becomes part of a statement.
        if (trimmed.isEmpty() || trimmed.startsWith(QStringLiteral("--")))
            continue;
        current += line + u'\n';
        if (trimmed.endsWith(u';')) {
            // The trailing ';' is removed, so each statement is stored without its terminator.
            current = current.trimmed();
            current.chop(1);
            statements << current;
            current.clear();
        }
    }
    return statements;
}

void EnsureSchemaPart(DbConnection &db, const QString &table, const std::function<bool(const QString &)> &belongs)
{
    Query q(db);
    q.setSql(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = :Table"));
    q.bind(QStringLiteral("Table"), table);
    q.open();
    // The table's presence is read from the system catalog; a book that has it gets nothing run.
    const bool present = !q.isEmpty();
    q.close();
    if (present)
        return;

    // All picked statements share one transaction, and commit is reached only after every one of
    // them has run.
    Transaction t(db);
    for (const QString &statement : SchemaStatements()) {
        if (!belongs(statement))
            continue;
        q.setSqlAsWritten(statement);
        q.exec();
    }
    t.commit();
}
