/*
 * Builds a large test book in a folder of its own. Maker::run checks the options, writes the
 * deployment file and an empty database, and points the program's global state at that book. It
 * then opens the book through TAppData and TAccounting. Accounts, categories, debtors and
 * creditors are added through the engine in one transaction. Journal entries are then inserted
 * directly, in batches that each commit with their balance changes. The engine and the connection
 * are shared through the global pointers and Maker's members, and they are cleared or restored
 * when run leaves. The order of steps matters: each later step draws on the account, category and
 * debtor lists that the earlier steps fill.
 */
#include "LargeBook.h"

#include "Accounting.h"
#include "AppData.h"
#include "BalanceRule.h"
#include "BookFiles.h"
#include "Db.h"
#include "Deployment.h"
#include "Globals.h"
#include "Messages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>

#include <cmath>
#include <memory>

namespace LargeBook {

namespace {

using namespace AccountType;
// Written as TRANSACTION_TYPE; debtor and creditor payments reuse the income and expense values.
enum EntryType { IncomeEntry = 0, ExpenseEntry = 1, TransferEntry = 2, TaxPaymentEntry = 3 };

// Entries are written and committed in batches of this many.
constexpr int kBatch = 20000;
// Used both as the logged-in user and as the USERNAME of every inserted journal row.
const QString kUser = QStringLiteral("Administrator");

// One account to add through AddAccount; type is an AccountType value, and flags and vat are
// passed to the engine unchanged.
struct NewAccount
{
    const char *name;
    int type;
    int flags;
    double vat;
};

// With the four mandatory accounts: 59 accounts, a few of them deactivated
// or hidden so the views' filters have something to leave out.
const NewAccount kAccounts[] = {
    {"Main Bank", Bank, 0, 0},
    {"Savings Bank", Bank, 0, 0},
    {"Payroll Bank", Bank, 0, 0},
    {"Foreign Currency Bank", Bank, 1, 0},
    {"Till 1", Cash, 0, 0},
    {"Till 2", Cash, 0, 0},
    {"Sales - Retail", Income, 0, 0},
    {"Sales - Wholesale", Income, 0, 0},
    {"Sales - Online", Income, 0, 0},
    {"Export Sales", Income, 0, 0},
    {"Consulting Fees", Income, 0, 0},
    {"Service Contracts", Income, 0, 0},
    {"Repairs", Income, 0, 0},
    {"Installations", Income, 0, 0},
    {"Training", Income, 0, 0},
    {"Support Plans", Income, 0, 0},
    {"Spare Parts", Income, 0, 0},
    {"Subscriptions", Income, 0, 0},
    {"Licensing", Income, 0, 0},
    {"Royalties", Income, 0, 0},
    {"Commissions", Income, 0, 0},
    {"Rent Received", Income, 0, 0},
    {"Interest Received", Income, 0, 0},
    {"Grants", Income, 1, 0},
    {"Other Income", Income, 0, 0},
    {"Deposits Forfeited", Income, 2, 0},
    {"Purchases - Stock", Expenses, 0, 0},
    {"Purchases - Materials", Expenses, 0, 0},
    {"Freight", Expenses, 0, 0},
    {"Wages", Expenses, 0, 0},
    {"Salaries", Expenses, 0, 0},
    {"Pensions", Expenses, 0, 0},
    {"Rent", Expenses, 0, 0},
    {"Electricity", Expenses, 0, 0},
    {"Water", Expenses, 0, 0},
    {"Telephone", Expenses, 0, 0},
    {"Internet", Expenses, 0, 0},
    {"Insurance", Expenses, 0, 0},
    {"Repairs and Maintenance", Expenses, 0, 0},
    {"Office Supplies", Expenses, 0, 0},
    {"Postage", Expenses, 0, 0},
    {"Advertising", Expenses, 0, 0},
    {"Travel", Expenses, 0, 0},
    {"Vehicle Fuel", Expenses, 0, 0},
    {"Vehicle Maintenance", Expenses, 0, 0},
    {"Bank Charges", Expenses, 0, 0},
    {"Accountancy", Expenses, 0, 0},
    {"Legal Fees", Expenses, 0, 0},
    {"Subscriptions Paid", Expenses, 1, 0},
    {"Sundry Expenses", Expenses, 3, 0},
    {"VAT Output 15%", Tax, 0, 15},
    {"VAT Input 8%", Tax, 0, 8},
    {"Sales Tax 5%", Tax, 0, 5},
};

// Each root gets three children named "<root> <child>", so the category list holds Uncategorized
// plus 10 × 4 ids, and root i sits at index 1 + 4 × i.
const char *const kRootCategories[] = {"Sales",  "Services", "Purchasing", "Staff",   "Premises",
                                       "Office", "Travel",   "Marketing",  "Finance", "Taxes"};
const char *const kChildCategories[] = {"North", "South", "Projects"};

// Debtor i is named stem[i % 12], kind[(i / 2) % 5] and i + 1 padded to three digits; for example,
// i = 13 gives "Contoso Holdings 014". The number keeps every name unique, and
// addDebtorsAndCreditors relies on that when it looks the id up by name.
const char *const kNameStems[] = {"Northwind", "Contoso", "Fabrikam",  "Tailspin", "Wingtip", "Litware",
                                  "Proseware", "Adatum",  "Woodgrove", "Lucerne",  "Alpine",  "Coho"};
const char *const kNameKinds[] = {"Traders", "Holdings", "Supplies", "Partners", "Works"};

// A debtor or creditor as the generator tracks it; remaining starts at the opening amount and
// drops by each payment, in whole cents.
struct DebCre
{
    int id = 0;
    bool isDebtor = true;
    int categoryId = 0;
    int accId = 0;
    QDate start;
    double remaining = 0;
};

// Holds a reference to the options, so they must outlive run. Every random choice comes from
// m_rng, which is seeded with randomStart, so the same options repeat the same sequence of picks.
class Maker
{
public:
    explicit Maker(const Options &o)
        : m_o(o)
        , m_rng(o.randomStart)
    {
    }

