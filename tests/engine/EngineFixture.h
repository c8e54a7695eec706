#pragma once

#include "Accounting.h"
#include "AppData.h"
#include "Events.h"
#include "Globals.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVariantMap>

#include <functional>
#include <memory>

// Stands in for the main window and counts what the engine posts to it.
class EventCounter : public QObject
{
public:
    int dataChanged = 0;
    int statusText = 0;

    void flush() { QCoreApplication::sendPostedEvents(this); }
    void reset()
    {
        flush();
        dataChanged = statusText = 0;
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == AccountingDataChangedEvent())
            ++dataChanged;
        else if (e->type() == ShowStatusBarTextEvent())
            ++statusText;
        return QObject::event(e);
    }
};

// A private copy of a template book opened as start-up does, with its engine.
class EngineBook
{
public:
    // prepare runs on the book's files before they are opened.
    explicit EngineBook(bool demo = false, const std::function<void(TestBook &)> &prepare = {})
    {
        if (prepare)
            prepare(book);
        if (demo) {
            DatabaseFileName = DemoDatabaseFileName;
            SettingsFilePath = book.path(QStringLiteral("Demo/Settings.ini"));
            IsDemoDatabase = true;
        }
        LoggedUserName = QStringLiteral("Administrator");
        data = std::make_unique<TAppData>();
        AppData = data.get();
        MainWindowHandle = &events;
        engine = std::make_unique<TAccounting>();
        Accounting = engine.get();
        events.reset();
    }

    ~EngineBook()
    {
        events.flush();
        Accounting = nullptr;
        engine.reset();
        MainWindowHandle = nullptr;
        AppData = nullptr;
        data.reset();
    }

    TestBook book;
    EventCounter events;
    std::unique_ptr<TAppData> data;
    std::unique_ptr<TAccounting> engine;

    TAccounting &e() { return *engine; }

    Query &run(const QString &sql, const QVariantMap &values = {})
    {
        m_query = AppData->CreateQuery();
        m_query->setSql(sql);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            m_query->bind(it.key(), it.value());
        m_query->open();
        return *m_query;
    }

    QVariant scalar(const QString &sql, const QVariantMap &values = {})
    {
        Query &q = run(sql, values);
        return q.isEmpty() ? QVariant() : q.rows().rows.first().first();
    }

    int count(const QString &table, const QString &where = QString(), const QVariantMap &values = {})
    {
        QString sql = QStringLiteral("select count(*) from ") + table;
        if (!where.isEmpty())
            sql += QStringLiteral(" where ") + where;
        return scalar(sql, values).toInt();
    }

    double balance(int accId)
    {
        return scalar(QStringLiteral("select ACC_BALANCE from ACCOUNTS where ACC_ID = :Id"), {{"Id", accId}})
            .toDouble();
    }

    int accountId(const QString &name)
    {
        return scalar(QStringLiteral("select ACC_ID from ACCOUNTS where ACC_NAME = :Name"), {{"Name", name}}).toInt();
    }

    int lastJournalId() { return scalar(QStringLiteral("select max(JOURNAL_ID) from JOURNAL")).toInt(); }

    // (ACC_ID, AMOUNT) of a journal entry's postings in the order written.
    QList<QPair<int, double>> postings(int journalId)
    {
        Query &q = run(QStringLiteral("select ACC_ID, AMOUNT from POSTINGS where JOURNAL_ID = :J order by POSTING_ID"),
                       {{"J", journalId}});
        QList<QPair<int, double>> list;
        for (q.first(); !q.eof(); q.next())
            list.append({q.value(QStringLiteral("ACC_ID")).toInt(), q.value(QStringLiteral("AMOUNT")).toDouble()});
        return list;
    }

    // Everything the engine writes, as text, to tell whether anything moved.
    QString snapshot()
    {
        const char *statements[] = {
            "select ACC_ID, ACC_NAME, ACC_BALANCE from ACCOUNTS order by ACC_ID",
            "select ACC_ID, VAT from VAT_DATA order by ACC_ID",
            "select * from JOURNAL order by JOURNAL_ID",
            "select * from POSTINGS order by POSTING_ID",
            "select * from VAT_PAID order by JOURNAL_ID",
            "select * from DEBTORS_AND_CREDITORS order by DEB_CRE_ID",
            "select * from DEB_CRE_TRANSACTIONS order by JOURNAL_ID",
            "select CHEQUE_ID_INT, CHEQUE_ID, DEB_CRE_ID, AMOUNT, STATUS, REMARKS from CHEQUES order by 1",
            "select CATEGORY_ID, CATEGORY_TEXT, PARENT_CATEGORY from CATEGORIES order by 1",
            "select CATEGORY_TYPE_ID, TEXT from CATEGORY_TYPES order by 1",
        };
        QStringList out;
        for (const char *sql : statements) {
            Query &q = run(QString::fromLatin1(sql));
            for (const auto &row : q.rows().rows) {
                QStringList cells;
                for (const QVariant &v : row)
                    cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
                out << cells.join(u'|');
            }
            out << QStringLiteral("--");
        }
        return out.join(u'\n');
    }

private:
    std::unique_ptr<Query> m_query;
};
