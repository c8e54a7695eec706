/*
 * Derives an account's balance change from a change in its postings, and applies it by addition.
 */
#include "BalanceRule.h"

#include "Db.h"

double BalanceChange(int AccType, double PostingChange)
{
    // A posting change of 50 lowers an income account's balance by 50.
    return AccType == AccountType::Income || AccType == AccountType::Tax ? -PostingChange : PostingChange;
}

void MoveBalance(Query &q, int AccID, double Change)
{
    q.setSql(QStringLiteral("update ACCOUNTS set ACC_BALANCE = ACC_BALANCE + :Amount where ACC_ID = :AccID"));
    q.bind(QStringLiteral("Amount"), Change);
    q.bind(QStringLiteral("AccID"), AccID);
    q.exec();
}
