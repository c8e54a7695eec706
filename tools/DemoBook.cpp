/*
 * Fills a new demo book with about six months of invented business activity by calling the
 * accounting engine, so every entry passes the engine's checks. FillDemoFile points the
 * program-wide globals at the demo file, builds the data module and the engine, and calls Fill,
 * while StateGuard puts the globals back afterwards. Filler first adds the accounts and categories
 * and caches their ids by name. It then plans dated steps with seeded random numbers, sorts the
 * steps by date and runs them. Because of this order, till banking and tax payments see the
 * balances and tax shares left by earlier steps.
 */
#include "DemoBook.h"

#include "Accounting.h"
#include "AppData.h"
#include "Globals.h"
#include "Helpers.h"
#include "Messages.h"
#include "SettingsFile.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>

namespace DemoBook {

namespace {

// A fixed seed means the same today always yields the same sequence of random choices.
constexpr quint32 kSeed = 20160401;

enum AccType { Income = 0, Expenses = 1, Bank = 2, Cash = 3, Tax = 4 };
enum ChequeStatus { OnHand = 0, Deposited = 1, Realized = 2, NoBalance = 3, Pending = 4 };

// run must add the accounts and categories before any plan runs, because the planned actions look
// up ids by name only when they execute.
class Filler
{
public:
    Filler(TAccounting &engine, const QDate &today)
        : e(engine)
        , m_today(today)
        , m_rng(kSeed)
        , m_query(AppData->CreateQuery())
    {
        // This is the first day of the month five months back. Month slots 0 to 5 therefore end
        // with the current month; if today falls in month 6, slot 0 is month 1.
        m_firstMonth = QDate(today.year(), today.month(), 1).addMonths(-5);
    }

    void run()
    {
        addAccounts();
        addCategories();
        planMonthlyRoutine();
        planSales();
        planTaxPayments();
        planDebtorsAndCreditors();
        planToday();

        // stable_sort keeps the planning order for steps on the same day. The bank to Cash Book
        // transfer therefore runs before Cash Book to Petty Cash, and a Friday's sales run before
        // that day's till banking.
        std::stable_sort(m_plan.begin(), m_plan.end(), [](const Step &a, const Step &b) { return a.date < b.date; });
        for (const Step &step : std::as_const(m_plan))
            step.action();
    }

private:
    struct Step
    {
        QDate date;
        std::function<void()> action;
    };

    TAccounting &e;
    QDate m_today;
    QDate m_firstMonth;
    QRandomGenerator m_rng;
    std::unique_ptr<Query> m_query;
    // Maps account names to ACC_ID. value() returns 0 for a name that is not in the map.
    QHash<QString, int> m_acc;
    QHash<QString, int> m_cat;
    QVector<Step> m_plan;
    // Each nextInvoice call hands out this value and stores GetNextNumber of it for the next call.
    QString m_invoice = QStringLiteral("INV-1041");
    struct TaxShare
    {
        QDate date;
        int taxAcc;
        double share;
    };
    // Holds the tax on each taxed posting, filled as steps run and later summed by payTax.
    QVector<TaxShare> m_shares;

    void check(bool ok)
    {
        if (!ok)
            throw DbError(QStringLiteral("The demo book was refused: %1: %2")
                              .arg(e.LastAccountingError.ErrorTitle, e.LastAccountingError.ErrorMessage));
    }

    // Runs a one-parameter query and returns the first column of its first row. If there are no
    // rows, it throws a DbError that names the value.
    QVariant lookup(const QString &sql, const QString &name, const QVariant &value)
    {
        m_query->setSql(sql);
        m_query->bind(name, value);
        m_query->open();
        if (m_query->isEmpty())
            throw DbError(QStringLiteral("The demo book is missing %1.").arg(value.toString()));
        return m_query->rows().rows.first().first();
    }

    static TDateTime day(const QDate &date) { return DateTimeFromQDate(date); }
    // Returns day dayOfMonth of month slot k, clamped to that month's length. For example,
    // month(k, 31) in a 30-day month gives the 30th.
    QDate month(int k, int dayOfMonth) const
    {
        const QDate first = m_firstMonth.addMonths(k);
        return first.addDays(std::min(dayOfMonth, first.daysInMonth()) - 1);
    }

