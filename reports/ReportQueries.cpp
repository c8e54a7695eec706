#include "ReportQueries.h"

#include "DayTotals.h"

#include <QHash>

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
        sql += QStringLiteral(" where ") + IdListCondition(QStringLiteral("ACC_TYPE"), QStringLiteral("Type"), accountTypes.size());
    auto q = std::make_unique<Query>(db);
    q->setSql(sql);
    BindIdList(*q, QStringLiteral("Type"), accountTypes);
    return q;
}

std::unique_ptr<Query> TransSmryQuery(DbConnection &db, const TTransSmryFilter &filter)
{
    // The period's entries lead (IX_JOURNAL_DATE), so the cost follows the
    // period, not the book; "left join ... is not null" keeps that order
    // whatever the index statistics say. The columns are the money's from
    // side then its to side, as the layout reads them.
    QString sql = QStringLiteral(
        "select F.ACC_ID, J.CATEGORY_ID, C.CATEGORY_TYPE_ID, C.CATEGORY_TEXT, J.USERNAME, J.INVOICE_NO, "
        "J.JOURNAL_DATE, FA.ACC_NAME as FROMACCOUNT, V.VAT, F.JOURNAL_ID, "
        "T.ACC_ID, TA.ACC_NAME as TOACCOUNT, T.AMOUNT, T.JOURNAL_ID "
        "from JOURNAL J "
        "left join POSTINGS F on F.JOURNAL_ID = J.JOURNAL_ID and F.AMOUNT < 0 "
        "left join POSTINGS T on T.JOURNAL_ID = J.JOURNAL_ID and T.AMOUNT > 0 "
        "left join CATEGORIES C on C.CATEGORY_ID = J.CATEGORY_ID "
        "left join ACCOUNTS FA on FA.ACC_ID = F.ACC_ID "
        "left join VAT_DATA V on V.ACC_ID = J.VAT_ACC_ID "
        "left join ACCOUNTS TA on TA.ACC_ID = T.ACC_ID "
        "where J.JOURNAL_DATE between :FromDate and :ToDate and F.POSTING_ID is not null");
    const qsizetype accounts = filter.SelAccounts.size();
    sql += QStringLiteral(" and (%1 or %2)")
               .arg(IdListCondition(QStringLiteral("F.ACC_ID"), QStringLiteral("Acc"), accounts),
                    IdListCondition(QStringLiteral("T.ACC_ID"), QStringLiteral("Acc"), accounts));
    sql += QStringLiteral(" and ") + IdListCondition(QStringLiteral("J.CATEGORY_ID"), QStringLiteral("Cat"), filter.Categories.size());
    sql += QStringLiteral(" and ")
           + IdListCondition(QStringLiteral("C.CATEGORY_TYPE_ID"), QStringLiteral("CatType"), filter.Category_Types.size());
    sql += userCondition(QStringLiteral("J.USERNAME"), filter.UserName);

    auto q = std::make_unique<Query>(db);
    q->setSql(sql);
    q->bind(QStringLiteral("FromDate"), filter.FromDate);
    q->bind(QStringLiteral("ToDate"), filter.ToDate);
    BindIdList(*q, QStringLiteral("Acc"), filter.SelAccounts);
    BindIdList(*q, QStringLiteral("Cat"), filter.Categories);
    BindIdList(*q, QStringLiteral("CatType"), filter.Category_Types);
    bindUser(*q, filter.UserName);
    return q;
}

void AddCategoryTypeIcons(DbConnection &db, RowSet &rows)
{
    Query q(db);
    q.setSql(QStringLiteral("select CATEGORY_TYPE_ID, ICON from CATEGORY_TYPES"));
    q.open();
    QHash<int, QVariant> icons;
    for (q.first(); !q.eof(); q.next())
        icons.insert(q.value(QStringLiteral("CATEGORY_TYPE_ID")).toInt(), q.value(QStringLiteral("ICON")));
    const int type = rows.columnIndex(QStringLiteral("CATEGORY_TYPE_ID"));
    rows.columns << QStringLiteral("ICON");
    for (auto &row : rows.rows)
        row.append(row[type].isNull() ? QVariant() : icons.value(row[type].toInt()));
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
        sql += QStringLiteral(" and ") + IdListCondition(QStringLiteral("A.ACC_ID"), QStringLiteral("Acc"), accountIds->size());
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
    QDate firstMonth; // first day of the first whole month
    QDate lastMonth;  // first day of the last whole month; before firstMonth when there is none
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
        } catch (const DbError &) {
            // A book that cannot be written to now sums every posting.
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
        sql = QStringLiteral(
                  "select abs(G.TOTAL) as \"CatTotal\", trim(C.CATEGORY_TEXT) as \"CategoryName\" "
                  "from (select X.CATEGORY_ID, sum(X.TOTAL) as TOTAL from ("
                  "select nullif(M.CATEGORY_ID, %1) as CATEGORY_ID, M.TOTAL from ACCOUNTS A "
                  "join ACC_CATEGORY_MONTHS M on M.ACC_ID = A.ACC_ID and M.MONTH_START between :FirstMonth and :LastMonth "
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
    const QString sql =
        userName.isEmpty()
            ? QStringLiteral("select coalesce(0 - sum(T.TOTAL), 0) as \"LoanTotal\" from ACC_DAY_TOTALS T "
                             "where T.ACC_ID in (:Debtors, :Creditors) and T.TOTAL_DATE between :FromDate and :ToDate")
            : QStringLiteral("select coalesce(0 - sum(P.AMOUNT), 0) as \"LoanTotal\" from JOURNAL J "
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
    return readTexts(db, QStringLiteral("select CATEGORY_TYPE_ID from CATEGORY_TYPES"), QStringLiteral("CATEGORY_TYPE_ID"));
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
    return readTexts(db, QStringLiteral("select USERNAME from MULTIUSER order by USERNAME"), QStringLiteral("USERNAME"));
}
