#include "ReportQueries.h"

#include "DayTotals.h"
#include "HistoryQueries.h"
#include "Log.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

// Runs the query; the column's values, trimmed.
QStringList readTexts(Query &q, const QString &column)
{
    q.open();
    QStringList texts;
    for (q.first(); !q.eof(); q.next())
        texts << q.text(column);
    return texts;
}

QStringList readTexts(DbConnection &db, const QString &sql, const QString &column)
{
    Query q(db);
    q.setSql(sql);
    return readTexts(q, column);
}

// No user: every user's entries.
QString userCondition(const QString &column, const QString &userName)
{
    return userName.isEmpty() ? QString() : QStringLiteral(" and %1 = :UserName").arg(column);
}

void bindUser(Query &q, const QString &userName)
{
    if (!userName.isEmpty())
        q.bind(QStringLiteral("UserName"), userName);
}

// The incomings and expenses statements take the same values: the period,
// the account type, the user and the id list when there is one.
std::unique_ptr<Query> incExpQuery(DbConnection &db, const QString &sql, int accountType, const QDate &from,
                                   const QDate &to, const QString &userName, const QString &idPrefix,
                                   const std::optional<QStringList> &ids, const TLoanAccounts &loans)
{
    auto q = std::make_unique<Query>(db);
    q->setSql(sql);
    q->bind(QStringLiteral("FromDate"), from);
    q->bind(QStringLiteral("ToDate"), to);
    q->bind(QStringLiteral("AccType"), accountType);
    q->bind(QStringLiteral("Debtors"), loans.Debtors);
    q->bind(QStringLiteral("Creditors"), loans.Creditors);
    bindUser(*q, userName);
    if (ids)
        BindIdList(*q, idPrefix, *ids);
    return q;
}

} // namespace

std::unique_ptr<Query> AccountsSummaryQuery(DbConnection &db, const QList<int> &accountTypes)
{
    QString sql = QStringLiteral(
        "select ACC_ID, ACC_NAME, "
        "trim(case ACC_TYPE when 0 then 'Income' when 1 then 'Expenses' when 2 then 'Bank' when 3 then 'Cash' "
        "when 4 then 'Tax' else 'Unknown' end) as ACC_TYPE, "
        "ACC_BALANCE, "
        "trim(case FLAGS when 0 then 'Active' when 1 then 'Deactivated' when 2 then 'Hidden' "
        "when 3 then 'Hidden & Deactivated' else 'Unknown' end) as ACC_STATUS "
        "from ACCOUNTS");
    if (!accountTypes.isEmpty())
        sql += QStringLiteral(" where ")
            + IdListCondition(QStringLiteral("ACC_TYPE"), QStringLiteral("Type"), accountTypes.size());
    auto q = std::make_unique<Query>(db);
    q->setSql(sql);
    BindIdList(*q, QStringLiteral("Type"), accountTypes);
    return q;
}

QString PeriodEntryBoundsSql(bool shortPeriod)
{
    const QString plan = shortPeriod ? QStringLiteral(" plan (JOURNAL index (IX_JOURNAL_DATE))") : QString();
    const auto bound = [&plan](const QString &aggregate) {
        return QStringLiteral("(select %1(JOURNAL_ID) from JOURNAL where JOURNAL_DATE between :FromDate and :ToDate%2)")
            .arg(aggregate, plan);
    };
    return QStringLiteral("select %1 as LOW_ID, %2 as HIGH_ID from RDB$DATABASE")
        .arg(bound(QStringLiteral("min")), bound(QStringLiteral("max")));
}

namespace {

QSet<int> idSet(const QStringList &ids)
{
    QSet<int> set;
    for (const QString &text : ids) {
        bool ok = false;
        const int id = text.trimmed().toInt(&ok);
        if (ok)
            set.insert(id);
    }
    return set;
}

// The transactions report's lines, read a range of journal ids at a time:
// the range's entries of the period, then every posting of the range, both
// in one pass over their pages; the entries' postings are paired here. The
// accounts, categories, tax rates and icons are few and read once.
class TransSmrySource : public TReportRowSource
{
public:
    TransSmrySource(DbConnection &db, const TTransSmryFilter &filter)
        : m_db(db)
        , m_filter(filter)
        , m_accounts(idSet(filter.SelAccounts))
    {
    }

