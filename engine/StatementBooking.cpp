/*
 * Books a bank or cash statement whose lines the user has confirmed, and keeps the statement
 * mapping each account reads its files with. BookStatement checks every line first. Then, inside
 * one operation, it skips lines whose fingerprint the account already holds and writes a
 * STATEMENTS row. For each fresh line it either checks the matched entry or posts a new one, then
 * stores the line in STATEMENT_LINES and marks its entry in RECONCILED. Later imports and
 * dropReconciliation read those two tables: a stored fingerprint keeps a line from being booked
 * twice, and a RECONCILED row keeps an entry from matching a second line.
 */
#include "StatementBooking.h"

#include "Accounting.h"
#include "AppData.h"
#include "AuditTrail.h"
#include "BalanceRule.h"
#include "BookSchema.h"
#include "ColumnLengths.h"
#include "Db.h"
#include "Globals.h"

#include <QDateTime>

#include <cmath>

namespace {

// Titles of the errors set here: the first for input that fails a check, the second for an account
// kind that takes no statements.
const QString kDataValidation = QStringLiteral("Data Validation");
const QString kNotAllowed = QStringLiteral("Not Allowed");
// A longer fingerprint refuses the line, while the payee, description and file name are cut to
// these lengths by FittedToColumn before they are stored.
constexpr int kFingerprintLength = 300;
constexpr int kPayeeLength = 200;
constexpr int kDescriptionLength = 400;
constexpr int kFileNameLength = 260;
// Amounts agree when they differ by less than half a cent.
constexpr double kCent = 0.005;

// A day counts only when QDate holds it valid and the program's own date check accepts its
// date-time too.
bool validDay(const QDate &date)
{
    return date.isValid() && IsValidDateTime(DateTimeFromQDate(date));
}

bool withinBook(double amount)
{
    return std::isfinite(amount) && std::abs(amount) * 100 <= static_cast<double>(MaxBookCents);
}

// Every refusal of a line names it, as the file numbers its lines.
QString lineRefused(const TStatementLineBooking &line, const QString &why)
{
    // Names the line by date, amount and payee, or by description when there is no payee; trimmed
    // so a missing part leaves no stray space.
    const QString what = QStringLiteral("%1 %2 %3")
                             .arg(line.Date.toString(Qt::ISODate), AuditTrail::Money(line.Amount),
                                  line.Payee.isEmpty() ? line.Description : line.Payee)
                             .trimmed();
    // A line with no number from the file, LineNo 0 or less, is named without one.
    const QString where = line.LineNo > 0 ? QStringLiteral("Line %1 of the statement").arg(line.LineNo)
                                          : QStringLiteral("A statement line");
    QString reason = why.trimmed();
    // Trailing dots are dropped so the message ends with exactly one: a reason "bad date.." gives
    // "... is refused: bad date."
    while (reason.endsWith(u'.'))
        reason.chop(1);
    return QStringLiteral("%1 (%2) is refused: %3.").arg(where, what, reason);
}

} // namespace

namespace StatementTables {

void Ensure(DbConnection &db)
{
    // Any schema statement naming STATEMENTS, STATEMENT_LINES, STATEMENT_MAPPINGS or RECONCILED
    // passes this filter, since each of those names contains one of the two words.
    EnsureSchemaPart(db, QStringLiteral("STATEMENT_LINES"), [](const QString &statement) {
        return statement.contains(QStringLiteral("STATEMENT")) || statement.contains(QStringLiteral("RECONCILED"));
    });
}

} // namespace StatementTables

