/*
 * Sets up a book for the entry dialog tests. It installs a fresh TAppData and TAccounting behind
 * the global AppData and Accounting pointers. Its helpers add accounts and run SQL through AppData
 * queries, binding each map entry as a named value.
 */
#pragma once

#include "Accounting.h"
#include "AppData.h"
#include "Globals.h"
#include "TestSupport.h"

#include <QVariantMap>

#include <memory>

// A private copy of the template book opened as start-up does, with its
// engine, and a few helpers to set up and read the books.
class EntryBook
{
public:
    // The body runs after the book member has been constructed, so the globals are set only once
    // that book exists.
    EntryBook()
    {
        LoggedUserName = QStringLiteral("Administrator");
        data = std::make_unique<TAppData>();
        AppData = data.get();
        engine = std::make_unique<TAccounting>();
        Accounting = engine.get();
    }

    // Each global is cleared before its object is destroyed, so no global points at a freed
    // object. The book member, declared first, is destroyed after both of them.
    ~EntryBook()
    {
        Accounting = nullptr;
        engine.reset();
        AppData = nullptr;
        data.reset();
    }

    TestBook book;
    std::unique_ptr<TAppData> data;
    std::unique_ptr<TAccounting> engine;

    // A refused add aborts the whole run through qFatal. The new id is then looked up by name.
    int addAccount(const QString &name, int type, int flags = 0, double balance = 0, double vat = 0)
    {
        if (!Accounting->AddAccount(name, type, flags, balance, vat))
            qFatal("cannot add the account %s", qPrintable(name));
        return accountId(name);
    }

    void exec(const QString &sql, const QVariantMap &values = {})
    {
        auto q = query(sql, values);
        q->exec();
    }

    QVariant scalar(const QString &sql, const QVariantMap &values = {})
    {
        auto q = query(sql, values);
        q->open();
        // An empty result gives a null QVariant, so accountId reads 0 and balance reads 0.0 for a
        // name or id that is not in ACCOUNTS.
        return q->isEmpty() ? QVariant() : q->rows().rows.first().first();
    }

    int accountId(const QString &name)
    {
        return scalar(QStringLiteral("select ACC_ID from ACCOUNTS where ACC_NAME = :Name"), {{"Name", name}}).toInt();
    }

    double balance(int accId)
    {
        return scalar(QStringLiteral("select ACC_BALANCE from ACCOUNTS where ACC_ID = :Id"), {{"Id", accId}}).toDouble();
    }

    int count(const QString &table)
    {
        // The table name is appended to the SQL text rather than bound.
        return scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }

private:
    std::unique_ptr<Query> query(const QString &sql, const QVariantMap &values)
    {
        auto q = AppData->CreateQuery();
        q->setSql(sql);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            q->bind(it.key(), it.value());
        return q;
    }
};