    QStringList columns() const override
    {
        return {QStringLiteral("CATEGORY_TEXT"), QStringLiteral("ICON"),        QStringLiteral("INVOICE_NO"),
                QStringLiteral("JOURNAL_DATE"),  QStringLiteral("FROMACCOUNT"), QStringLiteral("TOACCOUNT"),
                QStringLiteral("AMOUNT"),        QStringLiteral("VAT"),         QStringLiteral("JOURNAL_ID"),
                QStringLiteral("CORRECTED")};
    }

    bool next(RowSet &rows) override
    {
        if (!m_started)
            start();
        rows.columns = columns();
        while (rows.rows.isEmpty() && m_next <= m_high) {
            const qint64 last = std::min<qint64>(m_high, m_next + kEntriesPerRead - 1);
            readRange(static_cast<int>(m_next), static_cast<int>(last), rows);
            m_next = last + 1;
        }
        return !rows.rows.isEmpty();
    }

private:
    static constexpr int kEntriesPerRead = 16384;

    struct Category
    {
        QVariant text;
        QVariant icon;
    };
    struct Posting
    {
        int journalId;
        int accId;
        double amount;
    };

    void start();
    void readRange(int low, int high, RowSet &rows);

    DbConnection &m_db;
    TTransSmryFilter m_filter;
    QSet<int> m_accounts;
    bool m_started = false;
    bool m_marking = false; // MarkCorrected, in a book that has a trail
    qint64 m_next = 1;
    qint64 m_high = 0;
    QList<int> m_categories; // chosen, and of a chosen type
    QHash<int, Category> m_categoryRows;
    QHash<int, QVariant> m_accountNames;
    QHash<int, QList<QVariant>> m_rates; // tax rates by account, as VAT_DATA lists them
};

void TransSmrySource::start()
{
    m_started = true;
    Query q(m_db);
    q.setSql(QStringLiteral("select CATEGORY_TYPE_ID, ICON from CATEGORY_TYPES"));
    q.open();
    QHash<int, QVariant> icons;
    for (q.first(); !q.eof(); q.next())
        icons.insert(q.value(QStringLiteral("CATEGORY_TYPE_ID")).toInt(), q.value(QStringLiteral("ICON")));

    // An entry shows when its category is chosen and that category's type
    // is chosen too.
    const QSet<int> chosen = idSet(m_filter.Categories);
    const QSet<int> types = idSet(m_filter.Category_Types);
    q.setSql(QStringLiteral("select CATEGORY_ID, CATEGORY_TEXT, CATEGORY_TYPE_ID from CATEGORIES"));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const int id = q.value(QStringLiteral("CATEGORY_ID")).toInt();
        const QVariant type = q.value(QStringLiteral("CATEGORY_TYPE_ID"));
        if (!chosen.contains(id) || type.isNull() || !types.contains(type.toInt()))
            continue;
        m_categories << id;
        m_categoryRows.insert(id, {q.value(QStringLiteral("CATEGORY_TEXT")), icons.value(type.toInt())});
    }
    q.setSql(QStringLiteral("select ACC_ID, ACC_NAME from ACCOUNTS"));
    q.open();
    for (q.first(); !q.eof(); q.next())
        m_accountNames.insert(q.value(QStringLiteral("ACC_ID")).toInt(), q.value(QStringLiteral("ACC_NAME")));
    q.setSql(QStringLiteral("select ACC_ID, VAT from VAT_DATA"));
    q.open();
    for (q.first(); !q.eof(); q.next())
        m_rates[q.value(QStringLiteral("ACC_ID")).toInt()] << q.value(QStringLiteral("VAT"));

    if (m_categories.isEmpty() || m_accounts.isEmpty() || m_filter.FromDate > m_filter.ToDate)
        return;
    m_marking = m_filter.MarkCorrected && BookHasTrail(m_db);
    q.setSql(PeriodEntryBoundsSql(m_filter.FromDate.daysTo(m_filter.ToDate) <= ShortPeriodDays));
    q.bind(QStringLiteral("FromDate"), m_filter.FromDate);
    q.bind(QStringLiteral("ToDate"), m_filter.ToDate);
    q.open();
    if (q.value(QStringLiteral("LOW_ID")).isNull())
        return;
    m_next = q.value(QStringLiteral("LOW_ID")).toLongLong();
    m_high = q.value(QStringLiteral("HIGH_ID")).toLongLong();
}

