/*
 * Extends the open-book helper with lookups that the view tests need. It adds categories under
 * Uncategorized, reads category types by position, lists an entry's postings and gives dates
 * counted from today. Each lookup runs a fresh query. A category that cannot be added or found
 * stops the test with qFatal.
 */
#pragma once

#include "BookFixture.h"
#include "DateTime.h"
#include "Globals.h"

#include <QDate>

// The shared open book with the categories and entries the view tests set
// up and read back.
class ViewsBook : public OpenBook
{
public:
    int addCategory(const QString &text, int typeId)
    {
        // Each new category is placed under Uncategorized; its id is then looked up by its text.
        if (!Accounting->AddCategory(text, uncategorized(), typeId))
            qFatal("AddCategory failed");
        return categoryId(text);
    }

    int uncategorized() { return categoryId(QStringLiteral("Uncategorized")); }

    // The id and the text of the template's category types, by their order.
    int categoryType(int index) { return categoryTypeRow(index, QStringLiteral("CATEGORY_TYPE_ID")).toInt(); }
    QString categoryTypeText(int index) { return categoryTypeRow(index, QStringLiteral("TEXT")).toString().trimmed(); }

    // "ACC_ID:AMOUNT" of every posting of an entry, in posting order.
    QStringList postings(int journalId)
    {
        auto q = query(QStringLiteral("select ACC_ID, AMOUNT from POSTINGS where JOURNAL_ID = :Id order by POSTING_ID"),
                       {{"Id", journalId}});
        q->open();
        QStringList list;
        // Amounts pass through QString::arg(double) in its shortest form, so 75.0 reads "75" and
        // -40.0 reads "-40"; expected strings must be built the same way.
        for (q->first(); !q->eof(); q->next())
            list << QStringLiteral("%1:%2")
                        .arg(q->value(QStringLiteral("ACC_ID")).toInt())
                        .arg(q->value(QStringLiteral("AMOUNT")).toDouble());
        return list;
    }

    // On an empty JOURNAL the null max reads as 0.
    int lastJournalId() { return scalar(QStringLiteral("select max(JOURNAL_ID) from JOURNAL")).toInt(); }

    static TDateTime day(int offsetFromToday)
    {
        // The offset is in days: 0 is today and -3 is three days back.
        return DateTimeFromQDate(QDate::currentDate().addDays(offsetFromToday));
    }

private:
    int categoryId(const QString &text)
    {
        const QVariant id = scalar(QStringLiteral("select CATEGORY_ID from CATEGORIES where CATEGORY_TEXT = :Name"),
                                   {{"Name", text}});
        // A missing category ends the test at once instead of returning a zero id.
        if (id.isNull())
            qFatal("no category %s", qPrintable(text));
        return id.toInt();
    }

    QVariant categoryTypeRow(int index, const QString &column)
    {
        auto q = query(QStringLiteral("select CATEGORY_TYPE_ID, TEXT from CATEGORY_TYPES order by CATEGORY_TYPE_ID"));
        q->open();
        return q->value(index, column);
    }
};