    // Returns a random amount between low and high in whole cents. For money(160, 280): cents is
    // 12000, bounded(12001) gives 0 to 12000, and adding 16000 then dividing by 100 gives 160.00
    // to 280.00.
    double money(double low, double high)
    {
        const int cents = static_cast<int>(std::lround((high - low) * 100));
        return (std::lround(low * 100) + m_rng.bounded(cents + 1)) / 100.0;
    }
    // bounded(100) returns 0 to 99, so chance(40) is true for 40 of the 100 values.
    bool chance(int percent) { return static_cast<int>(m_rng.bounded(100)) < percent; }

    // Steps dated after today are dropped. Their random numbers have already been drawn, so the
    // sequence for the remaining steps does not change.
    void plan(const QDate &date, std::function<void()> action)
    {
        if (date <= m_today)
            m_plan.append({date, std::move(action)});
    }

    // Numbers are handed out as steps are planned, so they follow planning order rather than the
    // order the steps run in.
    QString nextInvoice()
    {
        const QString current = m_invoice;
        m_invoice = GetNextNumber(m_invoice);
        return current;
    }

    // Only two tax accounts exist, so any tax account other than the 15% one is treated as 8%.
    double taxRate(int taxAcc) const { return taxAcc == m_acc.value(QStringLiteral("VAT Output 15%")) ? 15 : 8; }

    void income(const QDate &date, const QString &bank, const QString &account, const QString &category, double amount,
                const QString &invoice, const QString &tax = QString())
    {
        // All arguments are captured by value, because the step runs after this call has returned.
        // A tax id of 0 means the posting is untaxed and passes false.
        plan(date, [=, this] {
            const int taxAcc = tax.isEmpty() ? 0 : m_acc.value(tax);
            check(e.PostIncome(m_acc.value(bank), m_acc.value(account), m_cat.value(category), 0, taxAcc, amount,
                               day(date), invoice, taxAcc != 0));
            // Income records a positive share: 100 at 15% gives 15.
            if (taxAcc)
                m_shares.append({date, taxAcc, amount * taxRate(taxAcc) / 100});
        });
    }

    void expense(const QDate &date, const QString &bank, const QString &account, const QString &category, double amount,
                 const QString &invoice, const QString &tax = QString())
    {
        plan(date, [=, this] {
            const int taxAcc = tax.isEmpty() ? 0 : m_acc.value(tax);
            check(e.PostExpense(m_acc.value(bank), m_acc.value(account), m_cat.value(category), 1, taxAcc, amount,
                                day(date), invoice, taxAcc != 0));
            // Expenses record a negative share, so payTax owes output tax minus input tax. For
            // example, 59.90 at 15% gives -8.985.
            if (taxAcc)
                m_shares.append({date, taxAcc, -amount * taxRate(taxAcc) / 100});
        });
    }

    void transfer(const QDate &date, const QString &from, const QString &to, double amount, const QString &invoice)
    {
        plan(date, [=, this] {
            check(e.PostInternalTransfer(m_acc.value(from), m_acc.value(to), m_cat.value(QStringLiteral("Transfers")),
                                         2, amount, day(date), invoice));
        });
    }

    void addAccounts()
    {
        for (const DemoAccount &a : Accounts())
            check(e.AddAccount(a.name, a.type, a.flags, a.openingBalance, a.vat));
        // Reads every account row, including the mandatory Cash Book and Petty Cash that MakeBook
        // created, so their names resolve in m_acc too.
        m_query->setSql(QStringLiteral("select ACC_ID, ACC_NAME from ACCOUNTS"));
        m_query->open();
        for (m_query->first(); !m_query->eof(); m_query->next())
            m_acc.insert(m_query->text(QStringLiteral("ACC_NAME")), m_query->value(QStringLiteral("ACC_ID")).toInt());
    }