void TransSmrySource::readRange(int low, int high, RowSet &rows)
{
    Query q(m_db);
    q.setSql(QStringLiteral("select JOURNAL_ID, JOURNAL_DATE, CATEGORY_ID, INVOICE_NO, VAT_ACC_ID from JOURNAL "
                            "where JOURNAL_ID between :Low and :High and JOURNAL_DATE between :FromDate and :ToDate "
                            "and %1%2 plan (JOURNAL index (PK_JOURNAL))")
                 .arg(IdListCondition(QStringLiteral("CATEGORY_ID"), QStringLiteral("Cat"), m_categories.size()),
                      userCondition(QStringLiteral("USERNAME"), m_filter.UserName)));
    q.bind(QStringLiteral("Low"), low);
    q.bind(QStringLiteral("High"), high);
    q.bind(QStringLiteral("FromDate"), m_filter.FromDate);
    q.bind(QStringLiteral("ToDate"), m_filter.ToDate);
    BindIdList(q, QStringLiteral("Cat"), m_categories);
    bindUser(q, m_filter.UserName);
    q.open();
    RowSet entries = q.takeRows();
    if (entries.rows.isEmpty())
        return;
    const int jId = entries.columnIndex(QStringLiteral("JOURNAL_ID"));
    const int jDate = entries.columnIndex(QStringLiteral("JOURNAL_DATE"));
    const int jCategory = entries.columnIndex(QStringLiteral("CATEGORY_ID"));
    const int jInvoice = entries.columnIndex(QStringLiteral("INVOICE_NO"));
    const int jVat = entries.columnIndex(QStringLiteral("VAT_ACC_ID"));
    // Read by a bitmap of their index, rows come in the order of their
    // records; sorted by entry, an entry's postings keep that order, which
    // is the order FK_POSTINGS_JOURNAL gives them too.
    std::sort(entries.rows.begin(), entries.rows.end(),
              [jId](const auto &a, const auto &b) { return a[jId].toInt() < b[jId].toInt(); });
    q.setSql(
        QStringLiteral("select JOURNAL_ID, ACC_ID, AMOUNT from POSTINGS where JOURNAL_ID between :Low and :High "
                       "plan (POSTINGS index (FK_POSTINGS_JOURNAL))"));
    q.bind(QStringLiteral("Low"), entries.rows.first()[jId].toInt());
    q.bind(QStringLiteral("High"), entries.rows.last()[jId].toInt());
    q.open();
    std::vector<Posting> postings;
    postings.reserve(static_cast<size_t>(q.recordCount()));
    for (const auto &row : q.rows().rows)
        postings.push_back({row[0].toInt(), row[1].toInt(), row[2].toDouble()});
    std::stable_sort(postings.begin(), postings.end(),
                     [](const Posting &a, const Posting &b) { return a.journalId < b.journalId; });

    QSet<int> corrected;
    if (m_marking) {
        const QList<int> ids = CorrectedEntries(m_db, entries.rows.first()[jId].toInt(),
                                                entries.rows.last()[jId].toInt());
        corrected = QSet<int>(ids.cbegin(), ids.cend());
    }
    const QVariant mark(QStringLiteral("*"));

    const QList<QVariant> noRate{QVariant()};
    auto posting = postings.cbegin();
    for (const auto &entry : std::as_const(entries.rows)) {
        const int journalId = entry[jId].toInt();
        while (posting != postings.cend() && posting->journalId < journalId)
            ++posting;
        auto end = posting;
        while (end != postings.cend() && end->journalId == journalId)
            ++end;
        const Category &category = m_categoryRows[entry[jCategory].toInt()];
        const QVariant vatAcc = entry[jVat];
        const QList<QVariant> &rates = vatAcc.isNull() ? noRate : m_rates.value(vatAcc.toInt(), noRate);
        // Every negative posting with every positive one, or alone.
        const auto line = [&](const Posting &from, const Posting *to) {
            if (!m_accounts.contains(from.accId) && !(to && m_accounts.contains(to->accId)))
                return;
            for (const QVariant &rate : rates)
                rows.rows.append({category.text, category.icon, entry[jInvoice], entry[jDate],
                                  m_accountNames.value(from.accId), to ? m_accountNames.value(to->accId) : QVariant(),
                                  to ? QVariant(to->amount) : QVariant(), rate, journalId,
                                  corrected.contains(journalId) ? mark : QVariant()});
        };
        for (auto from = posting; from != end; ++from) {
            if (!(from->amount < 0))
                continue;
            bool paired = false;
            for (auto to = posting; to != end; ++to) {
                if (to->amount > 0) {
                    paired = true;
                    line(*from, &*to);
                }
            }
            if (!paired)
                line(*from, nullptr);
        }
        posting = end;
    }
}

} // namespace

