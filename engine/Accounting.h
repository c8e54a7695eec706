#pragma once

#include "DateTime.h"
#include "Db.h"
#include "Records.h"

#include <QString>

#include <functional>
#include <memory>
#include <source_location>

// The ids of the four mandatory accounts, -1 for one that is missing.
struct TMandatoryAccounts
{
    int CashBook = -1;
    int PettyCash = -1;
    int Debtors = -1;
    int Creditors = -1;
};

// Finds the mandatory accounts by name, as the engine does when it is
// created: trimmed, any letter case, the last match winning. Runs on `q`.
// Throws DbError.
TMandatoryAccounts ReadMandatoryAccounts(Query &q);

// The accounting engine: every change that makes up the books goes through
// it. Each operation returns true on success; on false LastAccountingError
// says why (also shown in the status bar). Nothing escapes as an exception.
class TAccounting
{
public:
    TAccounting(); // Create: finds the mandatory accounts
    virtual ~TAccounting();
    TAccounting(const TAccounting &) = delete;
    TAccounting &operator=(const TAccounting &) = delete;

    std::unique_ptr<Query> SQLQuery;
    bool UpdatingDebCreBalance = false;
    TLastAccountingError LastAccountingError;
    int CurrJournalID = 0;

    void SetLastError(const QString &ErrorTitle, const QString &ErrorMessage);

    bool PostIncome(int CashOrBank_Acc_ID, int Acc_ID, int Category_ID, int Transaction_Type, int Vat_Acc_ID,
                    double Amount, TDateTime Date, const QString &Invoice_No, bool PayVat);
    bool PostExpense(int CashOrBank_Acc_ID, int Acc_ID, int Category_ID, int Transaction_Type, int Vat_Acc_ID,
                     double Amount, TDateTime Date, const QString &Invoice_No, bool PayVat);
    bool PostInternalTransfer(int From_Acc_ID, int To_Acc_ID, int Category_ID, int Transaction_Type, double Amount,
                              TDateTime Date, const QString &Invoice_No);
    bool PostVatPayment(int CashOrBank_Acc_ID, int Vat_Acc_ID, int Category_ID, int Transaction_Type,
                        TDateTime Start_Date, TDateTime End_Date, TDateTime Paid_Date, double Amount,
                        const QString &Invoice_No);

    bool AddAccount(const QString &AccountName, int Acc_Type, int Flags, double IniBalance, double VatPercentage);
    bool AddCategory(const QString &CategoryText, int ParentCategory, int CatTypeID);
    bool AddNewCategoryType(const QString &CategoryTypeText, const QString &IconPath);
    bool DeleteCategoryType(const QString &CategoryText);

    bool Add_Debtor_or_Creditor(const QString &Name, TDateTime Start_Date, TDateTime End_Date, TDateTime Rem_Date,
                                double Amount, int Category_ID, int Acc_ID, bool IS_DEBTOR);
    bool Update_Debtor_or_Creditor(const QString &Name, TDateTime Start_Date, TDateTime End_Date, TDateTime Rem_Date,
                                   double Balance, int Category_ID, int Acc_ID, bool IS_DEBTOR);
    bool Cre_Deb_Transaction(int Deb_Cre_ID, int Acc_ID, TDateTime Date, double Amount, const QString &Invoice_No);
    bool Add_Pending_Cheque(TDateTime Deposit_Date, TDateTime Received_Date, double Amount, const QString &Cheque_ID,
                            const QString &Remarks, int Deb_Cre_ID);
    bool Update_Cheque(TDateTime Deposit_Date, TDateTime Received_Date, TDateTime Realized_Date, double Amount,
                       const QString &Cheque_ID, const QString &NewChequeID, const QString &Remarks, int Deb_Cre_ID,
                       int Status, int Acc_ID);

private:
    // `where` names the operation in the log.
    bool runOperation(const std::function<bool()> &body, bool postsDataChanged,
                      const std::source_location &where = std::source_location::current());
    bool validAmount(double Amount);
    bool validNumber(double Value);
    bool validDate(TDateTime Date);
    bool fitsColumn(const QString &Text, int Length, const QString &What);
    void ensureChequeBookedColumn();
    void bindDate(const QString &name, TDateTime Date);
    bool postIncomeOrExpense(bool income, int CashOrBank_Acc_ID, int Acc_ID, int Category_ID, int Transaction_Type,
                             int Vat_Acc_ID, double Amount, TDateTime Date, const QString &Invoice_No, bool PayVat);
    void insertJournal(int Transaction_Type, TDateTime Date, int Category_ID, const QString &Invoice_No, int Vat_Acc_ID,
                       bool withVat);
    void insertPosting(int AccID, int JournalID, double Amount);
    void moveBalance(int AccID, double Amount);
    bool postDebtMovement(bool IS_DEBTOR, int Acc_ID, int Category_ID, double Amount, TDateTime Date);
    bool postDebCrePayment(int Deb_Cre_ID, int Acc_ID, TDateTime Date, double Amount, const QString &Invoice_No);

    int m_operationDepth = 0; // > 1 while an operation runs inside another
};

// The one engine of the program, created at start-up after the data module.
extern TAccounting *Accounting;