    void addCategories()
    {
        // The type texts must match the names from CategoryIcons; a missing one makes lookup
        // throw.
        auto typeId = [this](const char *text) {
            return lookup(QStringLiteral("select CATEGORY_TYPE_ID from CATEGORY_TYPES where TEXT = :Text"),
                          QStringLiteral("Text"), QString::fromLatin1(text))
                .toInt();
        };
        // Each parent is listed before its children, because a child's parent id is read from
        // m_cat.
        const struct
        {
            const char *text;
            const char *parent;
            const char *type;
        } tree[] = {
            {"Sales", nullptr, "Sales"},
            {"Retail", "Sales", "Sales"},
            {"Wholesale", "Sales", "Sales"},
            {"Services", nullptr, "Sales"},
            {"Consulting", "Services", "Sales"},
            {"Operating Costs", nullptr, "General"},
            {"Rent & Premises", "Operating Costs", "Rent"},
            {"Utilities", "Operating Costs", "Utilities"},
            {"Office", "Operating Costs", "General"},
            {"Travel", "Operating Costs", "General"},
            {"Staff", nullptr, "Salary"},
            {"Wages", "Staff", "Salary"},
            {"Finance", nullptr, "General"},
            {"Interest", "Finance", "General"},
            {"Bank Fees", "Finance", "General"},
            {"Transfers", "Finance", "General"},
            {"Taxes", nullptr, "Taxes"},
            {"VAT", "Taxes", "Taxes"},
            {"Credit", nullptr, "General"},
            {"Customer Credit", "Credit", "General"},
            {"Supplier Credit", "Credit", "General"},
        };
        for (const auto &c : tree) {
            const QString text = QString::fromLatin1(c.text);
            const int parent = c.parent ? m_cat.value(QString::fromLatin1(c.parent)) : -1;
            check(e.AddCategory(text, parent, typeId(c.type)));
            // Root categories need their own query because comparing with null never matches in
            // SQL. A text only identifies a category together with its parent.
            m_query->setSql(c.parent ? QStringLiteral("select CATEGORY_ID from CATEGORIES where CATEGORY_TEXT = :Text "
                                                      "and PARENT_CATEGORY = :Parent")
                                     : QStringLiteral("select CATEGORY_ID from CATEGORIES where CATEGORY_TEXT = :Text "
                                                      "and PARENT_CATEGORY is null"));
            m_query->bind(QStringLiteral("Text"), text);
            if (c.parent)
                m_query->bind(QStringLiteral("Parent"), parent);
            m_query->open();
            // m_cat is keyed by text alone, so texts must be unique across the whole tree.
            m_cat.insert(text, m_query->value(QStringLiteral("CATEGORY_ID")).toInt());
        }
    }

    void planMonthlyRoutine()
    {
        const QString bank = QStringLiteral("City Bank Current");
        // Plans all six month slots; plan drops any step dated after today.
        for (int k = 0; k < 6; ++k) {
            const QString period = m_firstMonth.addMonths(k).toString(QStringLiteral("yyyyMM"));
            expense(month(k, 1), bank, QStringLiteral("Rent"), QStringLiteral("Rent & Premises"), 1850,
                    QStringLiteral("RENT-") + period);
            transfer(month(k, 2), bank, QStringLiteral("Cash Book"), 400, QString());
            transfer(month(k, 2), QStringLiteral("Cash Book"), QStringLiteral("Petty Cash"), 150, QString());
            expense(month(k, 12), bank, QStringLiteral("Utilities"), QStringLiteral("Utilities"), money(160, 280),
                    QStringLiteral("ELEC-") + period, QStringLiteral("VAT Output 15%"));
            expense(month(k, 18), bank, QStringLiteral("Utilities"), QStringLiteral("Utilities"), 59.90,
                    QStringLiteral("NET-") + period, QStringLiteral("VAT Output 15%"));
            expense(month(k, 25), bank, QStringLiteral("Salaries"), QStringLiteral("Wages"), 3200,
                    QStringLiteral("PAY-%1-1").arg(period));
            expense(month(k, 25), bank, QStringLiteral("Salaries"), QStringLiteral("Wages"), 2750,
                    QStringLiteral("PAY-%1-2").arg(period));
            transfer(month(k, 26), bank, QStringLiteral("Harbor Savings"), 1000, QString());
            expense(month(k, 28), bank, QStringLiteral("Bank Charges"), QStringLiteral("Bank Fees"), 12.50, QString());
            income(month(k, 28), QStringLiteral("Harbor Savings"), QStringLiteral("Interest Income"),
                   QStringLiteral("Interest"), money(18, 34), QString());

            // bounded(24) returns 0 to 23, so the two petty cash purchases fall on days 3 to 26,
            // and half of them carry VAT.
            for (int i = 0; i < 2; ++i)
                expense(month(k, 3 + static_cast<int>(m_rng.bounded(24))), QStringLiteral("Petty Cash"),
                        QStringLiteral("Office Supplies"), QStringLiteral("Office"), money(12, 85), QString(),
                        chance(50) ? QStringLiteral("VAT Output 15%") : QString());
            // The travel expense falls on a day from 5 to 24.
            expense(month(k, 5 + static_cast<int>(m_rng.bounded(20))), QStringLiteral("Cash Book"),
                    QStringLiteral("Travel"), QStringLiteral("Travel"), money(25, 140), QString());
        }
    }

