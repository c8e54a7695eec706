/*
 * Extends OpenBook with helpers for the categories tests. They insert categories, journal entries
 * and debtors through SQL that returns the new id, and read rows or a single category id back.
 * treeShape flattens a QTreeWidget into one list of strings, so a whole tree can be compared in
 * one step.
 */
#pragma once

#include "BookFixture.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <QDate>

// The shared open book. The template holds category 1 "Uncategorized" and
// six typed icons (ids 1-6).
class CategoriesBook : public OpenBook
{
public:
    // Runs the select and copies each row as a list of values in the query's column order. No rows
    // give an empty list.
    QList<QVariantList> rows(const QString &text)
    {
        auto q = query(text);
        q->open();
        QList<QVariantList> result;
        for (q->first(); !q->eof(); q->next()) {
            QVariantList row;
            for (const QString &column : q->rows().columns)
                row << q->value(column);
            result << row;
        }
        return result;
    }

    // A negative parent is stored as NULL, which makes a root category. The type defaults to 1.
    int addCategory(const QString &text, int parent, int type = 1)
    {
        return scalar(
                   "insert into CATEGORIES (CATEGORY_TEXT, PARENT_CATEGORY, CATEGORY_TYPE_ID) "
                   "values (:Text, :Parent, :Type) returning CATEGORY_ID",
                   {{"Text", text}, {"Parent", parent < 0 ? QVariant() : QVariant(parent)}, {"Type", type}})
            .toInt();
    }

    int addJournal(int category)
    {
        // Every entry gets the same date and user, so entries differ only by category.
        return scalar(
                   "insert into JOURNAL (TRANSACTION_TYPE, JOURNAL_DATE, CATEGORY_ID, USERNAME) "
                   "values (0, :Date, :Category, 'Administrator') returning JOURNAL_ID",
                   {{"Date", QDate(2024, 3, 1)}, {"Category", category}})
            .toInt();
    }

    int addDebtor(int category)
    {
        // Amount and balance are both 10 and IS_DEBTOR is 1. The name includes the category id so
        // that rows are told apart.
        return scalar(
                   "insert into DEBTORS_AND_CREDITORS (NAME, AMOUNT, BALANCE, CATEGORY_ID, IS_DEBTOR) "
                   "values (:Name, 10, 10, :Category, 1) returning DEB_CRE_ID",
                   {{"Name", QStringLiteral("Someone in %1").arg(category)}, {"Category", category}})
            .toInt();
    }

    // CATEGORY_ID of a JOURNAL or DEBTORS_AND_CREDITORS row.
    int categoryOf(const QString &table, const QString &idColumn, int id)
    {
        // The table and id column are spliced into the SQL text, and only the id is bound.
        auto q = query(QStringLiteral("select CATEGORY_ID from %1 where %2 = :Id").arg(table, idColumn), {{"Id", id}});
        q->open();
        // -1 when no row has that id.
        return q->isEmpty() ? -1 : q->value(QStringLiteral("CATEGORY_ID")).toInt();
    }

    QStringList categoryTexts()
    {
        QStringList texts;
        // Ordered by CATEGORY_ID, so the texts come back in insertion order.
        for (const QVariantList &row : rows("select CATEGORY_TEXT from CATEGORIES order by CATEGORY_ID"))
            texts << row.at(0).toString();
        return texts;
    }
};

// Every node of a tree, depth first, as "text" or "text<parent text".
inline QStringList treeShape(QTreeWidget *tree)
{
    QStringList shape;
    // QTreeWidgetItemIterator visits items depth first, each parent before its children. Only
    // top-level items appear without "<parent".
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        shape << ((*it)->parent() ? (*it)->text(0) + u'<' + (*it)->parent()->text(0) : (*it)->text(0));
    return shape;
}