    Summary run()
    {
        // The engine-made debtors and creditors count as entries, so this check guarantees that at
        // least one entry is left for writeEntries, whose last batch also adds the pending
        // cheques.
        if (m_o.entries < m_o.debtorsAndCreditors + 1)
            throw DbError(QStringLiteral("A book needs more entries than debtors and creditors."));
        // Both ends are included: the range spans exactly `years` years ending on lastDay, and
        // m_dayCount counts its days.
        m_firstDay = m_o.lastDay.addYears(-m_o.years).addDays(1);
        m_dayCount = static_cast<int>(m_firstDay.daysTo(m_o.lastDay)) + 1;

        const QString folder = QDir(m_o.folder).absolutePath() + u'/';
        if (QFile::exists(folder + RealDatabaseFileName))
            throw DbError(QStringLiteral("%1 already holds a book.").arg(folder));
        QDir().mkpath(folder);
        // The password comes from the system generator, so the seeded m_rng sequence is left
        // untouched.
        QString password;
        for (int i = 0; i < 24; ++i)
            password += QString::number(QRandomGenerator::system()->bounded(16), 16);
        if (!CreateDeploymentFile(folder, {password, DefaultUserPasswordValue}))
            throw DbError(QStringLiteral("Cannot write %1%2.").arg(folder, DeploymentFileName));
        // The book is created with the password as the deployment file gives it back, which is how
        // the program will read it.
        const QString deployed = ReadDeployment(folder).DatabasePassword;
        BookFiles::CreateEmptyBook(folder + RealDatabaseFileName, deployed);

        // The engine runs as in the program, on this folder's book.
        SetBooksFolder(folder);
        DatabaseFileName = RealDatabaseFileName;
        SettingsFilePath = folder + QStringLiteral("Settings.ini");
        // Reset so that only failures of this book's startup are seen below.
        StartupFailed = false;
        LoggedUserName = kUser;
        QStringList messages;
        // Engine messages are collected instead of shown, and they are quoted in the errors thrown
        // if the book cannot be opened.
        const MessageHandler previous = SetMessageHandler([&messages](MessageKind, const QString &text) {
            messages << text;
            return true;
        });
        // The destructor puts the previous handler back on every way out of run, including a
        // throw.
        struct Restore
        {
            MessageHandler handler;
            ~Restore() { SetMessageHandler(std::move(handler)); }
        } restore{previous};

        {
            // Constructing TAppData opens the book; a failure shows up only through StartupFailed.
            TAppData data;
            if (StartupFailed)
                throw DbError(QStringLiteral("The new book cannot be opened: %1").arg(messages.join(u' ')));
            AppData = &data;
            // Nulls both global pointers whenever this block is left, including by an exception,
            // so nothing keeps pointing at the local data or engine.
            struct ClearGlobals
            {
                ~ClearGlobals()
                {
                    Accounting = nullptr;
                    AppData = nullptr;
                }
            } clear;
            TAccounting engine;
            if (StartupFailed)
                throw DbError(QStringLiteral("The new book lacks its accounts: %1").arg(messages.join(u' ')));
            Accounting = &engine;
            m_engine = &engine;
            m_db = &data.SQLConnection;

            {
                // If any of the three steps throws, t is left uncommitted, and none of their rows
                // are committed.
                Transaction t(*m_db);
                addAccounts();
                addCategories();
                addDebtorsAndCreditors();
                t.commit();
            }
            report(QStringLiteral("accounts, categories, debtors and creditors made"));
            // Commits in batches of its own, outside the transaction above.
            writeEntries();
        }
        // Rebuilt at the next start with every account and category chosen.
        QFile::remove(SettingsFilePath);

        m_summary.entries = m_o.entries;
        m_summary.firstDay = m_firstDay;
        m_summary.lastDay = m_o.lastDay;
        return m_summary;
    }

private:
    // Every field below is filled by run and the steps it calls; the lists of ids are the pools
    // that random entries draw from.
    const Options &m_o;
    QRandomGenerator m_rng;
    TAccounting *m_engine = nullptr;
    DbConnection *m_db = nullptr;
    QDate m_firstDay;
    int m_dayCount = 0;
    Summary m_summary;
    QElapsedTimer m_clock;

