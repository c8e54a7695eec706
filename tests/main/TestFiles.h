#pragma once

#include "Db.h"

#include <QFile>
#include <QtTest>

// Files as the start-up and backup tests put them down and read them back.
inline void WriteTestFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

inline QByteArray ReadTestFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// How many accounts a book file holds: a new book has 4, the demo more.
inline int AccountsIn(const QString &path)
{
    DbConnection db;
    db.setDatabase(path);
    db.open();
    Query q(db);
    q.setSql(QStringLiteral("select count(*) as N from ACCOUNTS"));
    q.open();
    return q.value(QStringLiteral("N")).toInt();
}
