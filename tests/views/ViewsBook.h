#pragma once

#include "Accounting.h"
#include "AppData.h"
#include "DateTime.h"
#include "Globals.h"
#include "TestSupport.h"

#include <QDate>

#include <memory>

// A fresh book opened like start-up does, with the engine to post into it.
class ViewsBook
{
public:
    ViewsBook()
    {
        data = std::make_unique<TAppData>();
        AppData = data.get();
        engine = std::make_unique<TAccounting>();
        Accounting = engine.get();
    }
    ~ViewsBook()
    {
        Accounting = nullptr;
        engine.reset();
        AppData = nullptr;
        data.reset();
    }

    int addAccount(const QString &name, int type, double vat = 0)
    {
        if (!Accounting->AddAccount(name, type, 0, 0, vat))
            qFatal("AddAccount failed: %s", qPrintable(Accounting->LastAccountingError.ErrorMessage));
        return idOf(QStringLiteral("select ACC_ID as ID from ACCOUNTS where ACC_NAME = :Name"), name);
    }

    int addCategory(const QString &text, int typeId)
    {
        if (!Accounting->AddCategory(text, uncategorized(), typeId))
            qFatal("AddCategory failed");
        return idOf(QStringLiteral("select CATEGORY_ID as ID from CATEGORIES where CATEGORY_TEXT = :Name"), text);
    }

    int uncategorized()
    {
        return idOf(QStringLiteral("select CATEGORY_ID as ID from CATEGORIES where CATEGORY_TEXT = :Name"),
                    QStringLiteral("Uncategorized"));
    }

    int categoryType(int index)
    {
        auto q = AppData->CreateQuery();
        q->setSql(QStringLiteral("select CATEGORY_TYPE_ID from CATEGORY_TYPES order by CATEGORY_TYPE_ID"));
        q->open();
        q->setRow(index);
        return q->value(QStringLiteral("CATEGORY_TYPE_ID")).toInt();
    }

    QString categoryTypeText(int index)
    {
        auto q = AppData->CreateQuery();
        q->setSql(QStringLiteral("select TEXT from CATEGORY_TYPES order by CATEGORY_TYPE_ID"));
        q->open();
        q->setRow(index);
        return q->text(QStringLiteral("TEXT"));
    }

    double balance(int accId)
    {
        auto q = AppData->CreateQuery();
        q->setSql(QStringLiteral("select ACC_BALANCE from ACCOUNTS where ACC_ID = :Id"));
        q->bind(QStringLiteral("Id"), accId);
        q->open();
        return q->value(QStringLiteral("ACC_BALANCE")).toDouble();
    }

    // "ACC_ID:AMOUNT" of every posting of an entry, in posting order.
    QStringList postings(int journalId)
    {
        auto q = AppData->CreateQuery();
        q->setSql(QStringLiteral("select ACC_ID, AMOUNT from POSTINGS where JOURNAL_ID = :Id order by POSTING_ID"));
        q->bind(QStringLiteral("Id"), journalId);
        q->open();
        QStringList list;
        for (q->first(); !q->eof(); q->next())
            list << QStringLiteral("%1:%2").arg(q->value(QStringLiteral("ACC_ID")).toInt())
                        .arg(q->value(QStringLiteral("AMOUNT")).toDouble());
        return list;
    }

    int lastJournalId()
    {
        auto q = AppData->CreateQuery();
        q->setSql(QStringLiteral("select max(JOURNAL_ID) as ID from JOURNAL"));
        q->open();
        return q->value(QStringLiteral("ID")).toInt();
    }

    void exec(const QString &sql)
    {
        auto q = AppData->CreateQuery();
        q->setSql(sql);
        q->exec();
    }

    static TDateTime day(int offsetFromToday) { return DateTimeFromQDate(QDate::currentDate().addDays(offsetFromToday)); }

    TestBook book;
    std::unique_ptr<TAppData> data;
    std::unique_ptr<TAccounting> engine;

private:
    int idOf(const QString &sql, const QString &name)
    {
        auto q = AppData->CreateQuery();
        q->setSql(sql);
        q->bind(QStringLiteral("Name"), name);
        q->open();
        if (q->isEmpty())
            qFatal("no row for %s", qPrintable(name));
        return q->value(QStringLiteral("ID")).toInt();
    }
};