    QVector<int> m_moneyAccounts; // bank and cash
    QVector<int> m_incomeAccounts;
    QVector<int> m_expenseAccounts;
    QVector<int> m_taxAccounts;
    // Percent rate per tax account, read from VAT_DATA.
    QHash<int, double> m_taxRate;
    // Account type per id, including Debtors and Creditors; it decides how BalanceChange moves
    // each balance.
    QHash<int, int> m_accType;
    QVector<int> m_categories;
    int m_taxCategory = 0;
    int m_transferCategory = 0;
    QVector<DebCre> m_debCre;

    QHash<int, double> m_balanceDelta; // per account, since the last commit
    QHash<int, double> m_paidDelta;    // per debtor or creditor, since the last commit
    QHash<int, double> m_taxOwed;      // per tax account, since its last payment
    // Running numbers for INV-, BILL- and CHQ- identifiers, padded to seven digits.
    int m_invoice = 0;
    int m_bill = 0;
    int m_cheque = 0;

    // Prepared once in prepareStatements and reused for every row, so entry, posting, cheque,
    // taxPayment and debCrePayment must not run before it.
    std::unique_ptr<Query> m_journal;
    std::unique_ptr<Query> m_posting;
    std::unique_ptr<Query> m_taxPaid;
    std::unique_ptr<Query> m_link;
    std::unique_ptr<Query> m_chequeRow;

    void report(const QString &text)
    {
        if (m_o.progress)
            m_o.progress(text);
    }

    // Turns a false return from the engine into a DbError that carries the engine's last error
    // title and message.
    void check(bool ok)
    {
        if (!ok)
            throw DbError(
                QStringLiteral("The engine refused the book: %1: %2")
                    .arg(m_engine->LastAccountingError.ErrorTitle, m_engine->LastAccountingError.ErrorMessage));
    }