bool TAccounting::BookStatement(const TStatementBooking &Statement, TStatementBooked *Result)
{
    // Every check runs before the database is touched, so a single bad line refuses the whole
    // statement and nothing is booked.
    if (!validDay(Statement.StatementDate)) {
        SetLastError(kDataValidation, QStringLiteral("Enter a valid Date."));
        return false;
    }
    for (const TStatementLineBooking &line : Statement.Lines) {
        QString why;
        if (!validDay(line.Date))
            why = QStringLiteral("its date is not one the program accepts for an entry");
        else if (!withinBook(line.Amount) || std::abs(line.Amount) < kCent)
            why = QStringLiteral("its amount is nothing or more than the book holds to the cent");
        else if (line.Fingerprint.isEmpty() || line.Fingerprint.size() > kFingerprintLength)
            why = QStringLiteral("it has no id the statement lines can keep");
        if (!why.isEmpty()) {
            SetLastError(kDataValidation, lineRefused(line, why));
            return false;
        }
    }
    // The closing balance is optional and checked only when given; it is stored as given, not
    // compared with the account.
    if (Statement.ClosingBalance && !withinBook(*Statement.ClosingBalance)) {
        SetLastError(kDataValidation, QStringLiteral("Enter a Valid Amount."));
        return false;
    }

    // The counts are gathered in done and handed to Result only when runOperation reports success,
    // so a failed statement leaves Result untouched.
    TStatementBooked done;
    const bool ok = runOperation(
        [&] {
            // The counts start from zero each time the lambda runs, so only the last run's work is
            // counted.
            done = {};
            SQLQuery->setSql(QStringLiteral("select ACC_TYPE, ACC_NAME from ACCOUNTS where ACC_ID = :AccID"));
            SQLQuery->bind(QStringLiteral("AccID"), Statement.AccID);
            SQLQuery->open();
            // An unknown account gives -1 and is refused with the same message as an account of
            // another kind.
            const int accType = SQLQuery->isEmpty() ? -1 : SQLQuery->value(QStringLiteral("ACC_TYPE")).toInt();
            if (accType != AccountType::Bank && accType != AccountType::Cash) {
                SetLastError(kNotAllowed, QStringLiteral("Statements are imported into bank or cash accounts only."));
                return false;
            }
            const QString accName = SQLQuery->text(QStringLiteral("ACC_NAME"));

            // Lines imported before, also by another desk a moment ago, are left out.
            QList<const TStatementLineBooking *> fresh;
            // One lookup per line: a fingerprint already stored for this account counts the line
            // as Skipped, so importing an overlapping file again books only its new lines.
            for (const TStatementLineBooking &line : Statement.Lines) {
                SQLQuery->setSql(QStringLiteral(
                    "select 1 from STATEMENT_LINES where ACC_ID = :AccID and FINGERPRINT = :Fingerprint"));
                SQLQuery->bind(QStringLiteral("AccID"), Statement.AccID);
                SQLQuery->bind(QStringLiteral("Fingerprint"), line.Fingerprint);
                SQLQuery->open();
                if (SQLQuery->isEmpty())
                    fresh << &line;
                else
                    ++done.Skipped;
            }
            // With no fresh line the statement leaves no trace: no STATEMENTS row and no audit
            // record, only the Skipped count.
            if (fresh.isEmpty())
                return true;

            // The header row comes first because each stored line refers to its STATEMENT_ID, read
            // back through the returning clause.
            SQLQuery->setSql(QStringLiteral(
                "insert into STATEMENTS (ACC_ID, STATEMENT_DATE, CLOSING_BALANCE, FILE_NAME, IMPORTED_AT, USERNAME) "
                "values (:AccID, :StatementDate, :Closing, :FileName, :ImportedAt, :UserName) "
                "returning STATEMENT_ID"));
            SQLQuery->bind(QStringLiteral("AccID"), Statement.AccID);
            SQLQuery->bind(QStringLiteral("StatementDate"), Statement.StatementDate);
            SQLQuery->bind(QStringLiteral("Closing"),
                           Statement.ClosingBalance ? QVariant(*Statement.ClosingBalance) : QVariant());
            SQLQuery->bind(QStringLiteral("FileName"), FittedToColumn(Statement.FileName, kFileNameLength));
            SQLQuery->bind(QStringLiteral("ImportedAt"), QDateTime::currentDateTime());
            SQLQuery->bind(QStringLiteral("UserName"), FittedToColumn(LoggedUserName, ColumnLength::UserName));
            SQLQuery->exec();
            const int statementId = SQLQuery->value(QStringLiteral("STATEMENT_ID")).toInt();

            for (const TStatementLineBooking *line : std::as_const(fresh)) {
                const QString invoice = FittedToColumn(line->Reference, ColumnLength::InvoiceNo);
                const double amount = line->Amount;
                const bool in = amount > 0;
                bool posted = true;
                // For a match the entry is the one the user chose; for booked lines it is replaced
                // after posting.
                int journal = line->JournalID;
                switch (line->kind) {
                case TStatementLineBooking::Match: {
                    // The entry must still move this account by the line's
                    // amount and not be agreed with another line already;
                    // held, so a correction of it waits for the mark.
                    LockEntry(*SQLQuery, line->JournalID);
                    // Looks for this account's posting of the entry within half a cent of the line
                    // and with no RECONCILED mark for the same entry and account; for example, a
                    // line of 50.00 agrees with a posting of 50.004 but not with one of 50.01.
                    SQLQuery->setSql(
                        QStringLiteral("select 1 from POSTINGS P where P.JOURNAL_ID = :JournalID and P.ACC_ID = :AccID "
                                       "and abs(P.AMOUNT - :Amount) < :Cent and not exists (select 1 from RECONCILED R "
                                       "where R.JOURNAL_ID = P.JOURNAL_ID and R.ACC_ID = P.ACC_ID)"));
                    SQLQuery->bind(QStringLiteral("JournalID"), line->JournalID);
                    SQLQuery->bind(QStringLiteral("AccID"), Statement.AccID);
                    SQLQuery->bind(QStringLiteral("Amount"), amount);
                    SQLQuery->bind(QStringLiteral("Cent"), kCent);
                    SQLQuery->open();
                    // A match that no longer agrees is skipped without storing the line, so its
                    // fingerprint stays unknown and a later import of the same file finds the line
                    // fresh again.
                    if (SQLQuery->isEmpty()) {
                        ++done.Skipped;
                        continue;
                    }
                    ++done.Matched;
                    break;
                }
                case TStatementLineBooking::Income:
                case TStatementLineBooking::Expense: {
                    const bool income = line->kind == TStatementLineBooking::Income;
                    // The sign must fit the kind: an Income line of -20.00 is refused, as is an
                    // Expense line of 20.00.
                    if (income != in) {
                        SetLastError(kDataValidation,
                                     lineRefused(*line, QStringLiteral("money in is booked as an income, money out "
                                                                       "as an expense")));
                        return false;
                    }
                    // Both calls get a positive sum: an expense line of -20.00 is posted with
                    // 20.00.
                    posted = income ? PostIncome(Statement.AccID, line->OtherAccID, line->CategoryID, 0, 0, amount,
                                                 DateTimeFromQDate(line->Date), invoice, false)
                                    : PostExpense(Statement.AccID, line->OtherAccID, line->CategoryID, 1, 0, -amount,
                                                  DateTimeFromQDate(line->Date), invoice, false);
                    ++done.Booked;
                    break;
                }
                case TStatementLineBooking::DebtorPayment:
                case TStatementLineBooking::CreditorPayment: {
                    const bool debtor = line->kind == TStatementLineBooking::DebtorPayment;
                    SQLQuery->setSql(
                        QStringLiteral("select IS_DEBTOR from DEBTORS_AND_CREDITORS where DEB_CRE_ID = :ID"));
                    SQLQuery->bind(QStringLiteral("ID"), line->DebCreID);
                    SQLQuery->open();
                    // Refused when the sign does not fit the kind, the party is not found, or its
                    // IS_DEBTOR flag names the other side.
                    if (debtor != in || SQLQuery->isEmpty()
                        || (SQLQuery->value(QStringLiteral("IS_DEBTOR")).toInt() == 1) != debtor) {
                        SetLastError(kDataValidation,
                                     lineRefused(*line, QStringLiteral("a debtor pays money in, a creditor is paid "
                                                                       "money out")));
                        return false;
                    }
                    // The payment is posted as a positive sum whatever the line's sign.
                    posted = postDebCrePayment(line->DebCreID, Statement.AccID, DateTimeFromQDate(line->Date),
                                               std::abs(amount), invoice);
                    ++done.Booked;
                    break;
                }
                }
                if (!posted) {
                    // The message already in LastAccountingError is wrapped in the line's name,
                    // and the operation ends with false.
                    LastAccountingError.ErrorMessage = lineRefused(*line, LastAccountingError.ErrorMessage);
                    return false;
                }
                done.Done << line->Fingerprint;
                // A booked line is tied to the entry the posting left in CurrJournalID.
                if (line->kind != TStatementLineBooking::Match)
                    journal = CurrJournalID;

                // Stores the line under its fingerprint, which is what the lookup above finds on
                // the next import.
                SQLQuery->setSql(QStringLiteral(
                    "insert into STATEMENT_LINES (STATEMENT_ID, ACC_ID, FINGERPRINT, LINE_DATE, AMOUNT, PAYEE, "
                    "DESCRIPTION, REFERENCE, JOURNAL_ID) values (:StatementID, :AccID, :Fingerprint, :LineDate, "
                    ":Amount, :Payee, :Description, :Reference, :JournalID)"));
                SQLQuery->bind(QStringLiteral("StatementID"), statementId);
                SQLQuery->bind(QStringLiteral("AccID"), Statement.AccID);
                SQLQuery->bind(QStringLiteral("Fingerprint"), line->Fingerprint);
                SQLQuery->bind(QStringLiteral("LineDate"), line->Date);
                SQLQuery->bind(QStringLiteral("Amount"), amount);
                SQLQuery->bind(QStringLiteral("Payee"), FittedToColumn(line->Payee, kPayeeLength));
                SQLQuery->bind(QStringLiteral("Description"), FittedToColumn(line->Description, kDescriptionLength));
                SQLQuery->bind(QStringLiteral("Reference"), invoice);
                SQLQuery->bind(QStringLiteral("JournalID"), journal);
                SQLQuery->exec();

                // The mark that keeps this entry out of later matches; dropReconciliation removes
                // it again.
                SQLQuery->setSql(
                    QStringLiteral("insert into RECONCILED (JOURNAL_ID, ACC_ID, STATEMENT_ID, STATEMENT_DATE) "
                                   "values (:JournalID, :AccID, :StatementID, :StatementDate)"));
                SQLQuery->bind(QStringLiteral("JournalID"), journal);
                SQLQuery->bind(QStringLiteral("AccID"), Statement.AccID);
                SQLQuery->bind(QStringLiteral("StatementID"), statementId);
                SQLQuery->bind(QStringLiteral("StatementDate"), Statement.StatementDate);
                SQLQuery->exec();
            }

            // Gives, for example, "Statement of <date>: 3 matched, 2 booked, 1 skipped; closing
            // balance <money>; file <name>". The skipped count holds both lines imported before
            // and matches that no longer agreed.
            QString after = QStringLiteral("Statement of %1: %2 matched, %3 booked, %4 skipped")
                                .arg(AuditTrail::Date(Statement.StatementDate))
                                .arg(done.Matched)
                                .arg(done.Booked)
                                .arg(done.Skipped);
            if (Statement.ClosingBalance)
                after += QStringLiteral("; closing balance ") + AuditTrail::Money(*Statement.ClosingBalance);
            if (!Statement.FileName.isEmpty())
                after += QStringLiteral("; file ") + Statement.FileName;
            record(AuditTrail::StatementImported, QVariant(), Statement.AccID, accName, QString(), after);
            return true;
        },
        true);
    if (ok && Result)
        *Result = done;
    return ok;
}

