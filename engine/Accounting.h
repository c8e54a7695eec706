#pragma once

#include "DateTime.h"
#include "Db.h"
#include "Records.h"
#include "StatementBooking.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <source_location>

// The ids of the four mandatory accounts, -1 for one that is missing.
struct TMandatoryAccounts
{
    int CashBook = -1;
    int PettyCash = -1;
    int Debtors = -1;
    int Creditors = -1;
};

// An entry as a window showed it when the user chose a correction.
struct TEntrySeen
{
    QDate Date;
    int CategoryID = 0;
    double Amount = 0; // the entry's amount, without its sign
};

// Finds the mandatory accounts by name, as the engine does when it is
// created: trimmed, any letter case, the last match winning. Runs on `q`.
// Throws DbError.
TMandatoryAccounts ReadMandatoryAccounts(Query &q);

// Holds an entry until the transaction on `q` ends: its journal row, which
// every operation that reads an entry and then changes it, its balances or
// its reconciliation locks first. A desk that holds it meanwhile makes the
// caller wait; when that desk commits, Firebird reports an update conflict
// and the operation runs again on the entry as it then stands. Throws
// DbError.
void LockEntry(Query &q, int JournalID);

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
    // Operations run again after a concurrent change (served books).
    int RetriedConflicts = 0;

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

    // Corrections of one entry. Entries of a tax payment or of a debt (on
    // "Debtors" or "Creditors") keep their amount and date and cannot be
    // undone; any entry's category can change. With `Seen`, the entry as the
    // user chose it: the correction is refused when the entry no longer
    // reads so (changed or removed by another desk or window meanwhile).
    bool ChangeAmount(int JournalID, double NewAmount, const std::optional<TEntrySeen> &Seen = std::nullopt);
    bool ChangeDate(int JournalID, TDateTime Date, const std::optional<TEntrySeen> &Seen = std::nullopt);
    bool ChangeCategory(int JournalID, int CategoryID, const std::optional<TEntrySeen> &Seen = std::nullopt);
    bool UndoTransaction(int JournalID, const std::optional<TEntrySeen> &Seen = std::nullopt);

    // Told how far a long operation has come: `done` of `total` steps.
    using TProgress = std::function<void(int done, int total)>;
    // Deletes the category and every category below it, children first,
    // moving their entries and debtors or creditors to "Uncategorized".
    bool DeleteCategories(int CategoryID, const TProgress &Progress = {});
    bool SetCategoryType(int CategoryID, int TypeID);
    // FLAGS: 1 deactivated plus 2 hidden.
    // With `SeenFlags`, the flags the window showed: refused when they changed.
    bool SetAccountFlags(int AccID, int Flags, std::optional<int> SeenFlags = std::nullopt);

    // Users: a new password is stored hashed. Only an administrator adds
    // users, and a limited user changes only their own password.
    bool AddUser(const QString &UserName, const QString &Password, int UserType);
    bool ChangePassword(const QString &UserName, const QString &Password);

    // A confirmed bank statement in one transaction, all or nothing: lines
    // imported before are left out, matched entries and the entries booked
    // for new lines are marked reconciled with the statement's date.
    bool BookStatement(const TStatementBooking &Statement, TStatementBooked *Result = nullptr);
    // How a bank's CSV files read, kept by name for the account that used it.
    bool SaveStatementMapping(const QString &Name, int AccID, const QString &Settings);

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
    // Moves the balance of an account of type `AccType` for a change of
    // `PostingAmount` in its postings, by the balance rule.
    void moveBalance(int AccID, int AccType, double PostingAmount);
    // Before an operation adds a name of `kind` (UniqueNames): in a book
    // without that kind's unique index, adders of the kind take turns.
    void lockNames(const QString &kind);
    // A row of the trail, inside the operation's transaction.
    void record(const QString &Operation, const QVariant &JournalID, const QVariant &AccID, const QString &Subject,
                const QString &Before, const QString &After);
    bool postDebtMovement(bool IS_DEBTOR, int Acc_ID, int Category_ID, double Amount, TDateTime Date);
    void collectSubtree(int CategoryID, int UncategorizedID, QSet<int> &path, QList<int> &order);
    bool postDebCrePayment(int Deb_Cre_ID, int Acc_ID, TDateTime Date, double Amount, const QString &Invoice_No);
    void dropReconciliation(int JournalID, bool entryGone);

    int m_operationDepth = 0; // > 1 while an operation runs inside another
    QSet<QString> m_namesWithoutIndex; // kinds of names the book has no unique index for
};

// The one engine of the program, created at start-up after the data module.
extern TAccounting *Accounting;