    // Uniform in 0..n-1; the list overload requires a non-empty list.
    int pick(int n) { return static_cast<int>(m_rng.bounded(n)); }
    template <typename T>
    const T &pick(const QVector<T> &list)
    {
        return list[pick(static_cast<int>(list.size()))];
    }
    // For example, chance(35) is true for 35 of the 100 possible values of pick(100).
    bool chance(int percent) { return pick(100) < percent; }
    // Draws a uniform whole-cent amount. For money(10, 5000), cents is 499000, and the result is
    // (1000 + r) / 100 for r in 0..499000, so it lies between 10.00 and 5000.00.
    double money(double low, double high)
    {
        const auto cents = static_cast<quint32>(std::lround((high - low) * 100));
        return static_cast<double>(std::lround(low * 100) + m_rng.bounded(cents + 1)) / 100.0;
    }
    // Rounds to whole cents; for example, 0.1 + 0.2 gives 30 cents, that is 0.3.
    static double cents(double value) { return static_cast<double>(std::llround(value * 100)) / 100.0; }
    // Spreads count entries evenly over the days, and dates never decrease as k grows. For
    // example, with count 10000 and 1826 days, k = 9999 gives day 1825, the last day.
    QDate dayOf(qint64 k, qint64 count) const { return m_firstDay.addDays(k * m_dayCount / count); }

    void addAccounts()
    {
        // AddAccount adds no ids to the pools; every account, including those already in the empty
        // book, is read back below.
        for (const NewAccount &a : kAccounts)
            check(m_engine->AddAccount(QString::fromLatin1(a.name), a.type, a.flags, 0, a.vat));
        Query q(*m_db);
        q.setSql(
            QStringLiteral("select A.ACC_ID, A.ACC_TYPE, V.VAT from ACCOUNTS A "
                           "left join VAT_DATA V on V.ACC_ID = A.ACC_ID order by A.ACC_ID"));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const int id = q.value(QStringLiteral("ACC_ID")).toInt();
            const int type = q.value(QStringLiteral("ACC_TYPE")).toInt();
            m_accType.insert(id, type);
            // Debtors and Creditors stay out of the random pools; only debCrePayment posts to
            // them.
            if (id == DebtorsAccID || id == CreditorsAccID)
                continue;
            switch (type) {
            case Income:
                m_incomeAccounts << id;
                break;
            case Expenses:
                m_expenseAccounts << id;
                break;
            case Bank:
            case Cash:
                m_moneyAccounts << id;
                break;
            case Tax:
                m_taxAccounts << id;
                m_taxRate.insert(id, q.value(QStringLiteral("VAT")).toDouble());
                break;
            }
        }
        // The array's size plus the four mandatory accounts.
        m_summary.accounts = static_cast<int>(std::size(kAccounts)) + 4;
    }

    // Category types are handed out round-robin over the 41 new categories in order, roots and
    // children alike.
    void addCategories()
    {
        Query q(*m_db);
        q.setSql(QStringLiteral("select CATEGORY_TYPE_ID from CATEGORY_TYPES order by CATEGORY_TYPE_ID"));
        q.open();
        QVector<int> types;
        for (q.first(); !q.eof(); q.next())
            types << q.value(QStringLiteral("CATEGORY_TYPE_ID")).toInt();

        q.setSql(
            QStringLiteral("select CATEGORY_ID from CATEGORIES where CATEGORY_TEXT = :Text and "
                           "PARENT_CATEGORY is not distinct from :Parent"));
        // AddCategory returns no id, so each new category is found by its text and parent; "is not
        // distinct from" lets a null parent match the roots.
        auto idOf = [&q](const QString &text, const QVariant &parent) {
            q.bind(QStringLiteral("Text"), text);
            q.bind(QStringLiteral("Parent"), parent);
            q.open();
            if (q.isEmpty())
                throw DbError(QStringLiteral("Category %1 was not made.").arg(text));
            return q.value(QStringLiteral("CATEGORY_ID")).toInt();
        };
        // Uncategorized must already exist in the empty book, and it takes index 0.
        m_categories << idOf(QStringLiteral("Uncategorized"), QVariant());
        int typeIndex = 0;
        for (const char *root : kRootCategories) {
            const QString rootText = QString::fromLatin1(root);
            check(m_engine->AddCategory(rootText, -1, types[typeIndex++ % types.size()]));
            const int rootId = idOf(rootText, QVariant());
            m_categories << rootId;
            for (const char *child : kChildCategories) {
                const QString childText = rootText + u' ' + QString::fromLatin1(child);
                check(m_engine->AddCategory(childText, rootId, types[typeIndex++ % types.size()]));
                m_categories << idOf(childText, rootId);
            }
        }
        // Roots sit at 1 + 4 × i: "Taxes" (i = 9) is index 37 and "Finance" (i = 8) is index 33.
        m_taxCategory = m_categories[1 + 9 * 4];      // "Taxes"
        m_transferCategory = m_categories[1 + 8 * 4]; // "Finance"
        m_summary.categories = static_cast<int>(m_categories.size());
    }