    void planSales()
    {
        // Covers every day up to yesterday, skipping Sundays (dayOfWeek 7); planToday adds today's
        // own entries.
        for (QDate d = m_firstMonth; d < m_today; d = d.addDays(1)) {
            if (d.dayOfWeek() == 7)
                continue;
            if (chance(40)) {
                // A sale above 600 counts as wholesale and is paid into the bank; smaller sales go
                // to the till.
                const double amount = money(60, 1400);
                const bool wholesale = amount > 600;
                income(d, wholesale ? QStringLiteral("City Bank Current") : QStringLiteral("Shop Till"),
                       QStringLiteral("Product Sales"),
                       wholesale ? QStringLiteral("Wholesale") : QStringLiteral("Retail"), amount, nextInvoice(),
                       QStringLiteral("VAT Output 15%"));
            }
            if (chance(8))
                income(d, QStringLiteral("City Bank Current"), QStringLiteral("Consulting Fees"),
                       QStringLiteral("Consulting"), money(650, 2400), nextInvoice(), QStringLiteral("Service Tax 8%"));
            if (d.dayOfWeek() == 5) {
                // The till is banked every Friday, keeping a float of 150.
                plan(d, [this, d] {
                    const int till = m_acc.value(QStringLiteral("Shop Till"));
                    // The balance is read when the step runs. At 412.35, floor(262.35) banks 262
                    // and leaves 150.35; anything under 50 is left in the till.
                    const double banked = std::floor(balanceOf(till) - 150);
                    if (banked >= 50)
                        check(e.PostInternalTransfer(till, m_acc.value(QStringLiteral("City Bank Current")),
                                                     m_cat.value(QStringLiteral("Transfers")), 2, banked, day(d),
                                                     QString()));
                });
            }
        }
    }

    // Reads the stored balance, which reflects the postings already made inside the open
    // transaction.
    double balanceOf(int accId)
    {
        return lookup(QStringLiteral("select ACC_BALANCE from ACCOUNTS where ACC_ID = :Id"), QStringLiteral("Id"),
                      accId)
            .toDouble();
    }

    // Each tax is paid for a finished period: what its shares came to.
    void payTax(const QDate &paid, const QString &tax, const QDate &from, const QDate &to)
    {
        // The shares are summed when the step runs. Since the payment date is after the period's
        // end, every share in the period has already been recorded.
        plan(paid, [=, this] {
            const int taxAcc = m_acc.value(tax);
            double owed = 0;
            for (const TaxShare &s : std::as_const(m_shares))
                if (s.taxAcc == taxAcc && s.date >= from && s.date <= to)
                    owed += s.share;
            // The sum is rounded to cents. If it comes to zero or less, meaning input tax covers
            // output tax, no payment is posted.
            owed = std::round(owed * 100) / 100;
            if (owed > 0)
                check(e.PostVatPayment(m_acc.value(QStringLiteral("City Bank Current")), taxAcc,
                                       m_cat.value(QStringLiteral("VAT")), 3, day(from), day(to), day(paid), owed,
                                       QStringLiteral("TAX-") + to.toString(QStringLiteral("yyyyMM"))));
        });
    }

