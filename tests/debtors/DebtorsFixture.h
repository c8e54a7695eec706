#pragma once

#include "Accounting.h"
#include "AppData.h"
#include "Globals.h"
#include "SettingsFile.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QVariantMap>

#include <memory>

// A private copy of the template book opened as start-up does, with its
// engine, in debtor mode, and helpers to set up and read the books.
class DebtorsBook
{
public:
    DebtorsBook()
    {
        LoggedUserName = QStringLiteral("Administrator");
        DebCreGridFilters = TDebCreGridFilters();
        FilterControlsUpdating = false;
        data = std::make_unique<TAppData>();
        AppData = data.get();
        engine = std::make_unique<TAccounting>();
        Accounting = engine.get();
    }

    ~DebtorsBook()
    {
        Accounting = nullptr;
        engine.reset();
        AppData = nullptr;
        data.reset();
    }

    TestBook book;
    std::unique_ptr<TAppData> data;
    std::unique_ptr<TAccounting> engine;

    static constexpr int Uncategorized = 1;

    int addAccount(const QString &name, int type, int flags = 0)
    {
        if (!Accounting->AddAccount(name, type, flags, 0, 0))
            qFatal("cannot add the account %s", qPrintable(name));
        return scalar(QStringLiteral("select ACC_ID from ACCOUNTS where ACC_NAME = :Name"), {{"Name", name}}).toInt();
    }

    // A debtor or creditor lent or borrowed through the account; its id.
    int addDebCre(const QString &name, double amount, bool isDebtor, int accId = 1,
                  const QDate &start = QDate::currentDate())
    {
        const TDateTime s = DateTimeFromQDate(start);
        if (!Accounting->Add_Debtor_or_Creditor(name, s, s + 30, s + 15, amount, Uncategorized, accId, isDebtor))
            qFatal("cannot add %s: %s", qPrintable(name), qPrintable(Accounting->LastAccountingError.ErrorMessage));
        return debCreId(name);
    }

    void pay(int debCreId, double amount, const QString &invoice = QString(), int accId = 1)
    {
        if (!Accounting->Cre_Deb_Transaction(debCreId, accId, Today(), amount, invoice))
            qFatal("cannot pay: %s", qPrintable(Accounting->LastAccountingError.ErrorMessage));
    }

    void addCheque(const QString &number, int debCreId, double amount, const QString &remarks = QString())
    {
        if (!Accounting->Add_Pending_Cheque(Today() + 7, Today(), amount, number, remarks, debCreId))
            qFatal("cannot add the cheque %s", qPrintable(number));
    }

    int debCreId(const QString &name)
    {
        return scalar(QStringLiteral("select DEB_CRE_ID from DEBTORS_AND_CREDITORS where NAME = :Name"),
                      {{"Name", name}})
            .toInt();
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
        return q->isEmpty() ? QVariant() : q->rows().rows.first().first();
    }

    double balance(int accId)
    {
        return scalar(QStringLiteral("select ACC_BALANCE from ACCOUNTS where ACC_ID = :Id"), {{"Id", accId}})
            .toDouble();
    }

    int count(const QString &table, const QString &where = QString(), const QVariantMap &values = {})
    {
        QString sql = QStringLiteral("select count(*) from ") + table;
        if (!where.isEmpty())
            sql += QStringLiteral(" where ") + where;
        return scalar(sql, values).toInt();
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

inline QStringList ComboTexts(const QComboBox *combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}
