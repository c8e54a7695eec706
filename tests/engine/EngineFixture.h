#pragma once

#include "BookFixture.h"
#include "Globals.h"

#include <QPair>
#include <QStringList>

// The shared open book, on the real or the demo file, with what the engine
// tests read back.
class EngineBook : public OpenBook
{
public:
    // prepare runs on the book's files before they are opened.
    explicit EngineBook(bool demo = false, const std::function<void(TestBook &)> &prepare = {})
        : OpenBook([&](TestBook &files) {
            if (prepare)
                prepare(files);
            if (demo) {
                DatabaseFileName = DemoDatabaseFileName;
                SettingsFilePath = files.path(QStringLiteral("Demo/Settings.ini"));
                IsDemoDatabase = true;
            }
        })
    {
    }

    TAccounting &e() { return *engine; }

    // Runs a statement; the query lives until the next run.
    Query &run(const QString &sql, const QVariantMap &values = {})
    {
        m_query = query(sql, values);
        m_query->open();
        return *m_query;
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