    void addDebtorsAndCreditors()
    {
        Query q(*m_db);
        q.setSql(QStringLiteral("select DEB_CRE_ID from DEBTORS_AND_CREDITORS where NAME = :Name"));
        // Started in the first four years, so each has time to be paid.
        const int startDays = std::max(1, m_dayCount * 4 / 5);
        for (int i = 0; i < m_o.debtorsAndCreditors; ++i) {
            DebCre d;
            // Even indexes are debtors and odd ones creditors, so the two halves differ by at most
            // one.
            d.isDebtor = i % 2 == 0;
            d.categoryId = pick(m_categories);
            d.accId = pick(m_moneyAccounts);
            d.start = m_firstDay.addDays(pick(startDays));
            d.remaining = money(20000, 200000);
            const QString name = QStringLiteral("%1 %2 %3")
                                     .arg(QString::fromLatin1(kNameStems[i % std::size(kNameStems)]),
                                          QString::fromLatin1(kNameKinds[(i / 2) % std::size(kNameKinds)]))
                                     .arg(i + 1, 3, 10, QLatin1Char('0'));
            // The reminder falls 30 days or more after the start and may lie beyond lastDay.
            const QDate reminder = d.start.addDays(30 + pick(m_dayCount));
            check(m_engine->Add_Debtor_or_Creditor(name, DateTimeFromQDate(d.start),
                                                   DateTimeFromQDate(d.start.addYears(1)), DateTimeFromQDate(reminder),
                                                   d.remaining, d.categoryId, d.accId, d.isDebtor));
            q.bind(QStringLiteral("Name"), name);
            q.open();
            d.id = q.value(QStringLiteral("DEB_CRE_ID")).toInt();
            m_debCre << d;
        }
        m_summary.debtorsAndCreditors = static_cast<int>(m_debCre.size());
    }

    // UserName is bound once here and is never rebound, so every journal row carries kUser.
    void prepareStatements()
    {
        m_journal = std::make_unique<Query>(*m_db);
        m_journal->setSql(
            QStringLiteral("insert into JOURNAL (TRANSACTION_TYPE, JOURNAL_DATE, CATEGORY_ID, "
                           "INVOICE_NO, VAT_ACC_ID, USERNAME) values (:TransactionType, "
                           ":JournalDate, :CategoryID, :InvoiceNo, :VatAccID, :UserName) "
                           "returning JOURNAL_ID"));
        m_journal->bind(QStringLiteral("UserName"), kUser);
        m_posting = std::make_unique<Query>(*m_db);
        m_posting->setSql(
            QStringLiteral("insert into POSTINGS (ACC_ID, JOURNAL_ID, AMOUNT) values (:AccID, :JournalID, :Amount)"));
        m_taxPaid = std::make_unique<Query>(*m_db);
        m_taxPaid->setSql(
            QStringLiteral("insert into VAT_PAID (START_DATE, END_DATE, JOURNAL_ID, VAT_ACC_ID) "
                           "values (:StartDate, :EndDate, :JournalID, :VatAccID)"));
        m_link = std::make_unique<Query>(*m_db);
        m_link->setSql(
            QStringLiteral("insert into DEB_CRE_TRANSACTIONS (DEB_CRE_ID, JOURNAL_ID) values (:ID, :JournalID)"));
        m_chequeRow = std::make_unique<Query>(*m_db);
        m_chequeRow->setSql(QStringLiteral(
            "insert into CHEQUES (CHEQUE_ID, DEB_CRE_ID, DEPOSIT_DATE, AMOUNT, STATUS, RECEIVED_DATE, REMARKS) "
            "values (:ChequeID, :DebCreID, :DepositDate, :Amount, :Status, :ReceivedDate, :Remarks)"));
    }