    void planTaxPayments()
    {
        // VAT for slots 0 to 2 is paid on the 15th of slot 3. Service tax for slots 0 to 3 is paid
        // on the 10th of slot 4. VAT for slot 3 alone is paid three days before slot 5 begins.
        payTax(month(3, 15), QStringLiteral("VAT Output 15%"), month(0, 1), month(3, 1).addDays(-1));
        payTax(month(4, 10), QStringLiteral("Service Tax 8%"), month(0, 1), month(4, 1).addDays(-1));
        payTax(month(5, 1).addDays(-3), QStringLiteral("VAT Output 15%"), month(3, 1), month(4, 1).addDays(-1));
    }

    int debCreId(const QString &name)
    {
        return lookup(QStringLiteral("select DEB_CRE_ID from DEBTORS_AND_CREDITORS where NAME = :Name"),
                      QStringLiteral("Name"), name)
            .toInt();
    }

    // The due date is days after start. The debtor flag chooses between the customer and supplier
    // credit categories.
    void debt(const QString &name, const QDate &start, int days, const QDate &reminder, double amount,
              const QString &account, bool debtor)
    {
        plan(start, [=, this] {
            check(e.Add_Debtor_or_Creditor(
                name, day(start), day(start.addDays(days)), day(reminder), amount,
                m_cat.value(debtor ? QStringLiteral("Customer Credit") : QStringLiteral("Supplier Credit")),
                m_acc.value(account), debtor));
        });
    }

    void payment(const QString &name, const QDate &date, const QString &account, double amount, const QString &invoice)
    {
        plan(date, [=, this] {
            check(e.Cre_Deb_Transaction(debCreId(name), m_acc.value(account), day(date), amount, invoice));
        });
    }

    void cheque(const QString &name, const QString &number, const QDate &received, const QDate &deposit, double amount,
                const QString &remarks, int status, const QDate &changed, const QString &account)
    {
        // The cheque is first recorded as pending on the day it is received. Any other status is
        // applied by a second step on the changed date, against the given account.
        plan(received, [=, this] {
            check(e.Add_Pending_Cheque(day(deposit), day(received), amount, number, remarks, debCreId(name)));
        });
        if (status != OnHand)
            plan(changed, [=, this] {
                check(e.Update_Cheque(day(deposit), day(received), day(changed), amount, number, number, remarks,
                                      debCreId(name), status, m_acc.value(account)));
            });
    }

    void planDebtorsAndCreditors()
    {
        const QString bank = QStringLiteral("City Bank Current");
        const QString savings = QStringLiteral("Harbor Savings");
        const QString cash = QStringLiteral("Cash Book");

        const QString cafe = QStringLiteral("Greenleaf Cafe");
        debt(cafe, month(0, 10), 150, m_today.addDays(5), 2400, bank, true);
        payment(cafe, month(1, 11), bank, 600, QStringLiteral("RCPT-0107"));
        // The top-up adds 400 to whatever BALANCE holds when the step runs. It also moves the due
        // date to 180 days after the start.
        plan(month(2, 4), [=, this] {
            // The cafe borrowed 400 more for its new espresso machine.
            const double balance = lookup(
                                       QStringLiteral("select BALANCE from DEBTORS_AND_CREDITORS where NAME = :Name"),
                                       QStringLiteral("Name"), cafe)
                                       .toDouble();
            check(e.Update_Debtor_or_Creditor(cafe, day(month(0, 10)), day(month(0, 10).addDays(180)),
                                              day(m_today.addDays(5)), balance + 400,
                                              m_cat.value(QStringLiteral("Customer Credit")), m_acc.value(bank), true));
        });
        // This cheque is recorded as received and later set to Realized into the bank.
        cheque(cafe, QStringLiteral("100231"), month(3, 6), month(3, 9), 600, QStringLiteral("Second instalment"),
               Realized, month(3, 12), bank);

        const QString mark = QStringLiteral("Mark Delaney");
        debt(mark, month(2, 5), 60, m_today.addDays(12), 800, cash, true);
        payment(mark, month(3, 20), cash, 250, QStringLiteral("RCPT-0122"));
        cheque(mark, QStringLiteral("DL-5521"), m_today.addDays(-6), m_today.addDays(-2), 200, QString(), Deposited,
               m_today.addDays(-2), cash);

        const QString print = QStringLiteral("Brightside Print Ltd");
        debt(print, m_today.addDays(-20), 40, m_today.addDays(2), 1500, bank, true);
        // This post-dated cheque stays OnHand, so it is only recorded and never updated.
        cheque(print, QStringLiteral("BP-009812"), m_today.addDays(-3), m_today.addDays(4), 500,
               QStringLiteral("Post-dated"), OnHand, m_today, bank);

        const QString northwind = QStringLiteral("Northwind Supplies");
        debt(northwind, month(0, 4), 180, m_today.addDays(20), 5000, bank, false);
        payment(northwind, month(2, 6), bank, 1000, QStringLiteral("NW-PAY-1"));
        payment(northwind, month(4, 6), bank, 1000, QStringLiteral("NW-PAY-2"));
        cheque(northwind, QStringLiteral("CB-300417"), m_today.addDays(-1), m_today.addDays(10), 1000, QString(),
               Pending, m_today.addDays(-1), bank);

        const QString finance = QStringLiteral("Harbor Equipment Finance");
        debt(finance, month(1, 2), 360, m_today.addDays(25), 8000, savings, false);
        // Plans four instalments, numbered 1 to 4, in slots 2 to 5.
        for (int k = 2; k < 6; ++k)
            payment(finance, month(k, 3), savings, 700, QStringLiteral("HEF-%1").arg(k - 1));
        cheque(finance, QStringLiteral("CB-300388"), month(4, 2), month(4, 7), 700, QStringLiteral("Returned by bank"),
               NoBalance, month(4, 9), savings);
    }

