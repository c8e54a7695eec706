#pragma once

#include "Accounting.h"
#include "AppData.h"
#include "Events.h"
#include "Globals.h"
#include "SettingsFile.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <QDate>
#include <QVariantMap>

#include <memory>
#include <utility>

// Stands in for the main window and counts the data-changed messages.
class MainWindowStandIn : public QObject
{
public:
    int dataChanged = 0;

    int takeDataChanged()
    {
        QCoreApplication::sendPostedEvents(this);
        return std::exchange(dataChanged, 0);
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == AccountingDataChangedEvent())
            ++dataChanged;
        return QObject::event(e);
    }
};

// A fresh template book opened as start-up does, with its engine. The
// template holds category 1 "Uncategorized" and six typed icons (ids 1-6).
class CategoriesBook
{
public:
    CategoriesBook()
    {
        LoggedUserName = QStringLiteral("Administrator");
        data = std::make_unique<TAppData>();
        AppData = data.get();
        MainWindowHandle = &mainWindow;
        engine = std::make_unique<TAccounting>();
        Accounting = engine.get();
        mainWindow.takeDataChanged();
    }
    ~CategoriesBook()
    {
        Accounting = nullptr;
        engine.reset();
        MainWindowHandle = nullptr;
        AppData = nullptr;
    }

    // Runs one statement; returns the first column of a RETURNING row.
    QVariant sql(const QString &text, const QVariantMap &values = {})
    {
        Query q(data->SQLConnection);
        q.setSql(text);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            q.bind(it.key(), it.value());
        q.exec();
        return q.recordCount() > 0 && !q.rows().columns.isEmpty() ? q.value(0, q.rows().columns.first()) : QVariant();
    }

    QList<QVariantList> rows(const QString &text)
    {
        Query q(data->SQLConnection);
        q.setSql(text);
        q.open();
        QList<QVariantList> result;
        for (q.first(); !q.eof(); q.next()) {
            QVariantList row;
            for (const QString &column : q.rows().columns)
                row << q.value(column);
            result << row;
        }
        return result;
    }

    int addCategory(const QString &text, int parent, int type = 1)
    {
        return sql("insert into CATEGORIES (CATEGORY_TEXT, PARENT_CATEGORY, CATEGORY_TYPE_ID) "
                   "values (:Text, :Parent, :Type) returning CATEGORY_ID",
                   {{"Text", text}, {"Parent", parent < 0 ? QVariant() : QVariant(parent)}, {"Type", type}})
            .toInt();
    }

    int addJournal(int category)
    {
        return sql("insert into JOURNAL (TRANSACTION_TYPE, JOURNAL_DATE, CATEGORY_ID, USERNAME) "
                   "values (0, :Date, :Category, 'Administrator') returning JOURNAL_ID",
                   {{"Date", QDate(2024, 3, 1)}, {"Category", category}})
            .toInt();
    }

    int addDebtor(int category)
    {
        return sql("insert into DEBTORS_AND_CREDITORS (NAME, AMOUNT, BALANCE, CATEGORY_ID, IS_DEBTOR) "
                   "values ('Someone', 10, 10, :Category, 1) returning DEB_CRE_ID",
                   {{"Category", category}})
            .toInt();
    }

    int addAccount(const QString &name, int flags)
    {
        return sql("insert into ACCOUNTS (ACC_NAME, ACC_TYPE, ACC_BALANCE, FLAGS) values (:Name, 0, 0, :Flags) "
                   "returning ACC_ID",
                   {{"Name", name}, {"Flags", flags}})
            .toInt();
    }

    // CATEGORY_ID of a JOURNAL or DEBTORS_AND_CREDITORS row.
    int categoryOf(const QString &table, const QString &idColumn, int id)
    {
        Query q(data->SQLConnection);
        q.setSql(QStringLiteral("select CATEGORY_ID from %1 where %2 = :Id").arg(table, idColumn));
        q.bind("Id", id);
        q.open();
        return q.isEmpty() ? -1 : q.value("CATEGORY_ID").toInt();
    }

    QStringList categoryTexts()
    {
        QStringList texts;
        for (const QVariantList &row : rows("select CATEGORY_TEXT from CATEGORIES order by CATEGORY_ID"))
            texts << row.at(0).toString();
        return texts;
    }

    TestBook book;
    MainWindowStandIn mainWindow;
    std::unique_ptr<TAppData> data;
    std::unique_ptr<TAccounting> engine;
};

// Every node of a tree, depth first, as "text" or "text<parent text".
inline QStringList treeShape(QTreeWidget *tree)
{
    QStringList shape;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        shape << ((*it)->parent() ? (*it)->text(0) + u'<' + (*it)->parent()->text(0) : (*it)->text(0));
    return shape;
}