    // One entry as the engine writes it: the journal row, then the paying
    // and the receiving posting, moving their balances by the engine's rule.
    int entry(int type, const QDate &date, int categoryId, const QString &invoice, int taxAccId, int payingAcc,
              int receivingAcc, double amount)
    {
        m_journal->bind(QStringLiteral("TransactionType"), type);
        m_journal->bind(QStringLiteral("JournalDate"), date);
        m_journal->bind(QStringLiteral("CategoryID"), categoryId);
        m_journal->bind(QStringLiteral("InvoiceNo"), invoice);
        // A tax account of 0 is stored as null.
        m_journal->bind(QStringLiteral("VatAccID"), taxAccId ? QVariant(taxAccId) : QVariant());
        m_journal->exec();
        const int journalId = m_journal->value(QStringLiteral("JOURNAL_ID")).toInt();
        // The paying posting is negative and the receiving one positive, so each entry's postings
        // sum to zero.
        posting(payingAcc, journalId, -amount);
        posting(receivingAcc, journalId, amount);
        // Balances are only accumulated here; applyBalances writes them to the accounts once per
        // batch.
        m_balanceDelta[payingAcc] += BalanceChange(m_accType.value(payingAcc), -amount);
        m_balanceDelta[receivingAcc] += BalanceChange(m_accType.value(receivingAcc), amount);
        return journalId;
    }

    void posting(int accId, int journalId, double amount)
    {
        m_posting->bind(QStringLiteral("AccID"), accId);
        m_posting->bind(QStringLiteral("JournalID"), journalId);
        m_posting->bind(QStringLiteral("Amount"), amount);
        m_posting->exec();
    }

    // Numbers cheques CHQ-0000001 and onwards across both payments and pending cheques; the status
    // is stored as given.
    void cheque(int debCreId, const QDate &received, const QDate &deposit, double amount, int status)
    {
        m_chequeRow->bind(QStringLiteral("ChequeID"),
                          QStringLiteral("CHQ-%1").arg(++m_cheque, 7, 10, QLatin1Char('0')));
        m_chequeRow->bind(QStringLiteral("DebCreID"), debCreId);
        m_chequeRow->bind(QStringLiteral("DepositDate"), deposit);
        m_chequeRow->bind(QStringLiteral("Amount"), amount);
        m_chequeRow->bind(QStringLiteral("Status"), status);
        m_chequeRow->bind(QStringLiteral("ReceivedDate"), received);
        m_chequeRow->bind(QStringLiteral("Remarks"), QString());
        m_chequeRow->exec();
        ++m_summary.cheques;
    }

    // The tax share, which has no posting, moves the tax owed as PostIncome
    // and PostExpense move it: up for an income, down for an expense.
    void income(const QDate &date)
    {
        // The income account pays and the money account receives. In 35% of incomes a tax account
        // is added; for example, 200 at 15% adds 30 to that account's balance and to the tax it
        // owes.
        const int cash = pick(m_moneyAccounts);
        const int account = pick(m_incomeAccounts);
        const double amount = money(10, 5000);
        const int taxAcc = chance(35) ? pick(m_taxAccounts) : 0;
        entry(IncomeEntry, date, pick(m_categories), QStringLiteral("INV-%1").arg(++m_invoice, 7, 10, QLatin1Char('0')),
              taxAcc, account, cash, amount);
        if (taxAcc) {
            const double share = amount * m_taxRate.value(taxAcc) / 100;
            m_balanceDelta[taxAcc] += share;
            m_taxOwed[taxAcc] += share;
        }
    }