    // Today's first entries, so the dashboard has something to show.
    void planToday()
    {
        // These steps are dated today, so plan keeps them.
        income(m_today, QStringLiteral("Shop Till"), QStringLiteral("Product Sales"), QStringLiteral("Retail"), 184.60,
               nextInvoice(), QStringLiteral("VAT Output 15%"));
        expense(m_today, QStringLiteral("Petty Cash"), QStringLiteral("Office Supplies"), QStringLiteral("Office"),
                23.40, QString(), QStringLiteral("VAT Output 15%"));
        payment(QStringLiteral("Greenleaf Cafe"), m_today, QStringLiteral("City Bank Current"), 300,
                QStringLiteral("RCPT-0131"));
    }
};

// Puts the program-wide state back as it was.
class StateGuard
{
public:
    // Copies the globals and takes ownership of SettingsFile, which stays null until the
    // destructor moves it back.
    StateGuard()
        : m_folder(BooksFolder())
        , m_databaseFileName(DatabaseFileName)
        , m_settingsFilePath(SettingsFilePath)
        , m_isDemo(IsDemoDatabase)
        , m_startupFailed(StartupFailed)
        , m_appData(AppData)
        , m_accounting(Accounting)
        , m_mainWindow(MainWindowHandle)
        , m_user(LoggedUserName)
        , m_statusBarText(StatusBarText)
        , m_ids{CashBookAccID, PettyCashAccID, DebtorsAccID, CreditorsAccID}
        , m_filtersLoaded(TransSmryFiltersLoaded)
        , m_settingsFile(std::move(SettingsFile))
    {
    }