std::unique_ptr<TReportRowSource> TransSmryRows(DbConnection &db, const TTransSmryFilter &filter)
{
    return std::make_unique<TransSmrySource>(db, filter);
}

std::unique_ptr<Query> IncExpByAccountQuery(DbConnection &db, int accountType, const QDate &from, const QDate &to,
                                            const QString &userName, const std::optional<QStringList> &accountIds,
                                            const TLoanAccounts &loans)
{
    // Every entry on a loan account has its other side on a bank or cash
    // account, so leaving the loan accounts out leaves their entries out.
    QString sql;
    if (userName.isEmpty()) {
        // Every user's entries: the stored day totals hold the sums, one row
        // per account and day; an account without postings gets no total.
        sql = QStringLiteral(
            "select abs((select sum(T.TOTAL) from ACC_DAY_TOTALS T where T.ACC_ID = A.ACC_ID "
            "and T.TOTAL_DATE between :FromDate and :ToDate)) as \"AccTotalValue\", "
            "trim(A.ACC_NAME) as \"AccName\" from ACCOUNTS A where A.ACC_TYPE = :AccType "
            "and A.ACC_ID not in (:Debtors, :Creditors)");
    } else {
        // One user's entries: the period's postings are summed per account
        // once, before any account is read (joining the accounts to a
        // grouped table would sum every account's postings afresh). The null
        // row per account of the kind keeps an account without postings in
        // the list, with an empty total.
        sql = QStringLiteral(
            "select abs(G.TOTAL) as \"AccTotalValue\", trim(A.ACC_NAME) as \"AccName\" "
            "from (select X.ACC_ID, sum(X.TOTAL) as TOTAL from ("
            "select P.ACC_ID, sum(P.AMOUNT) as TOTAL from JOURNAL J "
            "left join POSTINGS P on P.JOURNAL_ID = J.JOURNAL_ID "
            "where J.JOURNAL_DATE between :FromDate and :ToDate and J.USERNAME = :UserName group by P.ACC_ID "
            "union all select ACC_ID, null from ACCOUNTS where ACC_TYPE = :AccType) X "
            "group by X.ACC_ID) G "
            "left join ACCOUNTS A on A.ACC_ID = G.ACC_ID where A.ACC_TYPE = :AccType "
            "and A.ACC_ID not in (:Debtors, :Creditors)");
    }
    if (accountIds)
        sql += QStringLiteral(" and ")
            + IdListCondition(QStringLiteral("A.ACC_ID"), QStringLiteral("Acc"), accountIds->size());
    return incExpQuery(db, sql, accountType, from, to, userName, QStringLiteral("Acc"), accountIds, loans);
}

RowSet EmptyAccountTotals()
{
    RowSet rows;
    rows.columns = {QStringLiteral("AccTotalValue"), QStringLiteral("AccName")};
    return rows;
}