    void expense(const QDate &date)
    {
        // The money account pays and the expense account receives. In 25% of expenses the tax
        // share is taken off; for example, 100 at 8% lowers both the balance and the tax owed by
        // 8.
        const int cash = pick(m_moneyAccounts);
        const int account = pick(m_expenseAccounts);
        const double amount = money(5, 3000);
        const int taxAcc = chance(25) ? pick(m_taxAccounts) : 0;
        entry(ExpenseEntry, date, pick(m_categories), QStringLiteral("BILL-%1").arg(++m_bill, 7, 10, QLatin1Char('0')),
              taxAcc, cash, account, amount);
        if (taxAcc) {
            const double share = amount * m_taxRate.value(taxAcc) / 100;
            m_balanceDelta[taxAcc] -= share;
            m_taxOwed[taxAcc] -= share;
        }
    }

    void transfer(const QDate &date)
    {
        const int from = pick(m_moneyAccounts);
        int to = pick(m_moneyAccounts);
        // When both picks match, the next money account in the list is used, wrapping at the end.
        if (to == from)
            to = m_moneyAccounts[(m_moneyAccounts.indexOf(from) + 1) % m_moneyAccounts.size()];
        const double amount = money(100, 20000);
        entry(TransferEntry, date, m_transferCategory, QString(), 0, from, to, amount);
    }

    // As PostVatPayment: the tax paid leaves the bank and the tax account.
    void taxPayment(const QDate &paid, int taxAcc, double amount)
    {
        // Always the money account with the lowest id, since the pool was filled in ACC_ID order.
        const int cash = m_moneyAccounts.first();
        const int journalId = entry(TaxPaymentEntry, paid, m_taxCategory, QString(), 0, cash, taxAcc, amount);
        // The recorded period covers the three months before the payment day, ending the day
        // before it.
        m_taxPaid->bind(QStringLiteral("StartDate"), paid.addMonths(-3));
        m_taxPaid->bind(QStringLiteral("EndDate"), paid.addDays(-1));
        m_taxPaid->bind(QStringLiteral("JournalID"), journalId);
        m_taxPaid->bind(QStringLiteral("VatAccID"), taxAcc);
        m_taxPaid->exec();
        // The amount is the owed sum rounded to cents, so only a rounding remainder stays owed.
        m_taxOwed[taxAcc] -= amount;
        ++m_summary.taxPayments;
    }

    // As Cre_Deb_Transaction: a debtor's payment is an income from
    // "Debtors", a payment to a creditor an expense to "Creditors".
    bool debCrePayment(const QDate &date, double typicalShare)
    {
        DebCre *d = nullptr;
        // Up to eight random picks are tried, looking for one that has started by this date and
        // still owes at least a cent. Returning false lets the caller write an ordinary entry
        // instead.
        for (int tries = 0; tries < 8 && !d; ++tries) {
            DebCre &candidate = m_debCre[pick(static_cast<int>(m_debCre.size()))];
            if (candidate.start <= date && candidate.remaining >= 0.01)
                d = &candidate;
        }
        if (!d)
            return false;
        // The amount is typicalShare times a factor in [0.5, 1.5), rounded to cents, at least one
        // cent and at most what remains; for example, 100 with a draw of 0.25 gives 75.00.
        const double amount = std::min(d->remaining,
                                       std::max(0.01, cents(typicalShare * (0.5 + m_rng.generateDouble()))));
        const int journalId = d->isDebtor
            ? entry(IncomeEntry, date, d->categoryId, QString(), 0, DebtorsAccID, d->accId, amount)
            : entry(ExpenseEntry, date, d->categoryId, QString(), 0, d->accId, CreditorsAccID, amount);
        d->remaining = cents(d->remaining - amount);
        // Lowers the row's BALANCE in applyBalances, together with the account balances.
        m_paidDelta[d->id] += amount;
        m_link->bind(QStringLiteral("ID"), d->id);
        m_link->bind(QStringLiteral("JournalID"), journalId);
        m_link->exec();
        ++m_summary.payments;
        // 30% of payments also get a cheque, received up to nine days earlier and deposited on the
        // payment day.
        if (chance(30))
            cheque(d->id, date.addDays(-pick(10)), date, amount, 2);
        return true;
    }

