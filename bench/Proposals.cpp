#include "Proposals.h"

#include "ReportQueries.h"

namespace Proposals {

QString TransactionsPageSql(int categoryCount, int categoryTypeCount)
{
    // The first and the last entry of the period, each found by walking the
    // id index against a bitmap of the period's dates (no record is read),
    // bound the walk over the account's postings: a range without entries
    // costs nothing, and one far back starts where it begins instead of at
    // the account's newest posting. The plan is spelled out because the
    // engine, without statistics, prefers the id range on FK_POSTINGS_JOURNAL
    // and a sort of every posting in it.
    return QStringLiteral(
               "select PG.AMOUNT, PG.JOURNAL_ID, PG.ICON, PG.CATEGORY_TEXT, PG.CATEGORY_ID, PG.USERNAME, "
               "PG.INVOICE_NO, PG.JOURNAL_DATE, PG.ACC_NAME from ("
               "select first :RowCount skip :SkipCount A.AMOUNT, A.JOURNAL_ID, CT.ICON, "
               "trim(C.CATEGORY_TEXT) as CATEGORY_TEXT, J.CATEGORY_ID, trim(J.USERNAME) as USERNAME, "
               "trim(J.INVOICE_NO) as INVOICE_NO, J.JOURNAL_DATE, trim(OA.ACC_NAME) as ACC_NAME, "
               "O.POSTING_ID as OTHER_POSTING_ID "
               "from POSTINGS A "
               "left join POSTINGS O on O.JOURNAL_ID = A.JOURNAL_ID and O.ACC_ID <> A.ACC_ID "
               "left join JOURNAL J on J.JOURNAL_ID = A.JOURNAL_ID "
               "left join CATEGORIES C on C.CATEGORY_ID = J.CATEGORY_ID "
               "left join CATEGORY_TYPES CT on CT.CATEGORY_TYPE_ID = C.CATEGORY_TYPE_ID "
               "left join ACCOUNTS OA on OA.ACC_ID = O.ACC_ID "
               "where A.ACC_ID = :AccID "
               "and A.JOURNAL_ID between "
               "(select min(JOURNAL_ID) from JOURNAL where JOURNAL_DATE between :FromDate and :ToDate) and "
               "(select max(JOURNAL_ID) from JOURNAL where JOURNAL_DATE between :FromDate and :ToDate) "
               "and O.POSTING_ID is not null and %1 and %2 and J.JOURNAL_DATE between :FromDate and :ToDate "
               "plan join (join (join (join (join (A order IX_POSTINGS_ACC_JOURNAL index (IX_POSTINGS_ACC_JOURNAL), "
               "O index (FK_POSTINGS_JOURNAL)), J index (PK_JOURNAL)), C index (PK_CATEGORIES)), "
               "CT index (PK_CATEGORY_TYPES)), OA index (PK_ACCOUNTS)) "
               "order by A.ACC_ID desc, A.JOURNAL_ID desc) PG "
               "order by PG.JOURNAL_ID, PG.OTHER_POSTING_ID")
        .arg(IdListCondition(QStringLiteral("J.CATEGORY_ID"), QStringLiteral("C"), categoryCount),
             IdListCondition(QStringLiteral("C.CATEGORY_TYPE_ID"), QStringLiteral("T"), categoryTypeCount));
}

QString TransactionsReportSql(int accountCount, int categoryCount, int categoryTypeCount, bool byUser)
{
    // The period's entries lead (IX_JOURNAL_DATE); "left join ... is not
    // null" keeps that order whatever the statistics say. Same columns, in
    // the same order, as "F.*, T.*" today.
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
    sql += QStringLiteral(" and (%1 or %2)")
               .arg(IdListCondition(QStringLiteral("F.ACC_ID"), QStringLiteral("Acc"), accountCount),
                    IdListCondition(QStringLiteral("T.ACC_ID"), QStringLiteral("Acc"), accountCount));
    sql += QStringLiteral(" and ") + IdListCondition(QStringLiteral("J.CATEGORY_ID"), QStringLiteral("Cat"), categoryCount);
    sql += QStringLiteral(" and ")
           + IdListCondition(QStringLiteral("C.CATEGORY_TYPE_ID"), QStringLiteral("CatType"), categoryTypeCount);
    if (byUser)
        sql += QStringLiteral(" and J.USERNAME = :UserName");
    return sql;
}

QString IncExpByAccountSql()
{
    // The period's postings are summed once per account (IX_JOURNAL_DATE
    // leads, no account is read per posting); the null rows of the second
    // branch keep every account of the kind in the list, with no total when
    // it has no entry in the period.
    return QStringLiteral(
        "select abs(G.TOTAL) as \"AccTotalValue\", trim(A.ACC_NAME) as \"AccName\" "
        "from (select X.ACC_ID, sum(X.TOTAL) as TOTAL from ("
        "select P.ACC_ID, sum(P.AMOUNT) as TOTAL from JOURNAL J "
        "left join POSTINGS P on P.JOURNAL_ID = J.JOURNAL_ID "
        "where J.JOURNAL_DATE between :FromDate and :ToDate group by P.ACC_ID "
        "union all select ACC_ID, null from ACCOUNTS where ACC_TYPE = :AccType) X "
        "group by X.ACC_ID) G "
        "left join ACCOUNTS A on A.ACC_ID = G.ACC_ID where A.ACC_TYPE = :AccType");
}

QString IncExpByCategorySql()
{
    // Summed per account and category first, so the kind of account is read
    // once per group, not once per posting.
    return QStringLiteral(
        "select abs(G.TOTAL) as \"CatTotal\", trim(C.CATEGORY_TEXT) as \"CategoryName\" "
        "from (select S.CATEGORY_ID, sum(S.TOTAL) as TOTAL from ("
        "select P.ACC_ID, J.CATEGORY_ID, sum(P.AMOUNT) as TOTAL from JOURNAL J "
        "left join POSTINGS P on P.JOURNAL_ID = J.JOURNAL_ID "
        "where J.JOURNAL_DATE between :FromDate and :ToDate group by P.ACC_ID, J.CATEGORY_ID) S "
        "left join ACCOUNTS A on A.ACC_ID = S.ACC_ID where A.ACC_TYPE = :AccType "
        "group by S.CATEGORY_ID) G "
        "left join CATEGORIES C on C.CATEGORY_ID = G.CATEGORY_ID");
}

} // namespace Proposals