namespace {

// A period split into its whole months and the days before and after them.
struct MonthSplit
{
    QDate firstMonth;       // first day of the first whole month
    QDate lastMonth;        // first day of the last whole month; before firstMonth when there is none
    QDate headFrom, headTo; // the days before the first whole month (or the whole period)
    QDate tailFrom, tailTo; // the days after the last whole month; tailTo before tailFrom when none
};

MonthSplit splitIntoMonths(const QDate &from, const QDate &to)
{
    MonthSplit m;
    const QDate firstMonth = from.day() == 1 ? from : QDate(from.year(), from.month(), 1).addMonths(1);
    const QDate afterLast = to.addDays(1).day() == 1 ? to.addDays(1) : QDate(to.year(), to.month(), 1);
    if (from > to || firstMonth >= afterLast) {
        m.firstMonth = from;
        m.lastMonth = from.addDays(-1);
        m.headFrom = from;
        m.headTo = to;
        m.tailFrom = to.addDays(1);
        m.tailTo = to;
        return m;
    }
    m.firstMonth = firstMonth;
    m.lastMonth = afterLast.addMonths(-1);
    m.headFrom = from;
    m.headTo = firstMonth.addDays(-1);
    m.tailFrom = afterLast;
    m.tailTo = to;
    return m;
}

} // namespace

std::unique_ptr<Query> IncExpByCategoryQuery(DbConnection &db, int accountType, const QDate &from, const QDate &to,
                                             const QString &userName, const std::optional<QStringList> &categoryIds,
                                             const TLoanAccounts &loans)
{
    const MonthSplit months = splitIntoMonths(from, to);
    bool stored = userName.isEmpty();
    if (stored) {
        try {
            DayTotals::ValidateCategoryMonths(db, months.firstMonth, months.lastMonth);
        } catch (const DbError &e) {
            // A book that cannot be written to now sums every posting.
            qCInfo(lcReports).noquote() << "Category month totals not brought up to date; summing every posting:"
                                        << e.text();
            stored = false;
        }
    }
    QString sql;
    if (stored) {
        // Every user's entries: the accounts of the kind (the loan accounts
        // left out) add their whole months from the stored month totals
        // and the postings of the days before and after them, per category
        // of their entries. An account without postings in the period (no
        // day total) adds the group without a category, with no total.
        sql =
            QStringLiteral(
                "select abs(G.TOTAL) as \"CatTotal\", trim(C.CATEGORY_TEXT) as \"CategoryName\" "
                "from (select X.CATEGORY_ID, sum(X.TOTAL) as TOTAL from ("
                "select nullif(M.CATEGORY_ID, %1) as CATEGORY_ID, M.TOTAL from ACCOUNTS A "
                "join ACC_CATEGORY_MONTHS M on M.ACC_ID = A.ACC_ID and M.MONTH_START between :FirstMonth and "
                ":LastMonth "
                "where A.ACC_TYPE = :AccType and A.ACC_ID not in (:Debtors, :Creditors) "
                "union all select J.CATEGORY_ID, P.AMOUNT from JOURNAL J "
                "left join POSTINGS P on P.JOURNAL_ID = J.JOURNAL_ID left join ACCOUNTS A on A.ACC_ID = P.ACC_ID "
                "where (J.JOURNAL_DATE between :HeadFrom and :HeadTo or J.JOURNAL_DATE between :TailFrom and :TailTo) "
                "and A.ACC_TYPE = :AccType and A.ACC_ID not in (:Debtors, :Creditors) "
                "union all select null, null from ACCOUNTS A where A.ACC_TYPE = :AccType "
                "and A.ACC_ID not in (:Debtors, :Creditors) and not exists (select 1 from ACC_DAY_TOTALS T "
                "where T.ACC_ID = A.ACC_ID and T.TOTAL_DATE between :FromDate and :ToDate)) X "
                "group by X.CATEGORY_ID) G "
                "left join CATEGORIES C on C.CATEGORY_ID = G.CATEGORY_ID")
                .arg(DayTotals::NoCategory);
    } else {
        // One user's entries: the period's postings are summed per account
        // and category (S). An account of the kind without postings in the
        // period still counts: it falls into the group without a category,
        // which then shows even when no posting carries it. The null row per
        // account (U) stands for it, kept only when the account has no row
        // in S (K = 0).
        sql = QStringLiteral(
                  "select abs(G.TOTAL) as \"CatTotal\", trim(C.CATEGORY_TEXT) as \"CategoryName\" "
                  "from (select W.CATEGORY_ID, sum(W.TOTAL) as TOTAL from ("
                  "select U.ACC_ID, U.CATEGORY_ID, U.TOTAL, U.N, sum(U.N) over (partition by U.ACC_ID) as K from ("
                  "select P.ACC_ID, J.CATEGORY_ID, sum(P.AMOUNT) as TOTAL, 1 as N from JOURNAL J "
                  "left join POSTINGS P on P.JOURNAL_ID = J.JOURNAL_ID "
                  "where J.JOURNAL_DATE between :FromDate and :ToDate%1 group by P.ACC_ID, J.CATEGORY_ID "
                  "union all select ACC_ID, null, null, 0 from ACCOUNTS where ACC_TYPE = :AccType) U) W "
                  "left join ACCOUNTS A on A.ACC_ID = W.ACC_ID "
                  "where A.ACC_TYPE = :AccType and A.ACC_ID not in (:Debtors, :Creditors) and (W.N = 1 or W.K = 0) "
                  "group by W.CATEGORY_ID) G "
                  "left join CATEGORIES C on C.CATEGORY_ID = G.CATEGORY_ID")
                  .arg(userCondition(QStringLiteral("J.USERNAME"), userName));
    }
    if (categoryIds)
        sql += QStringLiteral(" where ")
            + IdListCondition(QStringLiteral("G.CATEGORY_ID"), QStringLiteral("Cat"), categoryIds->size());
    auto q = incExpQuery(db, sql, accountType, from, to, userName, QStringLiteral("Cat"), categoryIds, loans);
    if (stored) {
        q->bind(QStringLiteral("FirstMonth"), months.firstMonth);
        q->bind(QStringLiteral("LastMonth"), months.lastMonth);
        q->bind(QStringLiteral("HeadFrom"), months.headFrom);
        q->bind(QStringLiteral("HeadTo"), months.headTo);
        q->bind(QStringLiteral("TailFrom"), months.tailFrom);
        q->bind(QStringLiteral("TailTo"), months.tailTo);
    }
    return q;
}