bool TAccounting::SaveStatementMapping(const QString &Name, int AccID, const QString &Settings)
{
    const QString name = Name.trimmed();
    // A name of 1 to 100 characters after trimming and settings of at most 2000 characters are
    // accepted; anything else gets this one message.
    if (name.isEmpty() || name.size() > 100 || Settings.size() > 2000) {
        SetLastError(kDataValidation, QStringLiteral("The mapping needs a name of at most 100 characters."));
        return false;
    }
    return runOperation(
        [&] {
            SQLQuery->setSql(QStringLiteral("select SETTINGS from STATEMENT_MAPPINGS where MAPPING_NAME = :Name"));
            SQLQuery->bind(QStringLiteral("Name"), name);
            SQLQuery->open();
            // Whether the name exists picks update or insert below, and the old settings are kept
            // for the audit trail.
            const bool exists = !SQLQuery->isEmpty();
            const QString before = exists ? SQLQuery->text(QStringLiteral("SETTINGS")) : QString();
            // An account reads its files with one mapping: the one it used last.
            SQLQuery->setSql(QStringLiteral(
                "update STATEMENT_MAPPINGS set ACC_ID = null where ACC_ID = :AccID and MAPPING_NAME <> :Name"));
            SQLQuery->bind(QStringLiteral("AccID"), AccID);
            SQLQuery->bind(QStringLiteral("Name"), name);
            SQLQuery->exec();
            SQLQuery->setSql(exists
                                 ? QStringLiteral("update STATEMENT_MAPPINGS set ACC_ID = :AccID, SETTINGS = :Settings "
                                                  "where MAPPING_NAME = :Name")
                                 : QStringLiteral("insert into STATEMENT_MAPPINGS (MAPPING_NAME, ACC_ID, SETTINGS) "
                                                  "values (:Name, :AccID, :Settings)"));
            SQLQuery->bind(QStringLiteral("Name"), name);
            // An AccID of 0 or less stores the mapping with no account.
            SQLQuery->bind(QStringLiteral("AccID"), AccID > 0 ? QVariant(AccID) : QVariant());
            SQLQuery->bind(QStringLiteral("Settings"), Settings);
            SQLQuery->exec();
            // Only a change of settings is recorded; saving the same settings for another account
            // moves the mapping without a record.
            if (before != Settings)
                record(AuditTrail::StatementMapping, QVariant(), AccID > 0 ? QVariant(AccID) : QVariant(), name, before,
                       Settings);
            return true;
        },
        false);
}

