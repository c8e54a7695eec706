#pragma once

#include <QString>

// Statements proposed to the owners of the views and the reports, timed by
// quorbel-bench next to the ones the program runs today. Each gives the
// same rows as the statement it would replace, with the same markers bound.
namespace Proposals {

// Transactions view page (TframeTransSmry::PageQuerySql): the account's
// index walk, bounded to the JOURNAL_ID window of the date range. Markers:
// :AccID, :RowCount, :SkipCount, :FromDate, :ToDate, :C0.., :T0...
QString TransactionsPageSql(int categoryCount, int categoryTypeCount);

// Transactions report dataset (TransSmryQuery) led by the period's
// entries. Markers as TransSmryQuery binds them.
QString TransactionsReportSql(int accountCount, int categoryCount, int categoryTypeCount, bool byUser);

// Incomings and expenses by account (IncExpByAccountQuery, no account
// list): the period's postings summed once. Markers :FromDate, :ToDate,
// :AccType.
QString IncExpByAccountSql();

// Incomings and expenses by category (IncExpByCategoryQuery, no category
// list). Markers :FromDate, :ToDate, :AccType.
QString IncExpByCategorySql();

} // namespace Proposals