    // Restoring in the destructor also puts the state back when filling throws.
    ~StateGuard()
    {
        SetBooksFolder(m_folder);
        DatabaseFileName = m_databaseFileName;
        SettingsFilePath = m_settingsFilePath;
        IsDemoDatabase = m_isDemo;
        StartupFailed = m_startupFailed;
        AppData = m_appData;
        Accounting = m_accounting;
        MainWindowHandle = m_mainWindow;
        LoggedUserName = m_user;
        StatusBarText = m_statusBarText;
        CashBookAccID = m_ids[0];
        PettyCashAccID = m_ids[1];
        DebtorsAccID = m_ids[2];
        CreditorsAccID = m_ids[3];
        TransSmryFiltersLoaded = m_filtersLoaded;
        SettingsFile = std::move(m_settingsFile);
    }

private:
    QString m_folder;
    QString m_databaseFileName;
    QString m_settingsFilePath;
    bool m_isDemo;
    bool m_startupFailed;
    TAppData *m_appData;
    TAccounting *m_accounting;
    QPointer<QObject> m_mainWindow;
    QString m_user;
    QString m_statusBarText;
    int m_ids[4];
    bool m_filtersLoaded;
    std::unique_ptr<TSettingsFile> m_settingsFile;
};

} // namespace

// The fifth field is the tax rate. It is nonzero only for the two tax accounts and matches the 15
// and 8 used by taxRate.
QVector<DemoAccount> Accounts()
{
    return {
        {QStringLiteral("City Bank Current"), Bank, 0, 12500.00, 0},
        {QStringLiteral("Harbor Savings"), Bank, 0, 30000.00, 0},
        {QStringLiteral("Old Post Office Account"), Bank, 1, 0, 0},
        {QStringLiteral("Shop Till"), Cash, 0, 250.00, 0},
        {QStringLiteral("Product Sales"), Income, 0, 0, 0},
        {QStringLiteral("Consulting Fees"), Income, 0, 0, 0},
        {QStringLiteral("Interest Income"), Income, 0, 0, 0},
        {QStringLiteral("Rent"), Expenses, 0, 0, 0},
        {QStringLiteral("Salaries"), Expenses, 0, 0, 0},
        {QStringLiteral("Utilities"), Expenses, 0, 0, 0},
        {QStringLiteral("Office Supplies"), Expenses, 0, 0, 0},
        {QStringLiteral("Travel"), Expenses, 0, 0, 0},
        {QStringLiteral("Bank Charges"), Expenses, 0, 0, 0},
        {QStringLiteral("VAT Output 15%"), Tax, 0, 0, 15},
        {QStringLiteral("Service Tax 8%"), Tax, 0, 0, 8},
    };
}

// The transaction uses AppData's connection, so AppData must be set before Fill is called.
void Fill(TAccounting &engine, const QDate &today)
{
    // One commit for the whole book: all or nothing, and fast.
    Transaction t(AppData->SQLConnection);
    Filler(engine, today).run();
    t.commit();
}

void FillDemoFile(const QString &programFolder)
{
    // The guard is declared first, so it is destroyed last: after the engine, the data module and
    // the handler restore.
    StateGuard guard;
    QTemporaryDir settingsFolder;
    if (!settingsFolder.isValid())
        throw DbError(QStringLiteral("No temporary folder for the demo book's settings."));
    // The data module wants a settings file it accepts as is; a missing one
    // would be rebuilt, which also places a desktop launcher.
    SettingsFilePath = settingsFolder.filePath(QStringLiteral("Settings.ini"));
    // A settings file holding only the sentinel value is written to the temporary folder, which is
    // removed when the function ends.
    if (!TSettingsFile(SettingsFilePath)
             .writeInteger(SettingsSentinelSection, SettingsSentinelKey, SettingsSentinelValue))
        throw DbError(QStringLiteral("Cannot write the demo book's settings."));

    SetBooksFolder(programFolder);
    DatabaseFileName = DemoDatabaseFileName;
    IsDemoDatabase = true;
    StartupFailed = false;
    MainWindowHandle = nullptr;
    LoggedUserName = QStringLiteral("Administrator");

    QStringList messages;
    // Startup messages are collected rather than shown, so that a failure can be thrown as a
    // single DbError.
    const MessageHandler previous = SetMessageHandler([&messages](MessageKind, const QString &text) {
        messages << text;
        return false;
    });
    // The previous handler is restored at scope exit, including when an exception is thrown.
    struct RestoreHandler
    {
        MessageHandler handler;
        ~RestoreHandler() { SetMessageHandler(std::move(handler)); }
    } restore{previous};

    TAppData data;
    // StartupFailed is checked after constructing the data module and again after constructing the
    // engine.
    if (StartupFailed)
        throw DbError(messages.join(u' '));
    AppData = &data;
    TAccounting engine;
    if (StartupFailed)
        throw DbError(messages.join(u' '));
    Accounting = &engine;
    // The current date is used, so the demo months end in the present month.
    Fill(engine, QDate::currentDate());
}

} // namespace DemoBook
