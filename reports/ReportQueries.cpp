#include "ReportQueries.h"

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
                                   const std::optional<QStringList> &ids)
{
    auto q = std::make_unique<Query>(db);
    q->setSql(sql);
    q->bind(QStringLiteral("FromDate"), from);
    q->bind(QStringLiteral("ToDate"), to);
    q->bind(QStringLiteral("AccType"), accountType);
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
    const bool oneDay = filter.FromDate == filter.ToDate;
    QString sql = QStringLiteral(
        "select F.*, T.* from ("
        "select P.ACC_ID, J.CATEGORY_ID, C.CATEGORY_TYPE_ID, C.CATEGORY_TEXT, J.USERNAME, J.INVOICE_NO, "
        "J.JOURNAL_DATE, A.ACC_NAME as FROMACCOUNT, V.VAT, P.JOURNAL_ID "
        "from POSTINGS P "
        "left join JOURNAL J on J.JOURNAL_ID = P.JOURNAL_ID "
        "left join CATEGORIES C on C.CATEGORY_ID = J.CATEGORY_ID "
        "left join ACCOUNTS A on A.ACC_ID = P.ACC_ID "
        "left join VAT_DATA V on V.ACC_ID = J.VAT_ACC_ID "
        "where P.AMOUNT < 0) F "
        "left join ("
        "select P.ACC_ID, A.ACC_NAME as TOACCOUNT, P.AMOUNT, P.JOURNAL_ID "
        "from POSTINGS P "
        "left join ACCOUNTS A on A.ACC_ID = P.ACC_ID "
        "where P.AMOUNT > 0) T on T.JOURNAL_ID = F.JOURNAL_ID "
        "where ");
    sql += oneDay ? QStringLiteral("F.JOURNAL_DATE = :FromDate")
                  : QStringLiteral("F.JOURNAL_DATE between :FromDate and :ToDate");
    const qsizetype accounts = filter.SelAccounts.size();
    sql += QStringLiteral(" and (%1 or %2)")
               .arg(IdListCondition(QStringLiteral("F.ACC_ID"), QStringLiteral("Acc"), accounts),
                    IdListCondition(QStringLiteral("T.ACC_ID"), QStringLiteral("Acc"), accounts));
    sql += QStringLiteral(" and ") + IdListCondition(QStringLiteral("F.CATEGORY_ID"), QStringLiteral("Cat"), filter.Categories.size());
    sql += QStringLiteral(" and ")
           + IdListCondition(QStringLiteral("F.CATEGORY_TYPE_ID"), QStringLiteral("CatType"), filter.Category_Types.size());
    sql += userCondition(QStringLiteral("F.USERNAME"), filter.UserName);

    auto q = std::make_unique<Query>(db);
    q->setSql(sql);
    q->bind(QStringLiteral("FromDate"), filter.FromDate);
    if (!oneDay)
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
                                            const QString &userName, const std::optional<QStringList> &accountIds)
{
    QString sql = QStringLiteral(
        "select abs(S.TOTAL) as \"AccTotalValue\", trim(A.ACC_NAME) as \"AccName\" "
        "from ACCOUNTS A "
        "left join (select P.ACC_ID, sum(P.AMOUNT) as TOTAL "
        "from JOURNAL J join POSTINGS P on P.JOURNAL_ID = J.JOURNAL_ID "
        "where J.JOURNAL_DATE between :FromDate and :ToDate%1 "
        "group by P.ACC_ID) S on S.ACC_ID = A.ACC_ID "
        "where A.ACC_TYPE = :AccType")
                      .arg(userCondition(QStringLiteral("J.USERNAME"), userName));
    if (accountIds)
        sql += QStringLiteral(" and ") + IdListCondition(QStringLiteral("A.ACC_ID"), QStringLiteral("Acc"), accountIds->size());
    return incExpQuery(db, sql, accountType, from, to, userName, QStringLiteral("Acc"), accountIds);
}

RowSet EmptyAccountTotals()
{
    RowSet rows;
    rows.columns = {QStringLiteral("AccTotalValue"), QStringLiteral("AccName")};
    return rows;
}

std::unique_ptr<Query> IncExpByCategoryQuery(DbConnection &db, int accountType, const QDate &from, const QDate &to,
                                             const QString &userName, const std::optional<QStringList> &categoryIds)
{
    QString sql = QStringLiteral(
        "select abs(G.TOTAL) as \"CatTotal\", trim(C.CATEGORY_TEXT) as \"CategoryName\" "
        "from (select X.CATEGORY_ID, sum(X.AMOUNT) as TOTAL "
        "from ACCOUNTS A "
        "left join (select P.AMOUNT, P.ACC_ID, J.CATEGORY_ID "
        "from JOURNAL J join POSTINGS P on P.JOURNAL_ID = J.JOURNAL_ID "
        "where J.JOURNAL_DATE between :FromDate and :ToDate%1) X on X.ACC_ID = A.ACC_ID "
        "where A.ACC_TYPE = :AccType "
        "group by X.CATEGORY_ID) G "
        "left join CATEGORIES C on C.CATEGORY_ID = G.CATEGORY_ID")
                      .arg(userCondition(QStringLiteral("J.USERNAME"), userName));
    if (categoryIds)
        sql += QStringLiteral(" where ")
               + IdListCondition(QStringLiteral("G.CATEGORY_ID"), QStringLiteral("Cat"), categoryIds->size());
    return incExpQuery(db, sql, accountType, from, to, userName, QStringLiteral("Cat"), categoryIds);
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