std::unique_ptr<Query> IncExpLoansQuery(DbConnection &db, const QDate &from, const QDate &to, const QString &userName,
                                        const TLoanAccounts &loans)
{
    // A loan account's postings are the reverse of the money's way through
    // the bank or cash side. "0 -" keeps an even period from showing -0.00.
    const QString sql = userName.isEmpty()
        ? QStringLiteral(
            "select coalesce(0 - sum(T.TOTAL), 0) as \"LoanTotal\" from ACC_DAY_TOTALS T "
            "where T.ACC_ID in (:Debtors, :Creditors) and T.TOTAL_DATE between :FromDate and :ToDate")
        : QStringLiteral(
            "select coalesce(0 - sum(P.AMOUNT), 0) as \"LoanTotal\" from JOURNAL J "
            "join POSTINGS P on P.JOURNAL_ID = J.JOURNAL_ID "
            "where J.JOURNAL_DATE between :FromDate and :ToDate and J.USERNAME = :UserName "
            "and P.ACC_ID in (:Debtors, :Creditors)");
    auto q = std::make_unique<Query>(db);
    q->setSql(sql);
    q->bind(QStringLiteral("FromDate"), from);
    q->bind(QStringLiteral("ToDate"), to);
    q->bind(QStringLiteral("Debtors"), loans.Debtors);
    q->bind(QStringLiteral("Creditors"), loans.Creditors);
    bindUser(*q, userName);
    return q;
}

QStringList AllCategoryIds(DbConnection &db)
{
    return readTexts(db, QStringLiteral("select CATEGORY_ID from CATEGORIES"), QStringLiteral("CATEGORY_ID"));
}

QStringList AllCategoryTypeIds(DbConnection &db)
{
    return readTexts(db, QStringLiteral("select CATEGORY_TYPE_ID from CATEGORY_TYPES"),
                     QStringLiteral("CATEGORY_TYPE_ID"));
}

QStringList ShownAccountIds(DbConnection &db)
{
    Query q(db);
    q.setSql(QStringLiteral("select ACC_ID from ACCOUNTS where FLAGS = :Active or FLAGS = :Deactivated"));
    q.bind(QStringLiteral("Active"), 0);
    q.bind(QStringLiteral("Deactivated"), 1);
    return readTexts(q, QStringLiteral("ACC_ID"));
}

QStringList UserNames(DbConnection &db)
{
    return readTexts(db, QStringLiteral("select USERNAME from MULTIUSER order by USERNAME"),
                     QStringLiteral("USERNAME"));
}