    // Writes the batch's accumulated balance changes inside its transaction and then clears both
    // maps, so each batch starts from zero.
    void applyBalances()
    {
        Query q(*m_db);
        for (auto it = m_balanceDelta.cbegin(); it != m_balanceDelta.cend(); ++it)
            MoveBalance(q, it.key(), it.value());
        m_balanceDelta.clear();
        q.setSql(QStringLiteral("update DEBTORS_AND_CREDITORS set BALANCE = BALANCE - :Amount where DEB_CRE_ID = :ID"));
        for (auto it = m_paidDelta.cbegin(); it != m_paidDelta.cend(); ++it) {
            q.bind(QStringLiteral("Amount"), it.value());
            q.bind(QStringLiteral("ID"), it.key());
            q.exec();
        }
        m_paidDelta.clear();
    }

    void writeEntries()
    {
        prepareStatements();
        m_clock.start();
        // For example, 10000 entries and 300 debtors and creditors leave 9700 to write here.
        const qint64 count = m_o.entries - static_cast<qint64>(m_debCre.size());
        // About 85% of each debt is paid back in the payments it gets.
        const double paymentsEach = std::max(1.0,
                                             static_cast<double>(count) * 0.06 / static_cast<double>(m_debCre.size()));
        double averageDebt = 0;
        for (const DebCre &d : std::as_const(m_debCre))
            averageDebt += d.remaining;
        averageDebt /= static_cast<double>(m_debCre.size());
        const double typicalPayment = averageDebt * 0.85 / paymentsEach;

        QVector<int> taxDue;
        QDate previous;
        qint64 k = 0;
        while (k < count) {
            // Each batch of up to kBatch entries has its own transaction, and it is committed only
            // after its balances are applied.
            Transaction t(*m_db);
            const qint64 end = std::min(count, k + kBatch);
            for (; k < end; ++k) {
                const QDate date = dayOf(k, count);
                if (date != previous) {
                    previous = date;
                    // Tax is paid on the first day of each quarter.
                    if (date.day() == 1 && (date.month() - 1) % 3 == 0)
                        for (int taxAcc : std::as_const(m_taxAccounts))
                            if (cents(m_taxOwed.value(taxAcc)) >= 0.01)
                                taxDue << taxAcc;
                }
                // A queued tax payment takes the place of an ordinary entry, one per k. Tax is
                // queued only when some entry falls on a quarter's first day.
                if (!taxDue.isEmpty()) {
                    const int taxAcc = taxDue.takeFirst();
                    taxPayment(date, taxAcc, cents(m_taxOwed.value(taxAcc)));
                    continue;
                }
                // Draws 0..5 try a payment and fall back to a transfer when none is found. Draws
                // 6..13 are transfers, 14..57 incomes and 58..99 expenses.
                const int kind = pick(100);
                if (kind < 6 && debCrePayment(date, typicalPayment))
                    continue;
                if (kind < 14)
                    transfer(date);
                else if (kind < 58)
                    income(date);
                else
                    expense(date);
            }
            // Only the last batch adds the pending cheques, so they are made once, after every
            // entry.
            if (k == count)
                addPendingCheques();
            applyBalances();
            t.commit();
            // The count shown includes the debtors and creditors, so it reaches m_o.entries at the
            // end.
            report(QStringLiteral("%1 of %2 entries, %3 s")
                       .arg(k + static_cast<qint64>(m_debCre.size()))
                       .arg(m_o.entries)
                       .arg(static_cast<double>(m_clock.elapsed()) / 1000.0, 0, 'f', 1));
        }
    }

    // Cheques still on hand or deposited, as Add_Pending_Cheque leaves
    // them: no entry until they are realized.
    void addPendingCheques()
    {
        // Statuses cycle over the 40 cheques, ten each. Deposits fall within 20 days either side
        // of lastDay, each received up to nine days before, and none of them adds an entry or
        // moves a balance.
        const int statuses[] = {0, 1, 3, 4};
        for (int i = 0; i < 40; ++i) {
            const DebCre &d = pick(m_debCre);
            const QDate deposit = m_o.lastDay.addDays(pick(41) - 20);
            cheque(d.id, deposit.addDays(-pick(10)), deposit, money(100, 5000), statuses[i % 4]);
        }
    }
};

} // namespace

Summary Make(const Options &options)
{
    // A fresh Maker per call, so no state carries over between books.
    return Maker(options).run();
}

} // namespace LargeBook
