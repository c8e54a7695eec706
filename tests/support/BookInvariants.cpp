/*
 * Checks that a book's stored figures agree with its postings and reports each disagreement as a
 * line of text. Entries must have two postings of equal size and opposite sign. Each account
 * balance must equal its opening plus what its postings moved. The Debtors and Creditors accounts
 * must match the debt records. Stored day and category-month totals must match the postings.
 * Checker runs these sections in a fixed order over one shared Query. accounts() has to run before
 * debts(), because it fills the names and balances that debts() and the messages read. An empty
 * result means every check held.
 */
#include "BookInvariants.h"

#include "Accounting.h"
#include "DayTotals.h"
#include "Db.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace BookInvariants {

namespace {

// Lines of one kind past this many are counted, not listed.
constexpr int kListed = 10;

// Sums of the same amounts taken in another order differ in their last bits.
constexpr double kAbsolute = 1e-6;
constexpr double kRelative = 1e-12;

bool near(double value, double expected)
{
    // The tolerance is absolute for small amounts and relative for large ones. For an expected 100
    // it is max(1e-6, 1e-10), which is 1e-6. For an expected 1e9 it is 1e-3.
    return std::fabs(value - expected) <= std::max(kAbsolute, kRelative * std::fabs(expected));
}

QString money(double value)
{
    return QString::number(value, 'f', 2);
}

// "101.00, ... 100.00 (off by 1)": two decimals alone could hide the gap.
QString offBy(double value, double expected)
{
    // Shows the gap to three significant digits: 101 against 100 gives "(off by 1)", and 100.004
    // against 100 gives "(off by 0.004)".
    return QStringLiteral("(off by %1)").arg(QString::number(value - expected, 'g', 3));
}

void report(QStringList &problems, const QStringList &lines)
{
    // With 13 lines, the first 10 are kept and one more line reads "... and 3 more like these".
    problems += lines.mid(0, kListed);
    if (lines.size() > kListed)
        problems << QStringLiteral("... and %1 more like these").arg(lines.size() - kListed);
}

bool tableExists(Query &q, const QString &name)
{
    // Reads the Firebird system table of relations, so a missing table becomes a reported problem
    // instead of a failing select.
    q.setSql(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = :Name"));
    q.bind(QStringLiteral("Name"), name);
    q.open();
    return !q.isEmpty();
}

void bindTolerance(Query &q)
{
    // The same limits as near(), so the checks done in SQL judge closeness just as the ones done
    // in C++ do.
    q.bind(QStringLiteral("Absolute"), kAbsolute);
    q.bind(QStringLiteral("Relative"), kRelative);
}

class Checker
{
public:
    Checker(DbConnection &db, const Options &options)
        : m_options(options)
        , m_q(db)
    {
    }

    QStringList run()
    {
        // Read first, because accounts() and debts() treat the Debtors and Creditors ids
        // specially, and -1 marks one that is absent.
        m_mandatory = ReadMandatoryAccounts(m_q);
        entries();
        accounts();
        debts();
        if (tableExists(m_q, QStringLiteral("ACC_DAY_TOTALS")))
            dayTotals();
        else
            m_problems << QStringLiteral("the book keeps no day totals");
        if (tableExists(m_q, QStringLiteral("ACC_CATEGORY_MONTHS"))
            && tableExists(m_q, QStringLiteral("CATEGORY_MONTHS_VALID")))
            monthTotals();
        else
            m_problems << QStringLiteral("the book keeps no category month totals");
        return m_problems;
    }

private:
    const Options &m_options;
    Query m_q;
    QStringList m_problems;
    TMandatoryAccounts m_mandatory;
    // Filled by accounts() from every row of ACCOUNTS; debts() reads the balances, and every
    // message reads the names through account().
    QHash<int, QString> m_names;
    QHash<int, double> m_balances;

    // An id that accounts() never saw is shown as "account N".
    QString account(int accId) const { return m_names.value(accId, QStringLiteral("account %1").arg(accId)); }

    void entries()
    {
        // Flags each entry that does not have exactly two postings, whose amounts do not sum to
        // exactly 0, that has no negative amount, or that has no positive amount. For example, 100
        // and -100 pass; 100 and -99 fail on the sum; 100 and 100 fail on the signs.
        m_q.setSql(QStringLiteral(
            "select X.JOURNAL_ID, X.N, X.TOTAL, X.LOW, X.HIGH from (select JOURNAL_ID, count(*) as N, "
            "sum(AMOUNT) as TOTAL, min(AMOUNT) as LOW, max(AMOUNT) as HIGH from POSTINGS group by JOURNAL_ID) X "
            "where X.N <> 2 or X.TOTAL <> 0 or X.LOW >= 0 or X.HIGH <= 0 order by X.JOURNAL_ID"));
        m_q.open();
        QStringList lines;
        for (m_q.first(); !m_q.eof(); m_q.next())
            lines << QStringLiteral(
                         "entry %1: %2 postings from %3 to %4 summing to %5, not two of one size and "
                         "opposite sign")
                         .arg(m_q.value(QStringLiteral("JOURNAL_ID")).toInt())
                         .arg(m_q.value(QStringLiteral("N")).toInt())
                         .arg(money(m_q.value(QStringLiteral("LOW")).toDouble()),
                              money(m_q.value(QStringLiteral("HIGH")).toDouble()),
                              QString::number(m_q.value(QStringLiteral("TOTAL")).toDouble(), 'g', 3));
        report(m_problems, lines);

        // An entry without postings forms no group in the query above, so it needs a query of its
        // own.
        m_q.setSql(
            QStringLiteral("select J.JOURNAL_ID from JOURNAL J where not exists "
                           "(select 1 from POSTINGS P where P.JOURNAL_ID = J.JOURNAL_ID) order by J.JOURNAL_ID"));
        m_q.open();
        lines.clear();
        for (m_q.first(); !m_q.eof(); m_q.next())
            lines << QStringLiteral("entry %1 has no postings").arg(m_q.value(QStringLiteral("JOURNAL_ID")).toInt());
        report(m_problems, lines);
    }

    // As the engine moves them: in an income (TRANSACTION_TYPE 0) the
    // account the money comes from goes up by it, in a tax payment (3) the
    // tax account goes down by it, and every other posting moves its
    // account with it; a tax account also moves by the tax booked on it.
    // "Debtors" goes against its postings and "Creditors" with them
    // whatever the entry, as raising a debt turns the engine's rule round.
    void accounts()
    {
        // POSTED is the plain sum of an account's postings. MOVED flips the sign of the negative
        // postings of income entries and the positive postings of tax payments. TAXED sums the
        // positive postings of the entries that name this account as their tax account, adding
        // them for an income and subtracting them otherwise. RATE is the highest tax rate recorded
        // for the account.
        m_q.setSql(QStringLiteral(
            "select A.ACC_ID, trim(A.ACC_NAME) as ACC_NAME, A.ACC_BALANCE, "
            "coalesce((select sum(P.AMOUNT) from POSTINGS P where P.ACC_ID = A.ACC_ID), 0) as POSTED, "
            "coalesce((select sum(iif(J.TRANSACTION_TYPE = 0 and P.AMOUNT < 0 or J.TRANSACTION_TYPE = 3 "
            "and P.AMOUNT > 0, -P.AMOUNT, P.AMOUNT)) from POSTINGS P join JOURNAL J on J.JOURNAL_ID = P.JOURNAL_ID "
            "where P.ACC_ID = A.ACC_ID), 0) as MOVED, "
            "coalesce((select sum(iif(J.TRANSACTION_TYPE = 0, P.AMOUNT, -P.AMOUNT)) from JOURNAL J "
            "join POSTINGS P on P.JOURNAL_ID = J.JOURNAL_ID and P.AMOUNT > 0 where J.VAT_ACC_ID = A.ACC_ID), 0) "
            "as TAXED, coalesce((select max(V.VAT) from VAT_DATA V where V.ACC_ID = A.ACC_ID), 0) as RATE "
            "from ACCOUNTS A order by A.ACC_ID"));
        m_q.open();
        QStringList lines;
        for (m_q.first(); !m_q.eof(); m_q.next()) {
            const int id = m_q.value(QStringLiteral("ACC_ID")).toInt();
            const double balance = m_q.value(QStringLiteral("ACC_BALANCE")).toDouble();
            const double posted = m_q.value(QStringLiteral("POSTED")).toDouble();
            // For example, an income with a +200 posting whose tax account has rate 20 gives TAXED
            // 200, and so a tax move of 200 * 20 / 100 = 40.
            const double taxed = m_q.value(QStringLiteral("TAXED")).toDouble()
                * m_q.value(QStringLiteral("RATE")).toDouble() / 100;
            const double moved = id == m_mandatory.Debtors ? -posted
                : id == m_mandatory.Creditors              ? posted
                                                           : m_q.value(QStringLiteral("MOVED")).toDouble() + taxed;
            // An account with no opening in the options starts from 0.
            const double expected = m_options.openings.value(id) + moved;
            m_names.insert(id, m_q.value(QStringLiteral("ACC_NAME")).toString());
            // Kept even when the balance matches, because debts() compares against it.
            m_balances.insert(id, balance);
            if (!near(balance, expected))
                lines << QStringLiteral("%1: balance %2, its opening and postings say %3 %4")
                             .arg(account(id), money(balance), money(expected), offBy(balance, expected));
        }
        report(m_problems, lines);
    }

    void debts()
    {
        // What the debtors owe sits on "Debtors" as minus that, what is owed
        // to the creditors on "Creditors" likewise.
        m_q.setSql(
            QStringLiteral("select coalesce(sum(BALANCE), 0) as OWED from DEBTORS_AND_CREDITORS "
                           "where IS_DEBTOR = :IsDebtor"));
        const struct
        {
            int isDebtor;
            int accId;
            const char *name;
            const char *owed;
        } kinds[] = {{1, m_mandatory.Debtors, "Debtors", "the debtors owe"},
                     {0, m_mandatory.Creditors, "Creditors", "is owed to the creditors"}};
        for (const auto &kind : kinds) {
            // -1 means the book has no such account; it is reported and its comparison skipped.
            if (kind.accId == -1) {
                m_problems << QStringLiteral("the book has no %1 account").arg(QString::fromLatin1(kind.name));
                continue;
            }
            m_q.bind(QStringLiteral("IsDebtor"), kind.isDebtor);
            m_q.open();
            // An id missing from ACCOUNTS gives a balance of 0 here.
            const double balance = m_balances.value(kind.accId);
            // For example, an opening of 0 and debtors owing 150 in total give an expected balance
            // of -150 on "Debtors".
            const double expected = m_options.openings.value(kind.accId) - m_q.value(QStringLiteral("OWED")).toDouble();
            if (!near(balance, expected))
                m_problems << QStringLiteral("%1: balance %2, its opening less what %3 says %4 %5")
                                  .arg(account(kind.accId), money(balance), QString::fromLatin1(kind.owed),
                                       money(expected), offBy(balance, expected));
        }

        // A payment takes its amount off "Debtors" or puts it on "Creditors".
        m_q.setSql(QStringLiteral(
            "select D.DEB_CRE_ID, trim(D.NAME) as NAME, D.AMOUNT, D.BALANCE, "
            "coalesce((select sum(iif(D.IS_DEBTOR = 1, -P.AMOUNT, P.AMOUNT)) from DEB_CRE_TRANSACTIONS T "
            "join POSTINGS P on P.JOURNAL_ID = T.JOURNAL_ID where T.DEB_CRE_ID = D.DEB_CRE_ID and "
            "(D.IS_DEBTOR = 1 and P.ACC_ID = :Debtors or D.IS_DEBTOR <> 1 and P.ACC_ID = :Creditors)), 0) as PAID "
            "from DEBTORS_AND_CREDITORS D order by D.DEB_CRE_ID"));
        m_q.bind(QStringLiteral("Debtors"), m_mandatory.Debtors);
        m_q.bind(QStringLiteral("Creditors"), m_mandatory.Creditors);
        m_q.open();
        QStringList lines;
        for (m_q.first(); !m_q.eof(); m_q.next()) {
            const QString who = QStringLiteral("%1 (debt %2)")
                                    .arg(m_q.value(QStringLiteral("NAME")).toString())
                                    .arg(m_q.value(QStringLiteral("DEB_CRE_ID")).toInt());
            const double balance = m_q.value(QStringLiteral("BALANCE")).toDouble();
            const double expected = m_q.value(QStringLiteral("AMOUNT")).toDouble()
                - m_q.value(QStringLiteral("PAID")).toDouble();
            if (!near(balance, expected))
                lines << QStringLiteral("%1: balance %2, its amount less the payments linked to it says %3 %4")
                             .arg(who, money(balance), money(expected), offBy(balance, expected));
            else if (m_options.noOverpaidDebts && balance < -kAbsolute)
                lines << QStringLiteral("%1: balance %2, paid beyond what was owed").arg(who, money(balance));
        }
        report(m_problems, lines);
    }

    void dayTotals()
    {
        const QString where = QStringLiteral("%1 on %2");
        // Groups the postings by account and date, then keeps only the groups that have no stored
        // total, a different posting count, or a stored total outside the tolerance.
        m_q.setSql(QStringLiteral(
            "select X.ACC_ID, X.JOURNAL_DATE, X.TOTAL, X.N, T.TOTAL as STORED, T.POSTING_COUNT as STORED_N from "
            "(select P.ACC_ID, J.JOURNAL_DATE, sum(P.AMOUNT) as TOTAL, count(*) as N from POSTINGS P "
            "join JOURNAL J on J.JOURNAL_ID = P.JOURNAL_ID group by P.ACC_ID, J.JOURNAL_DATE) X "
            "left join ACC_DAY_TOTALS T on T.ACC_ID = X.ACC_ID and T.TOTAL_DATE = X.JOURNAL_DATE "
            "where T.ACC_ID is null or T.POSTING_COUNT <> X.N "
            "or abs(T.TOTAL - X.TOTAL) > maxvalue(cast(:Absolute as double precision), cast(:Relative as double "
            "precision) * abs(X.TOTAL)) "
            "order by X.ACC_ID, X.JOURNAL_DATE"));
        bindTolerance(m_q);
        m_q.open();
        QStringList lines;
        int missing = 0;
        for (m_q.first(); !m_q.eof(); m_q.next()) {
            const QString day = where.arg(account(m_q.value(QStringLiteral("ACC_ID")).toInt()),
                                          m_q.value(QStringLiteral("JOURNAL_DATE")).toDate().toString(Qt::ISODate));
            const QString posted = QStringLiteral("the postings say %1 over %2")
                                       .arg(money(m_q.value(QStringLiteral("TOTAL")).toDouble()))
                                       .arg(m_q.value(QStringLiteral("N")).toInt());
            // A null STORED marks a group with no matching stored row in the left join.
            if (m_q.value(QStringLiteral("STORED")).isNull()) {
                ++missing;
                lines << QStringLiteral("%1: no stored day total, %2").arg(day, posted);
            } else {
                lines << QStringLiteral("%1: stored day total %2 over %3 postings, %4")
                             .arg(day, money(m_q.value(QStringLiteral("STORED")).toDouble()))
                             .arg(m_q.value(QStringLiteral("STORED_N")).toInt())
                             .arg(posted);
            }
        }

        // Totals of days without postings; listed only when the counts say
        // there are some, as finding them takes a while on a large book.
        m_q.setSql(QStringLiteral(
            "select (select count(*) from ACC_DAY_TOTALS) as STORED, (select count(*) from (select distinct "
            "P.ACC_ID, J.JOURNAL_DATE from POSTINGS P join JOURNAL J on J.JOURNAL_ID = P.JOURNAL_ID) X) as POSTED "
            "from RDB$DATABASE"));
        m_q.open();
        // A stored total that matches a posted day takes one of the POSTED days, and each missing
        // one accounts for another. So STORED - POSTED + missing counts the stored totals on days
        // without postings. For example, 8 stored, 10 posted and 2 missing give 0, and the slow
        // search is skipped; 9 stored give 1, and it runs.
        if (m_q.value(QStringLiteral("STORED")).toInt() - m_q.value(QStringLiteral("POSTED")).toInt() + missing > 0) {
            m_q.setSql(
                QStringLiteral("select T.ACC_ID, T.TOTAL_DATE, T.TOTAL from ACC_DAY_TOTALS T where not exists (select "
                               "1 from JOURNAL J "
                               "join POSTINGS P on P.JOURNAL_ID = J.JOURNAL_ID where J.JOURNAL_DATE = T.TOTAL_DATE and "
                               "P.ACC_ID = T.ACC_ID) order by T.ACC_ID, T.TOTAL_DATE"));
            m_q.open();
            for (m_q.first(); !m_q.eof(); m_q.next())
                lines << QStringLiteral("%1: stored day total %2, but no postings that day")
                             .arg(where.arg(account(m_q.value(QStringLiteral("ACC_ID")).toInt()),
                                            m_q.value(QStringLiteral("TOTAL_DATE")).toDate().toString(Qt::ISODate)),
                                  money(m_q.value(QStringLiteral("TOTAL")).toDouble()));
        }
        report(m_problems, lines);
    }

    QString monthOf(const Query &q) const
    {
        // Reads the current row of the given query, which must have ACC_ID, MONTH_START and
        // CATEGORY_ID columns.
        const int category = q.value(QStringLiteral("CATEGORY_ID")).toInt();
        return QStringLiteral("%1 in %2, %3")
            .arg(account(q.value(QStringLiteral("ACC_ID")).toInt()),
                 q.value(QStringLiteral("MONTH_START")).toDate().toString(QStringLiteral("yyyy-MM")),
                 category == DayTotals::NoCategory ? QStringLiteral("no category")
                                                   : QStringLiteral("category %1").arg(category));
    }

    // Only the months listed as valid: the others are counted afresh when
    // a report reads them.
    void monthTotals()
    {
        // A month runs from MONTH_START up to the day before one month later. Entries without a
        // category count under NoCategory, so they group with the stored rows of that id.
        const QString postingsInValidMonths = QStringLiteral(
            "select P.ACC_ID, V.MONTH_START, coalesce(J.CATEGORY_ID, :NoCategory) as CATEGORY_ID, P.AMOUNT "
            "from CATEGORY_MONTHS_VALID V join JOURNAL J on J.JOURNAL_DATE between V.MONTH_START "
            "and dateadd(-1 day to dateadd(1 month to V.MONTH_START)) join POSTINGS P on P.JOURNAL_ID = J.JOURNAL_ID");
        // Follows the same pattern as the day totals: groups per account, month and category that
        // have no stored row, or a stored total outside the tolerance.
        m_q.setSql(
            QStringLiteral("select Y.ACC_ID, Y.MONTH_START, Y.CATEGORY_ID, Y.TOTAL, T.TOTAL as STORED from "
                           "(select X.ACC_ID, X.MONTH_START, X.CATEGORY_ID, sum(X.AMOUNT) as TOTAL from (%1) X "
                           "group by X.ACC_ID, X.MONTH_START, X.CATEGORY_ID) Y "
                           "left join ACC_CATEGORY_MONTHS T on T.ACC_ID = Y.ACC_ID and T.MONTH_START = Y.MONTH_START "
                           "and T.CATEGORY_ID = Y.CATEGORY_ID "
                           "where T.ACC_ID is null "
                           "or abs(T.TOTAL - Y.TOTAL) > maxvalue(cast(:Absolute as double precision), cast(:Relative "
                           "as double precision) * abs(Y.TOTAL)) "
                           "order by Y.ACC_ID, Y.MONTH_START, Y.CATEGORY_ID")
                .arg(postingsInValidMonths));
        m_q.bind(QStringLiteral("NoCategory"), DayTotals::NoCategory);
        bindTolerance(m_q);
        m_q.open();
        QStringList lines;
        int missing = 0;
        for (m_q.first(); !m_q.eof(); m_q.next()) {
            const QString posted = QStringLiteral("the postings say %1")
                                       .arg(money(m_q.value(QStringLiteral("TOTAL")).toDouble()));
            if (m_q.value(QStringLiteral("STORED")).isNull()) {
                ++missing;
                lines << QStringLiteral("%1: no stored month total, %2").arg(monthOf(m_q), posted);
            } else {
                lines << QStringLiteral("%1: stored month total %2, %3")
                             .arg(monthOf(m_q), money(m_q.value(QStringLiteral("STORED")).toDouble()), posted);
            }
        }

        // Counts only the stored rows in valid months, to compare with the distinct groups that
        // have postings there. The test below uses the same arithmetic as for the day totals.
        m_q.setSql(QStringLiteral(
                       "select (select count(*) from ACC_CATEGORY_MONTHS T join CATEGORY_MONTHS_VALID V "
                       "on V.MONTH_START = T.MONTH_START) as STORED, (select count(*) from (select distinct X.ACC_ID, "
                       "X.MONTH_START, X.CATEGORY_ID from (%1) X) Y) as POSTED from RDB$DATABASE")
                       .arg(postingsInValidMonths));
        // The inlined postings query carries the :NoCategory placeholder, so this statement needs
        // its value too.
        m_q.bind(QStringLiteral("NoCategory"), DayTotals::NoCategory);
        m_q.open();
        if (m_q.value(QStringLiteral("STORED")).toInt() - m_q.value(QStringLiteral("POSTED")).toInt() + missing > 0) {
            m_q.setSql(QStringLiteral(
                "select T.ACC_ID, T.MONTH_START, T.CATEGORY_ID, T.TOTAL from ACC_CATEGORY_MONTHS T "
                "join CATEGORY_MONTHS_VALID V on V.MONTH_START = T.MONTH_START where not exists (select 1 "
                "from JOURNAL J join POSTINGS P on P.JOURNAL_ID = J.JOURNAL_ID where J.JOURNAL_DATE between "
                "T.MONTH_START and dateadd(-1 day to dateadd(1 month to T.MONTH_START)) and P.ACC_ID = T.ACC_ID "
                "and coalesce(J.CATEGORY_ID, :NoCategory) = T.CATEGORY_ID) "
                "order by T.ACC_ID, T.MONTH_START, T.CATEGORY_ID"));
            // Finds the stored rows in valid months that have no posting with the same account,
            // month and category.
            m_q.bind(QStringLiteral("NoCategory"), DayTotals::NoCategory);
            m_q.open();
            for (m_q.first(); !m_q.eof(); m_q.next())
                lines << QStringLiteral("%1: stored month total %2, but no postings")
                             .arg(monthOf(m_q), money(m_q.value(QStringLiteral("TOTAL")).toDouble()));
        }
        report(m_problems, lines);
    }
};

} // namespace

QStringList Check(DbConnection &db, const Options &options)
{
    // Each call runs a fresh Checker, so no problems or names carry over from one book to the
    // next.
    return Checker(db, options).run();
}

} // namespace BookInvariants
