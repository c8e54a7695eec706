/*
 * Test base on OpenBook whose helpers create debtors, creditors, payments and pending cheques
 * through Accounting, stopping the whole run with qFatal and the engine's error when a call is
 * refused.
 */
#pragma once

#include "BookFixture.h"
#include "Globals.h"

#include <QDate>

// The shared open book in debtor mode, with helpers to set up debtors,
// creditors and cheques.
class DebtorsBook : public OpenBook
{
public:
    // Resets the global filters and the updating flag, so a mode set by an earlier test does not
    // carry over. Tests set DebCreGridFilters.IsDebtor afterwards to pick a mode.
    DebtorsBook()
    {
        DebCreGridFilters = TDebCreGridFilters();
        FilterControlsUpdating = false;
    }

    static constexpr int Uncategorized = 1;

    // A debtor or creditor lent or borrowed through the account; its id.
    int addDebCre(const QString &name, double amount, bool isDebtor, int accId = 1,
                  const QDate &start = QDate::currentDate())
    {
        // The end date is the start plus 30 days and the reminder is the start plus 15, which the
        // dialogs later show.
        const TDateTime s = DateTimeFromQDate(start);
        if (!Accounting->Add_Debtor_or_Creditor(name, s, s + 30, s + 15, amount, Uncategorized, accId, isDebtor))
            qFatal("cannot add %s: %s", qPrintable(name), qPrintable(Accounting->LastAccountingError.ErrorMessage));
        // The id is looked up by name, so names must be unique within a test.
        return debCreId(name);
    }

    void pay(int debCreId, double amount, const QString &invoice = QString(), int accId = 1)
    {
        if (!Accounting->Cre_Deb_Transaction(debCreId, accId, Today(), amount, invoice))
            qFatal("cannot pay: %s", qPrintable(Accounting->LastAccountingError.ErrorMessage));
    }

    void addCheque(const QString &number, int debCreId, double amount, const QString &remarks = QString())
    {
        // The deposit date is a week after the received date, and both are based on Today().
        if (!Accounting->Add_Pending_Cheque(Today() + 7, Today(), amount, number, remarks, debCreId))
            qFatal("cannot add the cheque %s", qPrintable(number));
    }

    int debCreId(const QString &name)
    {
        return scalar(QStringLiteral("select DEB_CRE_ID from DEBTORS_AND_CREDITORS where NAME = :Name"),
                      {{"Name", name}})
            .toInt();
    }
};