// A corrected or undone entry no longer agrees with the statement it was
// reconciled with: the mark goes, and the trail says so.
void TAccounting::dropReconciliation(int JournalID, bool entryGone)
{
    // The marks are read, with account names, before they are deleted, since the trail needs one
    // record per mark.
    SQLQuery->setSql(QStringLiteral(
        "select R.ACC_ID, R.STATEMENT_DATE, A.ACC_NAME from RECONCILED R left join ACCOUNTS A on A.ACC_ID = R.ACC_ID "
        "where R.JOURNAL_ID = :JournalID"));
    SQLQuery->bind(QStringLiteral("JournalID"), JournalID);
    SQLQuery->open();
    // takeRows keeps the result while SQLQuery is reused for the delete and the update.
    const RowSet marks = SQLQuery->takeRows();
    if (marks.rows.isEmpty())
        return;
    SQLQuery->setSql(QStringLiteral("delete from RECONCILED where JOURNAL_ID = :JournalID"));
    SQLQuery->bind(QStringLiteral("JournalID"), JournalID);
    SQLQuery->exec();
    // When the entry is gone, the statement lines stay stored but lose their link to it, so their
    // fingerprints still keep them from being imported again.
    if (entryGone) {
        SQLQuery->setSql(QStringLiteral("update STATEMENT_LINES set JOURNAL_ID = null where JOURNAL_ID = :JournalID"));
        SQLQuery->bind(QStringLiteral("JournalID"), JournalID);
        SQLQuery->exec();
    }
    const int accCol = marks.columnIndex(QStringLiteral("ACC_ID"));
    const int dateCol = marks.columnIndex(QStringLiteral("STATEMENT_DATE"));
    const int nameCol = marks.columnIndex(QStringLiteral("ACC_NAME"));
    // The left join lets a mark whose account is gone be recorded with an empty name.
    for (const auto &row : marks.rows)
        record(AuditTrail::ReconciliationRemoved, JournalID, row.at(accCol), row.at(nameCol).toString().trimmed(),
               QStringLiteral("Reconciled with the statement of ") + AuditTrail::Date(row.at(dateCol).toDate()),
               QString());
}
