/*
 * Implements the accounting engine the windows call to change the book: incomes, expenses,
 * transfers, tax payments, debts, cheques, accounts, categories and users. Each public operation
 * first checks its inputs, then hands a lambda to runOperation. runOperation runs the lambda in
 * one database transaction, repeats it from the outermost call when another desk changed the same
 * rows, and turns failures into LastAccountingError. All statements go through the one shared
 * query SQLQuery, so each step must take what it needs from a result before the next setSql
 * replaces it. Changes to existing entries lock the journal row first, read it again and compare
 * it with what the window showed. They write postings before balances, in posting-id order, and
 * most leave a line in the audit trail.
 */
#include "Accounting.h"

#include "AppData.h"
#include "AuditTrail.h"
#include "BalanceRule.h"
#include "ChangeEvents.h"
#include "ColumnLengths.h"
#include "DayTotals.h"
#include "Deployment.h"
#include "Events.h"
#include "Globals.h"
#include "Helpers.h"
#include "Log.h"
#include "Messages.h"
#include "Passwords.h"
#include "Retry.h"
#include "UniqueNames.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

// The process-wide engine pointer; it is only defined here and starts out null.
TAccounting *Accounting = nullptr;

namespace {

// Title and text pairs handed to SetLastError, which shows the pair on the status bar and keeps it
// in LastAccountingError for the caller to display.
const QString kSomethingWrong = QStringLiteral("Something Wrong");
const QString kUnableToPerform = QStringLiteral("We are unable to perform the last action.");
const QString kDataValidation = QStringLiteral("Data Validation");
const QString kValidAmount = QStringLiteral("Enter a Valid Amount.");
const QString kValidDate = QStringLiteral("Enter a valid Date.");
const QString kInvoiceNo = QStringLiteral("The invoice number");
const QString kChequeNo = QStringLiteral("The cheque number");
const QString kDebCreName = QStringLiteral("The name");
const QString kRemarks = QStringLiteral("The remarks");
const QString kCategoryTypeName = QStringLiteral("The category type name");
const QString kNotAllowed = QStringLiteral("Not Allowed");
const QString kCannotChange = QStringLiteral("Cannot Change this Transaction.");
const QString kCannotDelete = QStringLiteral("Cannot Delete this Transaction.");
const QString kUncategorized = QStringLiteral("Uncategorized");
// Set by runOperation only after it has used up its retries on a concurrent change, or when a
// conflict is left over at the outermost call.
const QString kBooksBusy = QStringLiteral("Books Busy");
const QString kBooksBusyMessage = QStringLiteral(
    "Other users were changing the same records. Nothing was saved; please try again.");
// Chosen when IsConnectionLost recognizes the failure; any other database error gets the general
// kSomethingWrong text instead.
const QString kServerGone = QStringLiteral("Server Not Answering");
const QString kServerGoneMessage = QStringLiteral(
    "The server is not answering; reconnecting...\r\nNothing was saved; please try again.");

// Journal ids one statement of a category deletion covers: the entries move
// a range at a time, so the caller can show how far the move has come.
constexpr int kEntriesPerStep = 25000;

// Thrown when a date handed to a statement lies outside the accepted range.
struct InvalidDate
{
};

// Account names may carry blanks and control characters from older books.
QString strippedName(const QString &name)
{
    // Code points up to 0x20 cover the space and the C0 controls, isSpace adds the other Unicode
    // blanks, and Other_Control adds DEL and the C1 controls. Only the two ends are cut, so " Cash
    // Book\t" becomes "Cash  Book" with its inner double blank kept.
    auto junk = [](QChar c) { return c.unicode() <= 0x20 || c.isSpace() || c.category() == QChar::Other_Control; };
    qsizetype begin = 0;
    qsizetype end = name.size();
    // Both indexes close in from the ends; an empty name or one made only of junk leaves begin
    // equal to end, and the result is an empty string.
    while (begin < end && junk(name[begin]))
        ++begin;
    while (end > begin && junk(name[end - 1]))
        --end;
    return name.mid(begin, end - begin);
}

// "TAccounting::AddAccount" out of the compiler's whole signature.
QString operationName(const std::source_location &where)
{
    // For a member function the string is typically the whole signature, return type first.
    // Cutting at the first '(' drops the argument list, and taking what follows the last blank
    // drops the return type.
    QString name = QString::fromLatin1(where.function_name());
    const qsizetype arguments = name.indexOf(u'(');
    if (arguments >= 0)
        name.truncate(arguments);
    // lastIndexOf gives -1 when there is no blank, so mid(0) keeps the whole remaining name.
    return name.mid(name.lastIndexOf(u' ') + 1);
}

// Indexes are the STATUS codes stored in CHEQUES; 2, "Realized", is the status Update_Cheque books
// on. An out-of-range code such as 7 becomes "Unknown (7)", so the trail still gets a readable
// line.
QString chequeStatusText(int status)
{
    static const QStringList texts = {QStringLiteral("On Hand"),  QStringLiteral("Deposited"),
                                      QStringLiteral("Realized"), QStringLiteral("No Balance"),
                                      QStringLiteral("Pending"),  QStringLiteral("Ignore")};
    return status >= 0 && status < texts.size() ? texts.at(status) : QStringLiteral("Unknown (%1)").arg(status);
}

// Codes as the posting methods store them: postDebtMovement passes 0 for an income and 1 for an
// expense, and readEntryTax relies on the same two values. A code outside the list shows as
// "Unknown (n)".
QString transactionTypeText(const QVariant &type)
{
    static const QStringList texts = {QStringLiteral("Income"), QStringLiteral("Expense"),
                                      QStringLiteral("Internal Transfer"), QStringLiteral("Tax Payment")};
    const int code = type.toInt();
    return code >= 0 && code < texts.size() ? texts.at(code) : QStringLiteral("Unknown (%1)").arg(code);
}

// The singular is used only for exactly one: counted(0, "entry", "entries") gives "0 entries",
// counted(1, ...) gives "1 entry".
QString counted(qint64 count, const QString &one, const QString &many)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

// One posting of an entry, with its account.
struct Side
{
    // Stays false when the entry has no posting on that side; changeable() refuses such an entry,
    // and accounts() leaves the side out.
    bool found = false;
    // inPostingOrder compares these ids to decide which side is written first.
    int postingId = 0;
    int accId = 0;
    int accType = -1; // -1: the account is gone
    QString accName;
    // Signed as stored: at or below zero on the paying side, above zero on the receiving side.
    double amount = 0;
};

// The two sides of an entry: a posting of 0 or less pays, one above 0
// receives; with several on a side the last one read counts.
struct EntrySides
{
    // The query orders by POSTING_ID, so with several postings on one side the one with the
    // highest id is the one kept here.
    Side paying;
    Side receiving;
    QList<Side> postings; // every posting, in the order written

    // Tax payments and debts keep their amount and date and stay.
    bool changeable() const
    {
        // An entry missing a side, for example one with a single posting left, is never
        // changeable, so ChangeAmount, ChangeDate and UndoTransaction all refuse it.
        if (!paying.found || !receiving.found)
            return false;
        // ChangeAmount and UndoTransaction only move account balances and the entry's tax share.
        // They never touch VAT_PAID or the balances in DEBTORS_AND_CREDITORS, so entries on a tax
        // account, Debtors or Creditors are kept out here.
        for (const Side *s : {&paying, &receiving})
            if (s->accType == AccountType::Tax || s->accId == DebtorsAccID || s->accId == CreditorsAccID)
                return false;
        return true;
    }

    // The two sides in the order their postings were written. Every
    // operation changes an entry's postings (and with them the day totals)
    // before the balances, and both in this order, as a posting does: two
    // operations that took the same rows in opposite orders would deadlock,
    // which Firebird only notices after its deadlock timeout (10 s).
    std::array<const Side *, 2> inPostingOrder() const
    {
        // The lower posting id goes first; when the ids are equal, the paying side goes first.
        if (paying.postingId <= receiving.postingId)
            return {&paying, &receiving};
        return {&receiving, &paying};
    }

    // "Sales to Cash Book": where the money came from and went to.
    QString accounts() const
    {
        // A side that was not found is skipped, so a one-sided entry shows a single name and an
        // entry with no postings an empty string.
        QStringList names;
        for (const Side *s : {&paying, &receiving})
            if (s->found)
                names << s->accName;
        return names.join(QStringLiteral(" to "));
    }
};

// Runs on the query it is given, which is the engine's shared one, so the caller must already have
// read what it needed from the previous result. The left join keeps postings whose account row is
// gone.
EntrySides readEntrySides(Query &q, int JournalID)
{
    q.setSql(
        QStringLiteral("select P.POSTING_ID, P.ACC_ID, P.AMOUNT, A.ACC_TYPE, A.ACC_NAME from POSTINGS P "
                       "left join ACCOUNTS A on A.ACC_ID = P.ACC_ID where P.JOURNAL_ID = :JournalID "
                       "order by P.POSTING_ID"));
    q.bind(QStringLiteral("JournalID"), JournalID);
    q.open();
    EntrySides sides;
    // One row per posting; an entry with no postings returns sides with neither side found and an
    // empty list.
    for (q.first(); !q.eof(); q.next()) {
        Side s;
        s.found = true;
        s.postingId = q.value(QStringLiteral("POSTING_ID")).toInt();
        s.accId = q.value(QStringLiteral("ACC_ID")).toInt();
        s.amount = q.value(QStringLiteral("AMOUNT")).toDouble();
        // A posting whose account is gone has no type; it counts as not a tax account.
        const QVariant type = q.value(QStringLiteral("ACC_TYPE"));
        s.accType = type.isNull() ? -1 : type.toInt();
        // Stripped as every account name read in this engine is, so the trail shows the same text
        // that ReadMandatoryAccounts compares.
        s.accName = strippedName(q.value(QStringLiteral("ACC_NAME")).toString());
        sides.postings << s;
        // For example, an income of 600 into Cash Book from Sales writes -600 on Sales and 600 on
        // Cash Book, so Sales becomes the paying side and Cash Book the receiving one.
        if (s.amount <= 0)
            sides.paying = s;
        else
            sides.receiving = s;
    }
    return sides;
}

// Whole cents, so a figure read back from the book compares equal to the
// one a window showed.
bool sameMoney(double a, double b)
{
    // Both figures are rounded to whole cents before comparing: 10.004 and 10.00 both give 1000
    // and match, while 10.01 gives 1001 and does not.
    return std::llround(a * 100) == std::llround(b * 100);
}

const QString kEntryChanged = QStringLiteral(
    "Transaction %1 was changed or removed since it was chosen, so nothing was done.\r\n"
    "Please look at it again.");

const QString kCategoryGone = QStringLiteral(
    "Category %1 was removed since it was chosen, so nothing was done.\r\nPlease look at it again.");
const QString kAccountChanged = QStringLiteral(
    "Account %1 was changed or removed since it was chosen, so nothing was done.\r\nPlease look at it again.");

// True when the entry still reads as the user saw it; else the refusal is
// set. Without `Seen` any entry passes.
bool readsAsSeen(TAccounting &engine, int JournalID, const EntrySides &sides,
                 const std::optional<TEntrySeen> &Seen)
{
    // Without Seen no comparison is asked for, and no refusal is set.
    if (!Seen)
        return true;
    // Reuses the engine's shared query, which is why the sides are read beforehand and passed in
    // rather than read here.
    Query &q = *engine.SQLQuery;
    q.setSql(QStringLiteral("select JOURNAL_DATE, CATEGORY_ID from JOURNAL where JOURNAL_ID = :JournalID"));
    q.bind(QStringLiteral("JournalID"), JournalID);
    q.open();
    // The window shows one posting of the entry: any of them may be the one.
    const bool amountSame = std::any_of(sides.postings.cbegin(), sides.postings.cend(),
                                        [&](const Side &s) { return sameMoney(std::fabs(s.amount), Seen->Amount); });
    // The && chain stops at an empty result, so an entry that is gone fails before its values are
    // read. Otherwise the date and the category must match as well; any difference sets
    // kEntryChanged with the journal id.
    const bool same = !q.isEmpty() && amountSame && q.value(QStringLiteral("JOURNAL_DATE")).toDate() == Seen->Date
        && q.value(QStringLiteral("CATEGORY_ID")).toInt() == Seen->CategoryID;
    if (!same)
        engine.SetLastError(kNotAllowed, kEntryChanged.arg(JournalID));
    return same;
}

// The entry's two sides, or false with the refusal when it no longer reads
// as seen or cannot change.
bool readChangeableSides(TAccounting &engine, int JournalID, const QString &refusal, EntrySides &sides,
                         const std::optional<TEntrySeen> &Seen)
{
    // The row lock comes first, so the entry cannot change between this read and the writes the
    // caller makes next. A desk already holding the row makes this wait or conflict, and
    // runOperation then runs the operation again.
    LockEntry(*engine.SQLQuery, JournalID);
    sides = readEntrySides(*engine.SQLQuery, JournalID);
    if (!readsAsSeen(engine, JournalID, sides, Seen))
        return false;
    // The seen check comes before the changeable check, so an entry changed by another desk
    // reports kEntryChanged rather than the caller's refusal.
    if (sides.changeable())
        return true;
    engine.SetLastError(kNotAllowed, refusal);
    return false;
}

// The whole entry as it stands, for the trail of an entry that goes away.
QString describeEntry(Query &q, int JournalID, const EntrySides &sides)
{
    // The left joins keep the row even when the category or the VAT account is gone; the ids then
    // still appear through AuditTrail::Named.
    q.setSql(
        QStringLiteral("select J.TRANSACTION_TYPE, J.JOURNAL_DATE, J.CATEGORY_ID, C.CATEGORY_TEXT, J.INVOICE_NO, "
                       "J.VAT_ACC_ID, V.ACC_NAME as VAT_ACC_NAME, J.USERNAME from JOURNAL J "
                       "left join CATEGORIES C on C.CATEGORY_ID = J.CATEGORY_ID "
                       "left join ACCOUNTS V on V.ACC_ID = J.VAT_ACC_ID where J.JOURNAL_ID = :JournalID"));
    q.bind(QStringLiteral("JournalID"), JournalID);
    q.open();
    // Empty fields print as "none", so every label in the line carries a value.
    const auto orNone = [](const QString &text) { return text.isEmpty() ? QStringLiteral("none") : text; };
    QStringList postings;
    // Each posting is listed with its account and amount, in the order it was written.
    for (const Side &s : sides.postings)
        postings << QStringLiteral("%1: %2").arg(AuditTrail::Named(s.accName, s.accId), AuditTrail::Money(s.amount));
    // The fields are joined with "; " into one line for the trail's Before column; UndoTransaction
    // may append the tax share after it.
    return QStringList{QStringLiteral("Type: ") + transactionTypeText(q.value(QStringLiteral("TRANSACTION_TYPE"))),
                       QStringLiteral("Date: ") + AuditTrail::Date(q.value(QStringLiteral("JOURNAL_DATE")).toDate()),
                       QStringLiteral("Category: ")
                           + orNone(AuditTrail::Named(q.text(QStringLiteral("CATEGORY_TEXT")),
                                                      q.value(QStringLiteral("CATEGORY_ID")))),
                       QStringLiteral("Invoice No.: ") + orNone(q.text(QStringLiteral("INVOICE_NO"))),
                       QStringLiteral("VAT account: ")
                           + orNone(AuditTrail::Named(strippedName(q.value(QStringLiteral("VAT_ACC_NAME")).toString()),
                                                      q.value(QStringLiteral("VAT_ACC_ID")))),
                       QStringLiteral("User: ") + orNone(q.text(QStringLiteral("USERNAME"))),
                       QStringLiteral("Postings: ") + orNone(postings.join(QStringLiteral(", ")))}
        .join(QStringLiteral("; "));
}

// The tax an income or expense booked beside its postings: the share of its
// amount at its tax account's rate, added to that account for an income and
// taken off for an expense. None for other entries.
struct EntryTax
{
    // Stays false when the entry is not an income or expense, has no VAT account, or its account
    // has no rate row or a null rate; share() is not used then.
    bool carried = false;
    int vatAccId = 0;
    QString vatAccName;
    double rate = 0;
    int sign = 0; // +1 income, -1 expense

    // For example, an income of 600 at rate 20 gives +120 and the same expense gives -120. Callers
    // move the tax balance by the difference of two shares.
    double share(double amount) const { return sign * amount * rate / 100; }
};

// The inner joins drop the row when the VAT account or its VAT_DATA row is missing, and the type
// filter admits only incomes (0) and expenses (1).
EntryTax readEntryTax(Query &q, int JournalID)
{
    q.setSql(QStringLiteral("select J.TRANSACTION_TYPE, J.VAT_ACC_ID, V.ACC_NAME, D.VAT from JOURNAL J "
                            "join ACCOUNTS V on V.ACC_ID = J.VAT_ACC_ID "
                            "join VAT_DATA D on D.ACC_ID = J.VAT_ACC_ID "
                            "where J.JOURNAL_ID = :JournalID and J.TRANSACTION_TYPE in (0, 1)"));
    q.bind(QStringLiteral("JournalID"), JournalID);
    q.open();
    EntryTax tax;
    // A null rate also leaves the entry without tax, so no balance is moved by a null share.
    if (q.isEmpty() || q.value(QStringLiteral("VAT")).isNull())
        return tax;
    tax.carried = true;
    tax.vatAccId = q.value(QStringLiteral("VAT_ACC_ID")).toInt();
    tax.vatAccName = strippedName(q.value(QStringLiteral("ACC_NAME")).toString());
    tax.rate = q.value(QStringLiteral("VAT")).toDouble();
    // Any type other than 0 must be 1 here, because the query admits only these two.
    tax.sign = q.value(QStringLiteral("TRANSACTION_TYPE")).toInt() == 0 ? 1 : -1;
    return tax;
}

// "600.00" for an entry without tax, "600.00; tax 120.00 on VAT (id 5)" with.
QString amountWithTax(double amount, const EntryTax &tax)
{
    // The share is shown without its sign; whether it was added or taken off follows from the
    // entry's type.
    if (!tax.carried)
        return AuditTrail::Money(amount);
    return QStringLiteral("%1; tax %2 on %3")
        .arg(AuditTrail::Money(amount), AuditTrail::Money(std::fabs(tax.share(amount))),
             AuditTrail::Named(tax.vatAccName, tax.vatAccId));
}

// Writes one posting by its id. The caller supplies the sign, negative for the paying side, and
// moves the balances separately.
void setPostingAmount(Query &q, int postingId, double amount)
{
    q.setSql(QStringLiteral("update POSTINGS set AMOUNT = :Amount where POSTING_ID = :PostingID"));
    q.bind(QStringLiteral("Amount"), amount);
    q.bind(QStringLiteral("PostingID"), postingId);
    q.exec();
}

// "Text (id N)" of a category, or of a category type; the id alone when
// the row is gone, nothing for a null id.
QString namedRow(Query &q, const QString &sql, const QVariant &id)
{
    // A null id, such as a category that has no type, gives an empty string and runs no query.
    if (id.isNull())
        return QString();
    // The statement must return its text as TEXT and take the id as :ID; the two callers below
    // alias their columns to match.
    q.setSql(sql);
    q.bind(QStringLiteral("ID"), id);
    q.open();
    return AuditTrail::Named(q.isEmpty() ? QString() : q.text(QStringLiteral("TEXT")), id);
}

QString categoryNamed(Query &q, const QVariant &id)
{
    return namedRow(q, QStringLiteral("select CATEGORY_TEXT as TEXT from CATEGORIES where CATEGORY_ID = :ID"), id);
}

QString categoryTypeNamed(Query &q, const QVariant &id)
{
    return namedRow(q, QStringLiteral("select TEXT from CATEGORY_TYPES where CATEGORY_TYPE_ID = :ID"), id);
}

} // namespace

// Reads every account rather than querying by name, so names are compared after stripping blanks
// and controls and ignoring case: " CASH BOOK\t" matches "Cash Book". When two rows match one
// name, the one read later wins. A name that is not found leaves its field as TMandatoryAccounts
// holds it by default.
TMandatoryAccounts ReadMandatoryAccounts(Query &q)
{
    TMandatoryAccounts found;
    q.setSql(QStringLiteral("select ACC_NAME, ACC_ID from accounts"));
    q.open();
    const struct
    {
        QString name;
        int *id;
    } mandatory[] = {{QStringLiteral("Cash Book"), &found.CashBook},
                     {QStringLiteral("Petty Cash"), &found.PettyCash},
                     {QStringLiteral("Debtors"), &found.Debtors},
                     {QStringLiteral("Creditors"), &found.Creditors}};
    for (q.first(); !q.eof(); q.next()) {
        const QString name = strippedName(q.value(QStringLiteral("ACC_NAME")).toString());
        for (const auto &m : mandatory)
            if (name.compare(m.name, Qt::CaseInsensitive) == 0)
                *m.id = q.value(QStringLiteral("ACC_ID")).toInt();
    }
    q.close();
    return found;
}

// Takes the journal row's lock for the rest of the transaction. A missing entry locks nothing and
// raises no error here; callers find that out from what they read next.
void LockEntry(Query &q, int JournalID)
{
    q.setSql(QStringLiteral("select JOURNAL_ID from JOURNAL where JOURNAL_ID = :JournalID with lock"));
    q.bind(QStringLiteral("JournalID"), JournalID);
    q.open();
}

// Sets up in two stages: it first finds the four mandatory accounts, then brings the book's schema
// up to what the engine uses. A failure in either stage sets StartupFailed and shows an error
// instead of throwing, so the object always exists and callers have to check StartupFailed.
TAccounting::TAccounting()
{
    UpdatingDebCreBalance = false;
    SQLQuery = AppData->CreateQuery();

    // -1 marks an account that was not found; the check after the lookup relies on it.
    CashBookAccID = -1;
    PettyCashAccID = -1;
    DebtorsAccID = -1;
    CreditorsAccID = -1;

    bool failed = false;
    try {
        // Runs outside runOperation: an exception here only marks the start-up as failed and keeps
        // its message.
        const TMandatoryAccounts found = ReadMandatoryAccounts(*SQLQuery);
        CashBookAccID = found.CashBook;
        PettyCashAccID = found.PettyCash;
        DebtorsAccID = found.Debtors;
        CreditorsAccID = found.Creditors;
    } catch (const std::exception &e) {
        LastAccountingError.DatabaseMessage = QString::fromUtf8(e.what());
        qCWarning(lcEngine).noquote() << "The accounts could not be read:" << LastAccountingError.DatabaseMessage;
        failed = true;
    }

    // All four ids must be found. Debtors and Creditors are booked on by the debt postings and
    // tested in changeable().
    if (failed || CashBookAccID == -1 || PettyCashAccID == -1 || DebtorsAccID == -1 || CreditorsAccID == -1) {
        qCWarning(lcEngine).noquote() << "Start-up stopped: mandatory accounts missing; ids of Cash Book, Petty Cash,"
                                         " Debtors, Creditors:"
                                      << CashBookAccID << PettyCashAccID << DebtorsAccID << CreditorsAccID;
        StartupFailed = true;
        ShowError(QStringLiteral("Mandatory accounts not found. Please try moving the Application to another "
                                 "Location or contact us.\r\n")
                  + SupportEmail);
        // Returns before the schema stage, so a book without its mandatory accounts is never
        // altered.
        return;
    }

    // Reached only when all four accounts were found; each Ensure may add what an older book
    // lacks.
    try {
        ensureChequeBookedColumn();
        AuditTrail::Ensure(AppData->SQLConnection);
        StatementTables::Ensure(AppData->SQLConnection);
        ChangeEvents::Ensure(AppData->SQLConnection);
        // The kinds of names returned here are the ones lockNames locks before each duplicate
        // check.
        m_namesWithoutIndex = UniqueNames::Ensure(AppData->SQLConnection);
    } catch (const std::exception &e) {
        LastAccountingError.DatabaseMessage = QString::fromUtf8(e.what());
        qCWarning(lcEngine).noquote() << "Start-up stopped: the book could not be prepared:"
                                      << LastAccountingError.DatabaseMessage;
        StartupFailed = true;
        ShowError(QStringLiteral("The Database could not be prepared for this version of the program:\r\n")
                  + LastAccountingError.DatabaseMessage + QStringLiteral("\r\n\r\n") + SupportEmail);
    }
}

// Books made before a cheque remembered its booking get the column once,
// here. Until a realized cheque changes status, STATUS 2 tells the same.
void TAccounting::ensureChequeBookedColumn()
{
    // Looks the column up in the system table, so a book that already has it costs one query per
    // start.
    SQLQuery->setSql(
        QStringLiteral("select 1 from RDB$RELATION_FIELDS "
                       "where RDB$RELATION_NAME = :Table and RDB$FIELD_NAME = :Column"));
    SQLQuery->bind(QStringLiteral("Table"), QStringLiteral("CHEQUES"));
    SQLQuery->bind(QStringLiteral("Column"), QStringLiteral("BOOKED"));
    SQLQuery->open();
    const bool present = !SQLQuery->isEmpty();
    SQLQuery->close();
    if (present)
        return;
    // With default 0, the rows already there read as not booked; Update_Cheque treats STATUS 2 as
    // booked anyway.
    SQLQuery->setSql(QStringLiteral("alter table CHEQUES add BOOKED smallint default 0 not null"));
    SQLQuery->exec();
}

TAccounting::~TAccounting()
{
    if (SQLQuery)
        SQLQuery->close();
}

// DatabaseMessage is cleared so that a refusal never carries the cause of an earlier failure;
// runOperation fills it in again after this call when a database error lies behind it.
void TAccounting::SetLastError(const QString &ErrorTitle, const QString &ErrorMessage)
{
    ShowStatusBarText(ErrorTitle + u':' + ErrorMessage);
    qCInfo(lcEngine).noquote() << "Operation refused:" << ErrorTitle + u':' << ErrorMessage;
    LastAccountingError.ErrorTitle = ErrorTitle;
    LastAccountingError.ErrorMessage = ErrorMessage;
    LastAccountingError.DatabaseMessage.clear();
}

// Runs one operation in one database transaction. An operation called from
// inside another joins its transaction, and only the outermost one tells the
// main window, after its commit.
bool TAccounting::runOperation(const std::function<bool()> &body, bool postsDataChanged,
                               const std::source_location &where)
{
    // The counter goes down on every way out, including a throw from body and a return from inside
    // the retry loop, so a failed nested call does not leave the next operation looking nested.
    struct Depth
    {
        int &depth;
        explicit Depth(int &d)
            : depth(d)
        {
            ++depth;
        }
        ~Depth() { --depth; }
    } depth(m_operationDepth);
    // Read after the increment: 1 means no other operation was running when this one began.
    const bool outermost = m_operationDepth == 1;

    // A duplicate-key error is treated as a conflict at most once per call; a second one in the
    // same call falls through as an ordinary failure.
    bool duplicateRetried = false;
    for (int tried = 1;; ++tried) {
        try {
            // Each try starts over with a new Transaction, so a repeated body reads the rows as
            // other desks have committed them.
            Transaction t(AppData->SQLConnection);
            // A body that returns false has set its own refusal; commit is never reached.
            if (!body())
                return false;
            t.commit();
            break;
        } catch (const InvalidDate &) {
            SetLastError(kDataValidation, kValidDate);
            return false;
        } catch (const std::exception &e) {
            const bool duplicate = !duplicateRetried && Retry::IsDuplicateKey(e);
            duplicateRetried = duplicateRetried || duplicate;
            const bool conflict = duplicate || Retry::IsConflict(e);
            // Another client changed the same rows: the whole operation runs
            // again from the outermost one, in a new transaction.
            if (conflict && !outermost)
                throw;
            // Tries count from 1, so a conflict on tries 1 to MaxTries - 1 pauses and runs the
            // body again, and one on try MaxTries falls through to kBooksBusy.
            if (conflict && tried < Retry::MaxTries) {
                // Counts every retry made by this engine since it was created.
                ++RetriedConflicts;
                qCInfo(lcEngine).noquote() << operationName(where) << "met a concurrent change, try" << tried + 1;
                Retry::Pause(tried);
                continue;
            }
            // The user reads the plain message; the record and the log keep the cause.
            if (conflict)
                SetLastError(kBooksBusy, kBooksBusyMessage);
            else if (IsConnectionLost(e))
                SetLastError(kServerGone, kServerGoneMessage); // the next operation connects again
            else
                SetLastError(kSomethingWrong, kUnableToPerform);
            LastAccountingError.DatabaseMessage = QString::fromUtf8(e.what());
            qCWarning(lcEngine).noquote() << operationName(where) << "failed:" << LastAccountingError.DatabaseMessage;
            return false;
        } catch (...) {
            // An exception not derived from std::exception has no text to keep, so DatabaseMessage
            // stays as SetLastError cleared it.
            SetLastError(kSomethingWrong, kUnableToPerform);
            qCWarning(lcEngine).noquote() << operationName(where) << "failed with an unknown error";
            return false;
        }
    }
    // Reached only after a commit; a nested call leaves this to the outermost one, which posts
    // once for the whole operation.
    if (outermost && postsDataChanged)
        PostToMainWindow(WM_ACCOUNTING_DATA_CHANGED);
    return true;
}

// A double keeps every cent only up to MaxBookCents: a larger amount would
// be stored as another figure.
bool TAccounting::validAmount(double Amount)
{
    // Zero and negative amounts are refused because the posting methods set the signs themselves.
    // NaN already fails Amount > 0, and isfinite rules out infinity; 0.01 is one cent and passes.
    if (Amount > 0 && std::isfinite(Amount) && Amount * 100 <= static_cast<double>(MaxBookCents))
        return true;
    SetLastError(kDataValidation, kValidAmount);
    return false;
}

// Any sign, but a number the book holds to the cent: NaN and infinity would
// be stored as they are.
bool TAccounting::validNumber(double Value)
{
    // Unlike validAmount, zero and negative values pass, for example an opening balance of -50.
    if (std::isfinite(Value) && std::abs(Value) * 100 <= static_cast<double>(MaxBookCents))
        return true;
    SetLastError(kDataValidation, kValidAmount);
    return false;
}

// Counted in characters as the database counts them, not in UTF-16 units.
bool TAccounting::fitsColumn(const QString &Text, int Length, const QString &What)
{
    // An emoji is two UTF-16 units but one character, so a 10-character column takes ten emojis,
    // where size() would count twenty.
    if (Text.toUcs4().size() <= Length)
        return true;
    SetLastError(kDataValidation, QStringLiteral("%1 can be at most %2 characters long.").arg(What).arg(Length));
    return false;
}

// Checked before any transaction starts, so a bad date is refused without touching the book;
// bindDate checks it again inside.
bool TAccounting::validDate(TDateTime Date)
{
    if (IsValidDateTime(Date))
        return true;
    SetLastError(kDataValidation, kValidDate);
    return false;
}

// Only the date part is bound, so any time of day in Date is dropped; an invalid date throws
// InvalidDate, which runOperation turns into a validation refusal without a commit.
void TAccounting::bindDate(const QString &name, TDateTime Date)
{
    if (!IsValidDateTime(Date))
        throw InvalidDate();
    SQLQuery->bind(name, DateOf(Date));
}

// Both statements return JOURNAL_ID, which callers read from SQLQuery right after this call,
// before any other statement reuses the query. Without withVat the VAT_ACC_ID column is left out
// of the insert.
void TAccounting::insertJournal(int Transaction_Type, TDateTime Date, int Category_ID, const QString &Invoice_No,
                                int Vat_Acc_ID, bool withVat)
{
    SQLQuery->setSql(withVat ? QStringLiteral("insert into JOURNAL (TRANSACTION_TYPE, JOURNAL_DATE, CATEGORY_ID, "
                                              "INVOICE_NO, VAT_ACC_ID, USERNAME) values (:TransactionType, "
                                              ":JournalDate, :CategoryID, :InvoiceNo, :VatAccID, :UserName) "
                                              "returning JOURNAL_ID")
                             : QStringLiteral("insert into JOURNAL (TRANSACTION_TYPE, JOURNAL_DATE, CATEGORY_ID, "
                                              "INVOICE_NO, USERNAME) values (:TransactionType, :JournalDate, "
                                              ":CategoryID, :InvoiceNo, :UserName) returning JOURNAL_ID"));
    SQLQuery->bind(QStringLiteral("TransactionType"), Transaction_Type);
    bindDate(QStringLiteral("JournalDate"), Date);
    SQLQuery->bind(QStringLiteral("CategoryID"), Category_ID);
    // A null invoice number is stored as an empty string, not as null.
    SQLQuery->bind(QStringLiteral("InvoiceNo"), Invoice_No.isNull() ? QStringLiteral("") : Invoice_No);
    if (withVat)
        SQLQuery->bind(QStringLiteral("VatAccID"), Vat_Acc_ID);
    // Every journal row records the user who booked it.
    SQLQuery->bind(QStringLiteral("UserName"), LoggedUserName);
    SQLQuery->exec();
}

// Only the posting row is written; callers move the account's balance afterwards through
// moveBalance, once all postings are in.
void TAccounting::insertPosting(int AccID, int JournalID, double Amount)
{
    SQLQuery->setSql(
        QStringLiteral("insert into POSTINGS (ACC_ID, JOURNAL_ID, AMOUNT) values (:AccID, :JournalID, :Amount)"));
    SQLQuery->bind(QStringLiteral("AccID"), AccID);
    SQLQuery->bind(QStringLiteral("JournalID"), JournalID);
    SQLQuery->bind(QStringLiteral("Amount"), Amount);
    SQLQuery->exec();
}

// For kinds listed in m_namesWithoutIndex, UniqueNames::Lock is taken before the duplicate check
// that follows, so two desks cannot both see a name as free. Other kinds skip the lock.
void TAccounting::lockNames(const QString &kind)
{
    if (m_namesWithoutIndex.contains(kind))
        UniqueNames::Lock(*SQLQuery, kind);
}

// The account type decides, through BalanceChange, how a posting's amount changes the balance;
// callers pass the type of the account being moved.
void TAccounting::moveBalance(int AccID, int AccType, double PostingAmount)
{
    MoveBalance(*SQLQuery, AccID, BalanceChange(AccType, PostingAmount));
}

// Called from inside an operation's body, after the change it describes, with the six trail fields
// in this order.
void TAccounting::record(const QString &Operation, const QVariant &JournalID, const QVariant &AccID,
                         const QString &Subject, const QString &Before, const QString &After)
{
    AuditTrail::Record(AppData->SQLConnection, {Operation, JournalID, AccID, Subject, Before, After});
}

// Shared by PostIncome and PostExpense; it writes one journal row, two postings and their
// balances, plus the tax share when PayVat is set. An income of 600 into Cash Book from Sales
// writes -600 on Sales and then 600 on Cash Book. CurrJournalID is left at the new entry, so
// callers such as postDebCrePayment can link to it.
bool TAccounting::postIncomeOrExpense(bool income, int CashOrBank_Acc_ID, int Acc_ID, int Category_ID,
                                      int Transaction_Type, int Vat_Acc_ID, double Amount, TDateTime Date,
                                      const QString &Invoice_No, bool PayVat)
{
    if (!validAmount(Amount) || !validDate(Date) || !fitsColumn(Invoice_No, ColumnLength::InvoiceNo, kInvoiceNo))
        return false;

    const bool ok = runOperation(
        [&] {
            insertJournal(Transaction_Type, Date, Category_ID, Invoice_No, Vat_Acc_ID, PayVat);
            // Read at once, because the next statement reuses the query and would lose the
            // returned id; it is -1 if the insert returned nothing.
            CurrJournalID = SQLQuery->isEmpty() ? -1 : SQLQuery->value(QStringLiteral("JOURNAL_ID")).toInt();
            const int J = CurrJournalID;

            if (PayVat) {
                // The tax share has no posting: the tax owed rises with an
                // income and falls with an expense. A tax account without its
                // rate would get a null balance, so the posting is refused.
                SQLQuery->setSql(QStringLiteral("select VAT from VAT_DATA where ACC_ID = :VatAccID"));
                SQLQuery->bind(QStringLiteral("VatAccID"), Vat_Acc_ID);
                SQLQuery->open();
                if (SQLQuery->isEmpty())
                    throw DbError(QStringLiteral("The tax account has no rate."));
                // For example, an amount of 600 at a VAT of 20 gives a share of 120, added to the
                // tax account for an income and taken off for an expense.
                const double share = Amount * SQLQuery->value(QStringLiteral("VAT")).toDouble() / 100;
                MoveBalance(*SQLQuery, Vat_Acc_ID, income ? share : -share);
            }

            // An income comes from an income account and an expense goes to
            // an expense account; a debt is booked on "Debtors", kept as an
            // income account, or on "Creditors", kept as an expense account.
            const int accType = income != UpdatingDebCreBalance ? AccountType::Income : AccountType::Expenses;
            // With UpdatingDebCreBalance set, accType above swaps. A loan to a debtor is an
            // expense onto Debtors and moves it as Income; a loan from a creditor is an income
            // from Creditors and moves it as Expenses. The account's own posting is negative for
            // an income and positive for an expense.
            const double accPosting = income ? -Amount : Amount;
            // The paying side is written first in both branches, so it gets the lower posting id.
            if (income) {
                insertPosting(Acc_ID, J, accPosting);
                insertPosting(CashOrBank_Acc_ID, J, Amount);
            } else {
                insertPosting(CashOrBank_Acc_ID, J, -Amount);
                insertPosting(Acc_ID, J, accPosting);
            }
            // The balances after the postings, in the postings' order, as in
            // every operation (EntrySides::inPostingOrder).
            if (income) {
                moveBalance(Acc_ID, accType, accPosting);
                // -accPosting is the amount the bank posting carries: +Amount for an income and
                // -Amount for an expense.
                moveBalance(CashOrBank_Acc_ID, AccountType::Bank, -accPosting);
            } else {
                moveBalance(CashOrBank_Acc_ID, AccountType::Bank, -accPosting);
                moveBalance(Acc_ID, accType, accPosting);
            }
            return true;
        },
        true);
    // Cleared whether or not the operation succeeded, so the type swap applies to this one posting
    // only.
    UpdatingDebCreBalance = false;
    return ok;
}

// Money into CashOrBank_Acc_ID from Acc_ID; postIncomeOrExpense writes the entry.
bool TAccounting::PostIncome(int CashOrBank_Acc_ID, int Acc_ID, int Category_ID, int Transaction_Type, int Vat_Acc_ID,
                             double Amount, TDateTime Date, const QString &Invoice_No, bool PayVat)
{
    return postIncomeOrExpense(true, CashOrBank_Acc_ID, Acc_ID, Category_ID, Transaction_Type, Vat_Acc_ID, Amount, Date,
                               Invoice_No, PayVat);
}

// Money out of CashOrBank_Acc_ID onto Acc_ID; postIncomeOrExpense writes the entry.
bool TAccounting::PostExpense(int CashOrBank_Acc_ID, int Acc_ID, int Category_ID, int Transaction_Type, int Vat_Acc_ID,
                              double Amount, TDateTime Date, const QString &Invoice_No, bool PayVat)
{
    return postIncomeOrExpense(false, CashOrBank_Acc_ID, Acc_ID, Category_ID, Transaction_Type, Vat_Acc_ID, Amount,
                               Date, Invoice_No, PayVat);
}

// Both accounts are moved as bank accounts whatever their real type, and the journal row gets no
// VAT account. For example, 200 from Cash Book to Petty Cash writes -200 on Cash Book and +200 on
// Petty Cash.
bool TAccounting::PostInternalTransfer(int From_Acc_ID, int To_Acc_ID, int Category_ID, int Transaction_Type,
                                       double Amount, TDateTime Date, const QString &Invoice_No)
{
    if (!validAmount(Amount) || !validDate(Date) || !fitsColumn(Invoice_No, ColumnLength::InvoiceNo, kInvoiceNo))
        return false;

    return runOperation(
        [&] {
            insertJournal(Transaction_Type, Date, Category_ID, Invoice_No, 0, false);
            const int J = SQLQuery->isEmpty() ? -1 : SQLQuery->value(QStringLiteral("JOURNAL_ID")).toInt();
            insertPosting(From_Acc_ID, J, -Amount);
            insertPosting(To_Acc_ID, J, Amount);
            moveBalance(From_Acc_ID, AccountType::Bank, -Amount);
            moveBalance(To_Acc_ID, AccountType::Bank, Amount);
            return true;
        },
        true);
}

// Pays tax from a cash or bank account. The tax account's posting is the receiving side, the
// journal row carries the paid date, and a VAT_PAID row keeps the period Start_Date to End_Date
// that the payment covers.
bool TAccounting::PostVatPayment(int CashOrBank_Acc_ID, int Vat_Acc_ID, int Category_ID, int Transaction_Type,
                                 TDateTime Start_Date, TDateTime End_Date, TDateTime Paid_Date, double Amount,
                                 const QString &Invoice_No)
{
    if (!validAmount(Amount) || !validDate(Start_Date) || !validDate(End_Date) || !validDate(Paid_Date)
        || !fitsColumn(Invoice_No, ColumnLength::InvoiceNo, kInvoiceNo))
        return false;

    return runOperation(
        [&] {
            insertJournal(Transaction_Type, Paid_Date, Category_ID, Invoice_No, 0, false);
            const int J = SQLQuery->isEmpty() ? -1 : SQLQuery->value(QStringLiteral("JOURNAL_ID")).toInt();
            insertPosting(CashOrBank_Acc_ID, J, -Amount);
            insertPosting(Vat_Acc_ID, J, Amount);

            // Links the period to the new journal id; both dates go through bindDate again.
            SQLQuery->setSql(
                QStringLiteral("insert into VAT_PAID (START_DATE, END_DATE, JOURNAL_ID, VAT_ACC_ID) "
                               "values (:StartDate, :EndDate, :JournalID, :VatAccID)"));
            bindDate(QStringLiteral("StartDate"), Start_Date);
            bindDate(QStringLiteral("EndDate"), End_Date);
            SQLQuery->bind(QStringLiteral("JournalID"), J);
            SQLQuery->bind(QStringLiteral("VatAccID"), Vat_Acc_ID);
            SQLQuery->exec();

            moveBalance(CashOrBank_Acc_ID, AccountType::Bank, -Amount);
            moveBalance(Vat_Acc_ID, AccountType::Tax, Amount);
            return true;
        },
        true);
}

// Inserts the account with its opening balance written straight into ACC_BALANCE, without a
// journal entry, and for Acc_Type 4 also inserts its VAT_DATA rate. After a success,
// TransSmryFiltersLoaded is cleared so the summary filters load again.
bool TAccounting::AddAccount(const QString &AccountName, int Acc_Type, int Flags, double IniBalance,
                             double VatPercentage)
{
    // A negative balance or any rate is the user's choice; a value that is
    // not a number is not.
    if (!fitsColumn(AccountName, ColumnLength::AccountName, QStringLiteral("The account name"))
        || !validNumber(IniBalance) || (Acc_Type == 4 && !validNumber(VatPercentage)))
        return false;

    const bool ok = runOperation(
        [&] {
            // The duplicate check runs after the names lock and in the same transaction as the
            // insert, so the name cannot be taken in between.
            lockNames(UniqueNames::Accounts);
            // The name is compared as given, without stripping, unlike ReadMandatoryAccounts.
            SQLQuery->setSql(QStringLiteral("select ACC_ID from ACCOUNTS where ACC_NAME = :Name"));
            SQLQuery->bind(QStringLiteral("Name"), AccountName);
            SQLQuery->open();
            if (!SQLQuery->isEmpty()) {
                SetLastError(QStringLiteral("Already Exist"), QStringLiteral("This Account is already Exist."));
                return false;
            }

            SQLQuery->setSql(
                QStringLiteral("insert into ACCOUNTS (ACC_NAME, ACC_TYPE, ACC_BALANCE, FLAGS) "
                               "values (:Name, :AccType, :Balance, :Flags) returning ACC_ID"));
            SQLQuery->bind(QStringLiteral("Name"), AccountName);
            SQLQuery->bind(QStringLiteral("AccType"), Acc_Type);
            SQLQuery->bind(QStringLiteral("Balance"), IniBalance);
            SQLQuery->bind(QStringLiteral("Flags"), Flags);
            SQLQuery->exec();
            // Read from the RETURNING clause right after exec, before the VAT_DATA insert reuses
            // the query.
            const int accId = SQLQuery->value(QStringLiteral("ACC_ID")).toInt();

            if (Acc_Type == 4) {
                SQLQuery->setSql(QStringLiteral("insert into VAT_DATA (ACC_ID, VAT) values (:AccID, :Vat)"));
                SQLQuery->bind(QStringLiteral("AccID"), accId);
                SQLQuery->bind(QStringLiteral("Vat"), VatPercentage);
                SQLQuery->exec();
            }
            return true;
        },
        true);
    if (ok)
        TransSmryFiltersLoaded = false;
    return ok;
}

// A ParentCategory of -1 makes a root category with a null parent. Names only have to be unique
// among siblings, so "Fuel" may exist under two different parents.
bool TAccounting::AddCategory(const QString &CategoryText, int ParentCategory, int CatTypeID)
{
    if (!fitsColumn(CategoryText, ColumnLength::CategoryText, QStringLiteral("The category name")))
        return false;
    const bool root = ParentCategory == -1;
    // Passes false: adding a category posts no data-changed message to the main window.
    return runOperation(
        [&] {
            lockNames(UniqueNames::Categories);
            // Two statements are needed because = never matches a null parent in SQL.
            SQLQuery->setSql(root ? QStringLiteral("select CATEGORY_ID from CATEGORIES where CATEGORY_TEXT = :Text "
                                                   "and PARENT_CATEGORY is null")
                                  : QStringLiteral("select CATEGORY_ID from CATEGORIES where CATEGORY_TEXT = :Text "
                                                   "and PARENT_CATEGORY = :Parent"));
            SQLQuery->bind(QStringLiteral("Text"), CategoryText);
            if (!root)
                SQLQuery->bind(QStringLiteral("Parent"), ParentCategory);
            SQLQuery->open();
            if (!SQLQuery->isEmpty()) {
                SetLastError(QStringLiteral("Already Exist"), QStringLiteral("Thsi category is alredy Exist."));
                return false;
            }

            SQLQuery->setSql(root ? QStringLiteral("insert into CATEGORIES (CATEGORY_TEXT, CATEGORY_TYPE_ID) "
                                                   "values (:Text, :TypeID)")
                                  : QStringLiteral("insert into CATEGORIES (CATEGORY_TEXT, PARENT_CATEGORY, "
                                                   "CATEGORY_TYPE_ID) values (:Text, :Parent, :TypeID)"));
            SQLQuery->bind(QStringLiteral("Text"), CategoryText);
            SQLQuery->bind(QStringLiteral("TypeID"), CatTypeID);
            if (!root)
                SQLQuery->bind(QStringLiteral("Parent"), ParentCategory);
            SQLQuery->exec();
            return true;
        },
        false);
}

// Without an icon only the text is stored; with one, the file must exist and load as a bitmap, and
// the bytes it is saved back to go into ICON.
bool TAccounting::AddNewCategoryType(const QString &CategoryTypeText, const QString &IconPath)
{
    if (!fitsColumn(CategoryTypeText, ColumnLength::CategoryTypeText, kCategoryTypeName))
        return false;
    return runOperation(
        [&] {
            lockNames(UniqueNames::CategoryTypes);
            SQLQuery->setSql(QStringLiteral("select CATEGORY_TYPE_ID from CATEGORY_TYPES where TEXT = :Text"));
            SQLQuery->bind(QStringLiteral("Text"), CategoryTypeText);
            SQLQuery->open();
            if (!SQLQuery->isEmpty()) {
                SetLastError(QStringLiteral("Already Exist"), QStringLiteral("This category type already Exist."));
                return false;
            }

            if (IconPath.isEmpty()) {
                SQLQuery->setSql(QStringLiteral("insert into CATEGORY_TYPES (TEXT) values (:Text)"));
                SQLQuery->bind(QStringLiteral("Text"), CategoryTypeText);
                SQLQuery->exec();
                return true;
            }

            // The file check runs after the duplicate check, so a duplicate name is reported
            // before a missing file.
            if (!QFileInfo(IconPath).isFile()) {
                SetLastError(QStringLiteral("File Error"), QStringLiteral("Icon file is not Exist."));
                return false;
            }

            // Only Windows bitmaps are taken; they are stored re-encoded as BMP.
            QImage icon;
            QByteArray bytes;
            QBuffer buffer(&bytes);
            // Loading the image, opening the buffer and saving into it must all succeed; any
            // failure gives one refusal, and nothing is inserted.
            if (!icon.load(IconPath, "BMP") || !buffer.open(QIODevice::WriteOnly) || !icon.save(&buffer, "BMP")) {
                SetLastError(QStringLiteral("File Error"), QStringLiteral("Failed to load the Icon file."));
                return false;
            }

            SQLQuery->setSql(QStringLiteral("insert into CATEGORY_TYPES (TEXT, ICON) values (:Text, :Icon)"));
            SQLQuery->bind(QStringLiteral("Text"), CategoryTypeText);
            SQLQuery->bind(QStringLiteral("Icon"), bytes);
            SQLQuery->exec();
            return true;
        },
        false);
}

// Looks the type up by its text, refuses while any category still uses it, and then deletes it.
// Both refusals return false without calling SetLastError.
bool TAccounting::DeleteCategoryType(const QString &CategoryText)
{
    if (!fitsColumn(CategoryText, ColumnLength::CategoryTypeText, kCategoryTypeName))
        return false;
    return runOperation(
        [&] {
            SQLQuery->setSql(QStringLiteral("select CATEGORY_TYPE_ID from CATEGORY_TYPES where TEXT = :Text"));
            SQLQuery->bind(QStringLiteral("Text"), CategoryText);
            SQLQuery->open();
            if (SQLQuery->isEmpty())
                return false;
            const int typeId = SQLQuery->value(QStringLiteral("CATEGORY_TYPE_ID")).toInt();

            // first 1 stops at the first category found; only whether one exists matters.
            SQLQuery->setSql(
                QStringLiteral("select first 1 CATEGORY_ID from CATEGORIES where CATEGORY_TYPE_ID = :TypeID"));
            SQLQuery->bind(QStringLiteral("TypeID"), typeId);
            SQLQuery->open();
            if (!SQLQuery->isEmpty())
                return false;

            SQLQuery->setSql(QStringLiteral("delete from CATEGORY_TYPES where CATEGORY_TYPE_ID = :TypeID"));
            SQLQuery->bind(QStringLiteral("TypeID"), typeId);
            SQLQuery->exec();
            return true;
        },
        false);
}

// The money lent to a debtor or borrowed from a creditor, moved between the
// bank or cash account and "Debtors" / "Creditors".
bool TAccounting::postDebtMovement(bool IS_DEBTOR, int Acc_ID, int Category_ID, double Amount, TDateTime Date)
{
    // Sets the flag that makes postIncomeOrExpense swap the account type for this one posting.
    UpdatingDebCreBalance = true;
    // A loan to a debtor is an expense from Acc_ID onto Debtors (type 1); a loan from a creditor
    // is an income into Acc_ID from Creditors (type 0). Neither has an invoice number or tax.
    // Called inside another operation, the posting joins that operation's transaction.
    const bool ok = IS_DEBTOR
        ? PostExpense(Acc_ID, DebtorsAccID, Category_ID, 1, 0, Amount, Date, QStringLiteral(""), false)
        : PostIncome(Acc_ID, CreditorsAccID, Category_ID, 0, 0, Amount, Date, QStringLiteral(""), false);
    // Needed because postIncomeOrExpense returns early on a failed input check without clearing
    // the flag itself.
    UpdatingDebCreBalance = false;
    return ok;
}

// Creates the record with AMOUNT and BALANCE both set to Amount, then books the loan dated
// Start_Date. Amount is checked by the posting's validAmount, and a refusal there leaves the new
// record uncommitted too.
bool TAccounting::Add_Debtor_or_Creditor(const QString &Name, TDateTime Start_Date, TDateTime End_Date,
                                         TDateTime Rem_Date, double Amount, int Category_ID, int Acc_ID, bool IS_DEBTOR)
{
    if (!fitsColumn(Name, ColumnLength::DebCreName, kDebCreName))
        return false;

    const bool ok = runOperation(
        [&] {
            lockNames(UniqueNames::DebtorsAndCreditors);
            SQLQuery->setSql(QStringLiteral("select DEB_CRE_ID from DEBTORS_AND_CREDITORS where NAME = :Name"));
            SQLQuery->bind(QStringLiteral("Name"), Name);
            SQLQuery->open();
            if (!SQLQuery->isEmpty()) {
                SetLastError(QStringLiteral("Alredy Exist"),
                             QStringLiteral("This debtor or Creditor is alredy Exist."));
                return false;
            }

            SQLQuery->setSql(QStringLiteral(
                "insert into DEBTORS_AND_CREDITORS (NAME, START_DATE, END_DATE, REM_DATE, AMOUNT, BALANCE, "
                "CATEGORY_ID, ACC_ID, IS_DEBTOR) values (:Name, :StartDate, :EndDate, :RemDate, :Amount, :Amount, "
                ":CategoryID, :AccID, :IsDebtor)"));
            SQLQuery->bind(QStringLiteral("Name"), Name);
            bindDate(QStringLiteral("StartDate"), Start_Date);
            bindDate(QStringLiteral("EndDate"), End_Date);
            bindDate(QStringLiteral("RemDate"), Rem_Date);
            SQLQuery->bind(QStringLiteral("Amount"), Amount);
            SQLQuery->bind(QStringLiteral("CategoryID"), Category_ID);
            SQLQuery->bind(QStringLiteral("AccID"), Acc_ID);
            SQLQuery->bind(QStringLiteral("IsDebtor"), IS_DEBTOR ? 1 : 0);
            SQLQuery->exec();

            // Its result is the body's result: a refused posting returns false, and runOperation
            // does not commit the insert above.
            return postDebtMovement(IS_DEBTOR, Acc_ID, Category_ID, Amount, Start_Date);
        },
        true);
    // Cleared here as well because a conflict rethrown from the nested posting skips the clearing
    // in postDebtMovement.
    UpdatingDebCreBalance = false;
    return ok;
}

// Finds the record by name and kind under a lock, refuses a Balance below the stored one, and
// raises AMOUNT by the same difference as BALANCE. For example, with BALANCE 300 and AMOUNT 500, a
// new Balance of 450 gives BALANCE 450, AMOUNT 650, and books a further loan of 150.
bool TAccounting::Update_Debtor_or_Creditor(const QString &Name, TDateTime Start_Date, TDateTime End_Date,
                                            TDateTime Rem_Date, double Balance, int Category_ID, int Acc_ID,
                                            bool IS_DEBTOR)
{
    if (!fitsColumn(Name, ColumnLength::DebCreName, kDebCreName) || !validNumber(Balance))
        return false;

    const bool ok = runOperation(
        [&] {
            SQLQuery->setSql(
                QStringLiteral("select DEB_CRE_ID, BALANCE from DEBTORS_AND_CREDITORS "
                               "where NAME = :Name and IS_DEBTOR = :IsDebtor with lock"));
            SQLQuery->bind(QStringLiteral("Name"), Name);
            SQLQuery->bind(QStringLiteral("IsDebtor"), IS_DEBTOR ? 1 : 0);
            SQLQuery->open();
            if (SQLQuery->isEmpty()) {
                SetLastError(QStringLiteral("Not Found"), QStringLiteral("This Debtor or Creditor not found."));
                return false;
            }
            const int debCreId = SQLQuery->value(QStringLiteral("DEB_CRE_ID")).toInt();
            const double B0 = SQLQuery->value(QStringLiteral("BALANCE")).toDouble();
            // The balance can only grow here; payments lower it through Cre_Deb_Transaction and
            // realized cheques.
            if (Balance < B0) {
                SetLastError(QStringLiteral("Incorrect Data"), QStringLiteral("Incorrect Balance."));
                return false;
            }

            SQLQuery->setSql(QStringLiteral(
                "update DEBTORS_AND_CREDITORS set START_DATE = :StartDate, END_DATE = :EndDate, REM_DATE = :RemDate, "
                "CATEGORY_ID = :CategoryID, ACC_ID = :AccID, BALANCE = :Balance, AMOUNT = AMOUNT + (:Balance - :B0) "
                "where DEB_CRE_ID = :ID"));
            bindDate(QStringLiteral("StartDate"), Start_Date);
            bindDate(QStringLiteral("EndDate"), End_Date);
            bindDate(QStringLiteral("RemDate"), Rem_Date);
            SQLQuery->bind(QStringLiteral("CategoryID"), Category_ID);
            SQLQuery->bind(QStringLiteral("AccID"), Acc_ID);
            SQLQuery->bind(QStringLiteral("Balance"), Balance);
            SQLQuery->bind(QStringLiteral("B0"), B0);
            SQLQuery->bind(QStringLiteral("ID"), debCreId);
            SQLQuery->exec();

            // With equal balances only the dates, category and account change; no entry is booked
            // and no trail line is written.
            if (Balance == B0)
                return true;
            // The growth is booked dated Start_Date, on the account and category given now.
            if (!postDebtMovement(IS_DEBTOR, Acc_ID, Category_ID, Balance - B0, Start_Date))
                return false;
            // CurrJournalID is the entry that postDebtMovement has just written.
            record(AuditTrail::DebtorOrCreditorBalance, CurrJournalID, Acc_ID, Name, AuditTrail::Money(B0),
                   AuditTrail::Money(Balance));
            return true;
        },
        true);
    UpdatingDebCreBalance = false;
    return ok;
}

// A payment by a debtor or to a creditor, linked to the debtor or creditor.
bool TAccounting::postDebCrePayment(int Deb_Cre_ID, int Acc_ID, TDateTime Date, double Amount,
                                    const QString &Invoice_No)
{
    // Locked, so the balance the trail reads before is the one the payment lowers.
    SQLQuery->setSql(QStringLiteral(
        "select CATEGORY_ID, IS_DEBTOR, NAME, BALANCE from DEBTORS_AND_CREDITORS where DEB_CRE_ID = :ID with lock"));
    // Runs inside the caller's operation; Cre_Deb_Transaction and Update_Cheque both call it from
    // their bodies.
    SQLQuery->bind(QStringLiteral("ID"), Deb_Cre_ID);
    SQLQuery->open();
    if (SQLQuery->isEmpty()) {
        SetLastError(QStringLiteral("Debtor or Creditor not Found"),
                     QStringLiteral("Debtor or Creditor not Found in the Database."));
        return false;
    }
    // The payment is booked under the record's own category, not one chosen by the caller.
    const int categoryId = SQLQuery->value(QStringLiteral("CATEGORY_ID")).toInt();
    const bool isDebtor = SQLQuery->value(QStringLiteral("IS_DEBTOR")).toInt() == 1;
    const QString name = SQLQuery->text(QStringLiteral("NAME"));
    const double balance = SQLQuery->value(QStringLiteral("BALANCE")).toDouble();

    // A debtor paying back is an income into Acc_ID from Debtors; paying a creditor is an expense
    // from Acc_ID onto Creditors. The flag is not set, so Debtors is moved as Income and Creditors
    // as Expenses, the same types as the loans.
    const bool posted = isDebtor
        ? PostIncome(Acc_ID, DebtorsAccID, categoryId, 0, 0, Amount, Date, Invoice_No, false)
        : PostExpense(Acc_ID, CreditorsAccID, categoryId, 1, 0, Amount, Date, Invoice_No, false);
    if (!posted)
        return false;

    // Nothing here limits Amount to the balance; a larger payment takes BALANCE below zero.
    SQLQuery->setSql(
        QStringLiteral("update DEBTORS_AND_CREDITORS set BALANCE = BALANCE - :Amount where DEB_CRE_ID = :ID"));
    SQLQuery->bind(QStringLiteral("Amount"), Amount);
    SQLQuery->bind(QStringLiteral("ID"), Deb_Cre_ID);
    SQLQuery->exec();

    // Links the new entry to the record through the id that postIncomeOrExpense left in
    // CurrJournalID.
    SQLQuery->setSql(
        QStringLiteral("insert into DEB_CRE_TRANSACTIONS (DEB_CRE_ID, JOURNAL_ID) values (:ID, :JournalID)"));
    SQLQuery->bind(QStringLiteral("ID"), Deb_Cre_ID);
    SQLQuery->bind(QStringLiteral("JournalID"), CurrJournalID);
    SQLQuery->exec();
    record(AuditTrail::DebtorOrCreditorBalance, CurrJournalID, Acc_ID, name, AuditTrail::Money(balance),
           AuditTrail::Money(balance - Amount));
    return true;
}

bool TAccounting::Cre_Deb_Transaction(int Deb_Cre_ID, int Acc_ID, TDateTime Date, double Amount,
                                      const QString &Invoice_No)
{
    // Here the payment runs as its own operation; Update_Cheque calls postDebCrePayment inside its
    // own body instead.
    return runOperation([&] { return postDebCrePayment(Deb_Cre_ID, Acc_ID, Date, Amount, Invoice_No); }, true);
}

// A new cheque starts at STATUS 0 ("On Hand") with BOOKED from the column default, and nothing is
// booked until Update_Cheque realizes it. The dates are not checked beforehand, so a bad one is
// refused by bindDate inside.
bool TAccounting::Add_Pending_Cheque(TDateTime Deposit_Date, TDateTime Received_Date, double Amount,
                                     const QString &Cheque_ID, const QString &Remarks, int Deb_Cre_ID)
{
    // The cheque's update would refuse such an amount later: refused here already.
    if (!validAmount(Amount) || !fitsColumn(Cheque_ID, ColumnLength::ChequeId, kChequeNo)
        || !fitsColumn(Remarks, ColumnLength::Remarks, kRemarks))
        return false;

    return runOperation(
        [&] {
            lockNames(UniqueNames::Cheques);
            SQLQuery->setSql(QStringLiteral("select CHEQUE_ID_INT from CHEQUES where CHEQUE_ID = :ChequeID"));
            SQLQuery->bind(QStringLiteral("ChequeID"), Cheque_ID);
            SQLQuery->open();
            if (!SQLQuery->isEmpty()) {
                SetLastError(QStringLiteral("Already Exist"), QStringLiteral("This cheque ID is already Exist."));
                return false;
            }

            SQLQuery->setSql(QStringLiteral(
                "insert into CHEQUES (CHEQUE_ID, DEB_CRE_ID, DEPOSIT_DATE, AMOUNT, STATUS, RECEIVED_DATE, REMARKS) "
                "values (:ChequeID, :DebCreID, :DepositDate, :Amount, 0, :ReceivedDate, :Remarks)"));
            SQLQuery->bind(QStringLiteral("ChequeID"), Cheque_ID);
            SQLQuery->bind(QStringLiteral("DebCreID"), Deb_Cre_ID);
            bindDate(QStringLiteral("DepositDate"), Deposit_Date);
            SQLQuery->bind(QStringLiteral("Amount"), Amount);
            bindDate(QStringLiteral("ReceivedDate"), Received_Date);
            // Null remarks are stored as an empty string.
            SQLQuery->bind(QStringLiteral("Remarks"), Remarks.isNull() ? QStringLiteral("") : Remarks);
            SQLQuery->exec();
            return true;
        },
        true);
}

// Rewrites every field of the cheque, may rename it, and books the payment once, when the cheque
// first reaches STATUS 2. For example, On Hand to Realized books Amount into Acc_ID; Realized to
// Pending keeps BOOKED at 1; Pending to Realized again books nothing.
bool TAccounting::Update_Cheque(TDateTime Deposit_Date, TDateTime Received_Date, TDateTime Realized_Date, double Amount,
                                const QString &Cheque_ID, const QString &NewChequeID, const QString &Remarks,
                                int Deb_Cre_ID, int Status, int Acc_ID)
{
    if (!validAmount(Amount) || !validDate(Deposit_Date) || !validDate(Received_Date)
        || !fitsColumn(Cheque_ID, ColumnLength::ChequeId, kChequeNo)
        || !fitsColumn(NewChequeID, ColumnLength::ChequeId, kChequeNo)
        || !fitsColumn(Remarks, ColumnLength::Remarks, kRemarks))
        return false;

    return runOperation(
        [&] {
            // A new id is checked under the names lock before the cheque's own row is locked.
            if (NewChequeID != Cheque_ID) {
                lockNames(UniqueNames::Cheques);
                SQLQuery->setSql(QStringLiteral("select CHEQUE_ID_INT from CHEQUES where CHEQUE_ID = :ChequeID"));
                SQLQuery->bind(QStringLiteral("ChequeID"), NewChequeID);
                SQLQuery->open();
                if (!SQLQuery->isEmpty()) {
                    SetLastError(QStringLiteral("Already Exist"),
                                 QStringLiteral("This New Cheque ID is already in use."));
                    return false;
                }
            }

            // Locked: two desks realizing one cheque book it once.
            SQLQuery->setSql(QStringLiteral(
                "select CHEQUE_ID_INT, STATUS, BOOKED from CHEQUES where CHEQUE_ID = :ChequeID with lock"));
            SQLQuery->bind(QStringLiteral("ChequeID"), Cheque_ID);
            SQLQuery->open();
            if (SQLQuery->isEmpty()) {
                SetLastError(QStringLiteral("Not Found"), QStringLiteral("This cheque ID not found."));
                return false;
            }
            const int chequeIdInt = SQLQuery->value(QStringLiteral("CHEQUE_ID_INT")).toInt();
            const int oldStatus = SQLQuery->value(QStringLiteral("STATUS")).toInt();
            // Realized once is booked for good: a cheque set back to another
            // status and realized again books nothing more.
            const bool booked = oldStatus == 2 || SQLQuery->value(QStringLiteral("BOOKED")).toInt() == 1;
            // True only on a change to status 2 for a cheque never booked. A stored STATUS of 2
            // counts as booked even where BOOKED is still 0.
            const bool booksNow = !booked && Status == 2;

            SQLQuery->setSql(QStringLiteral(
                "update CHEQUES set DEPOSIT_DATE = :DepositDate, RECEIVED_DATE = :ReceivedDate, AMOUNT = :Amount, "
                "CHEQUE_ID = :NewChequeID, REMARKS = :Remarks, DEB_CRE_ID = :DebCreID, STATUS = :Status, "
                "BOOKED = :Booked where CHEQUE_ID_INT = :ChequeIdInt"));
            bindDate(QStringLiteral("DepositDate"), Deposit_Date);
            bindDate(QStringLiteral("ReceivedDate"), Received_Date);
            SQLQuery->bind(QStringLiteral("Amount"), Amount);
            SQLQuery->bind(QStringLiteral("NewChequeID"), NewChequeID);
            SQLQuery->bind(QStringLiteral("Remarks"), Remarks.isNull() ? QStringLiteral("") : Remarks);
            SQLQuery->bind(QStringLiteral("DebCreID"), Deb_Cre_ID);
            SQLQuery->bind(QStringLiteral("Status"), Status);
            // Once it is 1, BOOKED stays 1 whatever Status is written.
            SQLQuery->bind(QStringLiteral("Booked"), booked || booksNow ? 1 : 0);
            SQLQuery->bind(QStringLiteral("ChequeIdInt"), chequeIdInt);
            SQLQuery->exec();

            // Realized_Date is checked only here, by the posting's validDate; a refusal there
            // leaves the update above uncommitted too.
            if (booksNow && !postDebCrePayment(Deb_Cre_ID, Acc_ID, Realized_Date, Amount, QStringLiteral("")))
                return false;
            // Only a changed status writes a trail line; the line carries the new entry and
            // account only when this change booked one.
            if (Status != oldStatus)
                record(AuditTrail::ChequeStatus, booksNow ? QVariant(CurrJournalID) : QVariant(),
                       booksNow ? QVariant(Acc_ID) : QVariant(), NewChequeID, chequeStatusText(oldStatus),
                       chequeStatusText(Status));
            return true;
        },
        true);
}

// Sets both postings to the new amount with their signs, moves each account by the difference, and
// moves the tax account by the difference of the two shares. For example, an income of 600 at 20
// raised to 750 gives postings -750 and 750, moves each balance by 150, and moves the tax balance
// by 150 - 120 = +30.
bool TAccounting::ChangeAmount(int JournalID, double NewAmount, const std::optional<TEntrySeen> &Seen)
{
    if (!validAmount(NewAmount))
        return false;
    return runOperation(
        [&] {
            EntrySides sides;
            if (!readChangeableSides(*this, JournalID, kCannotChange, sides, Seen))
                return false;
            // The receiving amount is positive, so it is the entry's size; the paying side carries
            // its negative.
            const double old = sides.receiving.amount;
            // The tax booked with the entry follows its amount.
            const EntryTax tax = readEntryTax(*SQLQuery, JournalID);
            if (tax.carried)
                MoveBalance(*SQLQuery, tax.vatAccId, tax.share(NewAmount) - tax.share(old));
            const auto order = sides.inPostingOrder();
            for (const Side *s : order)
                setPostingAmount(*SQLQuery, s->postingId, s == &sides.receiving ? NewAmount : -NewAmount);
            // The receiving side moves by NewAmount - old and the paying side by old - NewAmount,
            // so the two moves cancel out.
            for (const Side *s : order)
                moveBalance(s->accId, s->accType, s == &sides.receiving ? NewAmount - old : old - NewAmount);
            record(AuditTrail::ChangeAmount, JournalID, QVariant(), sides.accounts(), amountWithTax(old, tax),
                   amountWithTax(NewAmount, tax));
            dropReconciliation(JournalID, false);
            return true;
        },
        true);
}

// Only the journal date changes; the postings and balances stay as they are.
bool TAccounting::ChangeDate(int JournalID, TDateTime Date, const std::optional<TEntrySeen> &Seen)
{
    if (!validDate(Date))
        return false;
    return runOperation(
        [&] {
            EntrySides sides;
            if (!readChangeableSides(*this, JournalID, kCannotChange, sides, Seen))
                return false;
            // Read again because readChangeableSides used the shared query; the old date is needed
            // for the trail.
            SQLQuery->setSql(QStringLiteral("select JOURNAL_DATE from JOURNAL where JOURNAL_ID = :JournalID"));
            SQLQuery->bind(QStringLiteral("JournalID"), JournalID);
            SQLQuery->open();
            const QDate old = SQLQuery->value(QStringLiteral("JOURNAL_DATE")).toDate();

            SQLQuery->setSql(
                QStringLiteral("update JOURNAL set JOURNAL_DATE = :JournalDate where JOURNAL_ID = :JournalID"));
            bindDate(QStringLiteral("JournalDate"), Date);
            SQLQuery->bind(QStringLiteral("JournalID"), JournalID);
            SQLQuery->exec();
            record(AuditTrail::ChangeDate, JournalID, QVariant(), sides.accounts(), AuditTrail::Date(old),
                   AuditTrail::Date(DateOf(Date)));
            return true;
        },
        true);
}

bool TAccounting::ChangeCategory(int JournalID, int CategoryID, const std::optional<TEntrySeen> &Seen)
{
    // Locks the entry, then the target category, compares the entry with what was seen, and only
    // then moves it.
    return runOperation(
        [&] {
            // Any entry's category can change, tax and debt entries included.
            LockEntry(*SQLQuery, JournalID);
            // The category must stay while the entry moves into it.
            SQLQuery->setSql(
                QStringLiteral("select CATEGORY_ID from CATEGORIES where CATEGORY_ID = :CategoryID with lock"));
            // DeleteCategories locks its categories the same way, so a move into a category and
            // that category's deletion cannot overlap.
            SQLQuery->bind(QStringLiteral("CategoryID"), CategoryID);
            SQLQuery->open();
            if (SQLQuery->isEmpty()) {
                SetLastError(QStringLiteral("Not Found"), QStringLiteral("Please select a category."));
                return false;
            }
            const EntrySides sides = readEntrySides(*SQLQuery, JournalID);
            if (!readsAsSeen(*this, JournalID, sides, Seen))
                return false;
            // An entry removed in the meantime is refused with kCannotChange.
            SQLQuery->setSql(QStringLiteral("select CATEGORY_ID from JOURNAL where JOURNAL_ID = :JournalID"));
            SQLQuery->bind(QStringLiteral("JournalID"), JournalID);
            SQLQuery->open();
            if (SQLQuery->isEmpty()) {
                SetLastError(kNotAllowed, kCannotChange);
                return false;
            }
            // Read before the update, so the trail shows the category the entry leaves.
            const QString before = categoryNamed(*SQLQuery, SQLQuery->value(QStringLiteral("CATEGORY_ID")));

            SQLQuery->setSql(
                QStringLiteral("update JOURNAL set CATEGORY_ID = :CategoryID where JOURNAL_ID = :JournalID"));
            SQLQuery->bind(QStringLiteral("CategoryID"), CategoryID);
            SQLQuery->bind(QStringLiteral("JournalID"), JournalID);
            SQLQuery->exec();
            record(AuditTrail::ChangeCategory, JournalID, QVariant(), sides.accounts(), before,
                   categoryNamed(*SQLQuery, CategoryID));
            return true;
        },
        true);
}

// Removes a changeable entry: its tax share comes off the tax account, its postings go, each
// account gets the opposite of its posting, and then the journal row goes. For example, an income
// of 600 at 20 moves the tax balance by -120, the receiving side by -600 and the paying side by
// +600.
bool TAccounting::UndoTransaction(int JournalID, const std::optional<TEntrySeen> &Seen)
{
    return runOperation(
        [&] {
            EntrySides sides;
            if (!readChangeableSides(*this, JournalID, kCannotDelete, sides, Seen))
                return false;
            const double old = sides.receiving.amount;
            // The tax the entry booked goes with it.
            const EntryTax tax = readEntryTax(*SQLQuery, JournalID);
            // Described before anything is deleted, because the rows are gone afterwards.
            QString entry = describeEntry(*SQLQuery, JournalID, sides);
            if (tax.carried) {
                MoveBalance(*SQLQuery, tax.vatAccId, -tax.share(old));
                entry += QStringLiteral("; Tax: ") + AuditTrail::Money(std::fabs(tax.share(old)));
            }
            // The postings go before the balances move, keeping the postings-then-balances order.
            SQLQuery->setSql(QStringLiteral("delete from POSTINGS where JOURNAL_ID = :JournalID"));
            SQLQuery->bind(QStringLiteral("JournalID"), JournalID);
            SQLQuery->exec();
            for (const Side *s : sides.inPostingOrder())
                moveBalance(s->accId, s->accType, s == &sides.receiving ? -old : old);
            // The journal row goes last, once nothing refers to it.
            SQLQuery->setSql(QStringLiteral("delete from JOURNAL where JOURNAL_ID = :JournalID"));
            SQLQuery->bind(QStringLiteral("JournalID"), JournalID);
            SQLQuery->exec();
            record(AuditTrail::Undone, JournalID, QVariant(), sides.accounts(), entry, QString());
            dropReconciliation(JournalID, true);
            return true;
        },
        true);
}

// The categories below `CategoryID` and itself, each after the ones below
// it; "Uncategorized" is left out.
void TAccounting::collectSubtree(int CategoryID, int UncategorizedID, QSet<int> &path, QList<int> &order)
{
    // A parent chain that loops back would recurse for ever.
    if (path.contains(CategoryID))
        throw DbError(QStringLiteral("The categories below this one refer back to it; nothing was deleted."));
    // path holds only the chain from this call's root down to the current category, and is emptied
    // again on the way back.
    path.insert(CategoryID);

    // The children are collected into a list first, because the recursive calls reuse the shared
    // query and would overwrite the rows being walked.
    SQLQuery->setSql(QStringLiteral("select CATEGORY_ID from CATEGORIES where PARENT_CATEGORY = :ParentID"));
    SQLQuery->bind(QStringLiteral("ParentID"), CategoryID);
    SQLQuery->open();
    QList<int> children;
    for (SQLQuery->first(); !SQLQuery->eof(); SQLQuery->next())
        children << SQLQuery->text(QStringLiteral("CATEGORY_ID")).toInt();
    for (int child : std::as_const(children))
        collectSubtree(child, UncategorizedID, path, order);
    path.remove(CategoryID);

    // For A with children B and C, order becomes B, C, A. Uncategorized is skipped wherever it
    // sits in the tree, but its children are still collected.
    if (CategoryID != UncategorizedID)
        order << CategoryID;
}

// Deletes a category with every category below it and moves their entries and their debtors or
// creditors to the root "Uncategorized". Progress, when set, is called as (steps done, steps)
// while the entries move.
bool TAccounting::DeleteCategories(int CategoryID, const TProgress &Progress)
{
    const bool ok = runOperation(
        [&] {
            // The root category named "Uncategorized" takes what the deleted ones held.
            int uncategorized = -1;
            SQLQuery->setSql(
                QStringLiteral("select CATEGORY_ID, CATEGORY_TEXT from CATEGORIES where PARENT_CATEGORY is null"));
            SQLQuery->open();
            // Exact text match among the root categories; the first one found is used.
            for (SQLQuery->first(); !SQLQuery->eof() && uncategorized == -1; SQLQuery->next())
                if (SQLQuery->text(QStringLiteral("CATEGORY_TEXT")) == kUncategorized)
                    uncategorized = SQLQuery->value(QStringLiteral("CATEGORY_ID")).toInt();
            if (CategoryID == uncategorized) {
                SetLastError(kNotAllowed, QStringLiteral("Cannot Delete \"Uncategorized\" category."));
                return false;
            }
            if (uncategorized == -1) {
                SetLastError(
                    kNotAllowed,
                    QStringLiteral("Cannot delete Categories. Please add a category named \"Uncategorized\"."));
                return false;
            }

            // The subtree in the order it is deleted, children before their parent.
            QSet<int> path;
            QList<int> order;
            collectSubtree(CategoryID, uncategorized, path, order);
            // The same condition is used by the statements below, each binding the same ids
            // through BindIdList.
            const QString condition = IdListCondition(QStringLiteral("CATEGORY_ID"), QStringLiteral("C"), order.size());
            // Held until the deletion commits: a desk moving an entry into one
            // of them, or changing or deleting one, waits and then runs again.
            SQLQuery->setSql(QStringLiteral("select CATEGORY_ID from CATEGORIES where %1 with lock").arg(condition));
            BindIdList(*SQLQuery, QStringLiteral("C"), order);
            SQLQuery->open();
            // A count short of the list means a category of the subtree was deleted in the
            // meantime; the operation is refused rather than deleting what is left.
            if (SQLQuery->recordCount() != order.size()) {
                SetLastError(kNotAllowed, kCategoryGone.arg(CategoryID));
                return false;
            }

            // What the trail tells of each category, read before anything moves.
            struct Deleted
            {
                QString text;
                QString before;
                qint64 entries = 0;
                qint64 debts = 0;
            };
            // Keyed by category id; filled before any row changes, so the counts describe what is
            // about to move.
            QHash<int, Deleted> deleted;
            SQLQuery->setSql(
                QStringLiteral("select C.CATEGORY_ID, C.CATEGORY_TEXT, C.PARENT_CATEGORY, P.CATEGORY_TEXT as "
                               "PARENT_TEXT from CATEGORIES C left join CATEGORIES P on P.CATEGORY_ID = "
                               "C.PARENT_CATEGORY where %1")
                    .arg(IdListCondition(QStringLiteral("C.CATEGORY_ID"), QStringLiteral("C"), order.size())));
            BindIdList(*SQLQuery, QStringLiteral("C"), order);
            SQLQuery->open();
            for (SQLQuery->first(); !SQLQuery->eof(); SQLQuery->next()) {
                Deleted d;
                d.text = SQLQuery->text(QStringLiteral("CATEGORY_TEXT"));
                const QVariant id = SQLQuery->value(QStringLiteral("CATEGORY_ID"));
                const QVariant parent = SQLQuery->value(QStringLiteral("PARENT_CATEGORY"));
                d.before = AuditTrail::Named(d.text, id);
                if (!parent.isNull())
                    d.before += QStringLiteral(", under ")
                        + AuditTrail::Named(SQLQuery->text(QStringLiteral("PARENT_TEXT")), parent);
                deleted.insert(id.toInt(), d);
            }
            // One grouped count per table fills entries or debts through a member pointer;
            // categories without rows keep 0.
            for (const auto &[table, count] : {std::pair{QStringLiteral("JOURNAL"), &Deleted::entries},
                                               std::pair{QStringLiteral("DEBTORS_AND_CREDITORS"), &Deleted::debts}}) {
                SQLQuery->setSql(
                    QStringLiteral("select CATEGORY_ID, count(*) as ROWS_IN from %1 where %2 group by CATEGORY_ID")
                        .arg(table, condition));
                BindIdList(*SQLQuery, QStringLiteral("C"), order);
                SQLQuery->open();
                for (SQLQuery->first(); !SQLQuery->eof(); SQLQuery->next()) {
                    const int id = SQLQuery->value(QStringLiteral("CATEGORY_ID")).toInt();
                    if (deleted.contains(id))
                        deleted[id].*count = SQLQuery->value(QStringLiteral("ROWS_IN")).toLongLong();
                }
            }

            // Deleted in order, children before their parents, so no category is deleted while a
            // child still points at it.
            for (int categoryId : std::as_const(order)) {
                SQLQuery->setSql(QStringLiteral("delete from CATEGORIES where CATEGORY_ID = :CategoryID"));
                SQLQuery->bind(QStringLiteral("CategoryID"), categoryId);
                SQLQuery->exec();
            }

            // The entries of every deleted category move a range of journal
            // ids at a time: a range's pages are written once for all the
            // categories, and the caller learns how far the move has come.
            SQLQuery->setSql(QStringLiteral("select min(JOURNAL_ID) as LOW, max(JOURNAL_ID) as HIGH from JOURNAL"));
            // On an empty journal LOW is null and a single step covers everything.
            SQLQuery->open();
            const qint64 low = SQLQuery->value(QStringLiteral("LOW")).toLongLong();
            const qint64 high = SQLQuery->value(QStringLiteral("HIGH")).toLongLong();
            // For example, LOW 1 and HIGH 60000 give steps = 59999 / 25000 + 1 = 3. Step 0 covers
            // ids up to 25000, step 1 covers 25001 to 50000, and step 2 covers 50001 upwards.
            const int steps = SQLQuery->value(QStringLiteral("LOW")).isNull()
                ? 1
                : static_cast<int>((high - low) / kEntriesPerStep + 1);
            // Step k moves the entries from low + k steps on; the first and
            // the last step reach every id below and above, so no entry is
            // left behind.
            auto firstId = [&](int step) {
                return step == 0 ? std::numeric_limits<int>::min()
                                 : static_cast<int>(low + qint64(step) * kEntriesPerStep);
            };
            // The stepped update runs inside the callback handed to
            // DayTotals::MoveCategoryEntries, together with the deleted ids and the target
            // category.
            DayTotals::MoveCategoryEntries(AppData->SQLConnection, order, uncategorized, [&] {
                SQLQuery->setSql(QStringLiteral("update JOURNAL set CATEGORY_ID = :UncategorizedID where %1 "
                                                "and JOURNAL_ID between :Low and :High")
                                     .arg(condition));
                for (int step = 0; step < steps; ++step) {
                    SQLQuery->bind(QStringLiteral("UncategorizedID"), uncategorized);
                    BindIdList(*SQLQuery, QStringLiteral("C"), order);
                    SQLQuery->bind(QStringLiteral("Low"), firstId(step));
                    SQLQuery->bind(QStringLiteral("High"),
                                   step + 1 == steps ? std::numeric_limits<int>::max() : firstId(step + 1) - 1);
                    SQLQuery->exec();
                    if (Progress)
                        Progress(step + 1, steps);
                }
            });

            // Debtors and creditors move in one statement, without steps.
            SQLQuery->setSql(QStringLiteral("update DEBTORS_AND_CREDITORS set CATEGORY_ID = :UncategorizedID where %1")
                                 .arg(condition));
            SQLQuery->bind(QStringLiteral("UncategorizedID"), uncategorized);
            BindIdList(*SQLQuery, QStringLiteral("C"), order);
            SQLQuery->exec();

            const QString target = AuditTrail::Named(kUncategorized, uncategorized);
            for (int categoryId : std::as_const(order)) {
                const auto it = deleted.constFind(categoryId);
                if (it == deleted.constEnd())
                    continue;
                // One trail line per deleted category, children first, for example "Deleted; 3
                // entries and 1 debtor or creditor moved to Uncategorized (id 2)".
                record(AuditTrail::DeleteCategory, QVariant(), QVariant(), it->text, it->before,
                       QStringLiteral("Deleted; %1 and %2 moved to %3")
                           .arg(counted(it->entries, QStringLiteral("entry"), QStringLiteral("entries")),
                                counted(it->debts, QStringLiteral("debtor or creditor"),
                                        QStringLiteral("debtors or creditors")),
                                target));
            }
            return true;
        },
        true);
    // Cleared only after a commit, so the summary filters load again.
    if (ok)
        TransSmryFiltersLoaded = false;
    return ok;
}

bool TAccounting::SetCategoryType(int CategoryID, int TypeID)
{
    const bool ok = runOperation(
        [&] {
            // The category row is locked so that its old type, read here for the trail, is still
            // the one being replaced.
            SQLQuery->setSql(QStringLiteral(
                "select CATEGORY_TEXT, CATEGORY_TYPE_ID from CATEGORIES where CATEGORY_ID = :CategoryID with lock"));
            SQLQuery->bind(QStringLiteral("CategoryID"), CategoryID);
            SQLQuery->open();
            if (SQLQuery->isEmpty()) {
                SetLastError(QStringLiteral("Not Found"), QStringLiteral("Please select a category."));
                return false;
            }
            const QString text = SQLQuery->text(QStringLiteral("CATEGORY_TEXT"));
            const QVariant oldType = SQLQuery->value(QStringLiteral("CATEGORY_TYPE_ID"));
            // The values above are taken out before this call reuses the shared query.
            const QString before = categoryTypeNamed(*SQLQuery, oldType);

            SQLQuery->setSql(
                QStringLiteral("update CATEGORIES set CATEGORY_TYPE_ID = :TypeID where CATEGORY_ID = :CategoryID"));
            SQLQuery->bind(QStringLiteral("TypeID"), TypeID);
            SQLQuery->bind(QStringLiteral("CategoryID"), CategoryID);
            SQLQuery->exec();
            // A category that had no type counts as changed for any TypeID; an unchanged type
            // writes no trail line.
            if (oldType.isNull() || oldType.toInt() != TypeID)
                record(AuditTrail::CategoryType, QVariant(), QVariant(), text, before,
                       categoryTypeNamed(*SQLQuery, TypeID));
            return true;
        },
        true);
    if (ok)
        TransSmryFiltersLoaded = false;
    return ok;
}

bool TAccounting::SetAccountFlags(int AccID, int Flags, std::optional<int> SeenFlags)
{
    return runOperation(
        [&] {
            // Two flags in one column: a window that computed the new value
            // from what it showed must not undo another desk's change of the
            // other flag. The update goes first, so a desk holding the row
            // makes it conflict and run again; what it left tells whether
            // the flags were as seen.
            SQLQuery->setSql(SeenFlags ? QStringLiteral("update ACCOUNTS set FLAGS = :Flags "
                                                        "where ACC_ID = :AccID and FLAGS = :SeenFlags")
                                       : QStringLiteral("update ACCOUNTS set FLAGS = :Flags where ACC_ID = :AccID"));
            SQLQuery->bind(QStringLiteral("Flags"), Flags);
            SQLQuery->bind(QStringLiteral("AccID"), AccID);
            if (SeenFlags)
                SQLQuery->bind(QStringLiteral("SeenFlags"), *SeenFlags);
            // With SeenFlags, the update matches nothing when the stored flags differ from what
            // the window showed. For example, seen 1, stored 3 and Flags 0 write nothing, the
            // check below finds 3 instead of 0, and the call is refused. When the stored flags
            // already equal Flags, the call succeeds whatever SeenFlags was.
            SQLQuery->exec();
            SQLQuery->setSql(QStringLiteral("select FLAGS from ACCOUNTS where ACC_ID = :AccID"));
            SQLQuery->bind(QStringLiteral("AccID"), AccID);
            SQLQuery->open();
            // A missing account reads empty and is refused the same way.
            if (SQLQuery->isEmpty() || SQLQuery->value(QStringLiteral("FLAGS")).toInt() != Flags) {
                SetLastError(kNotAllowed, kAccountChanged.arg(AccID));
                return false;
            }
            return true;
        },
        true);
}

bool TAccounting::AddUser(const QString &UserName, const QString &Password, int UserType)
{
    // Only a logged-in user of type 0 may add users.
    if (LoggedUserType != 0) {
        SetLastError(kNotAllowed, QStringLiteral("Only an Administrator can add Users."));
        return false;
    }
    // A name or password made only of blanks is refused; otherwise both are stored as typed,
    // without trimming.
    if (UserName.trimmed().isEmpty() || Password.trimmed().isEmpty()) {
        SetLastError(kDataValidation, QStringLiteral("Please enter the Username and the Password."));
        return false;
    }
    if (!fitsColumn(UserName, ColumnLength::UserName, QStringLiteral("The user name")))
        return false;
    return runOperation(
        [&] {
            lockNames(UniqueNames::Users);
            // count(*) always returns one row, so the value can be read without an emptiness
            // check.
            SQLQuery->setSql(QStringLiteral("select count(*) as USERS from MULTIUSER where USERNAME = :Name"));
            SQLQuery->bind(QStringLiteral("Name"), UserName);
            SQLQuery->open();
            if (SQLQuery->value(QStringLiteral("USERS")).toInt() > 0) {
                SetLastError(QStringLiteral("Already Exist"), QStringLiteral("This User already Exists."));
                return false;
            }
            // Inserts by column position: name, hashed password and type, in the table's column
            // order.
            SQLQuery->setSql(QStringLiteral("insert into MULTIUSER values (:Name, :Pass, :Type)"));
            SQLQuery->bind(QStringLiteral("Name"), UserName);
            SQLQuery->bind(QStringLiteral("Pass"), HashPassword(Password));
            SQLQuery->bind(QStringLiteral("Type"), UserType);
            SQLQuery->exec();
            // Never the password nor its hash: the trail is read by others.
            record(AuditTrail::UserAdded, QVariant(), QVariant(), UserName, QString(),
                   UserType == 0       ? QStringLiteral("Administrator")
                       : UserType == 1 ? QStringLiteral("User")
                                       : QStringLiteral("Unknown (%1)").arg(UserType));
            return true;
        },
        false);
}

bool TAccounting::ChangePassword(const QString &UserName, const QString &Password)
{
    // Only an empty user name is refused here; the password must contain more than blanks.
    if (UserName.isEmpty() || Password.trimmed().isEmpty()) {
        SetLastError(kDataValidation, QStringLiteral("Please enter the Username and the new Password."));
        return false;
    }
    // A type 0 user may change anyone's password; any other user only their own.
    if (LoggedUserType != 0 && UserName != LoggedUserName) {
        SetLastError(kNotAllowed, QStringLiteral("You can change only your own Password."));
        return false;
    }
    return runOperation(
        [&] {
            SQLQuery->setSql(QStringLiteral("update MULTIUSER set USERPASS = :Pass where USERNAME = :Name"));
            SQLQuery->bind(QStringLiteral("Pass"), HashPassword(Password));
            SQLQuery->bind(QStringLiteral("Name"), UserName);
            // exec returns the number of rows changed; 0 means there is no such user, and the call
            // is refused without writing a trail line.
            if (SQLQuery->exec() == 0) {
                SetLastError(QStringLiteral("Not Found"), QStringLiteral("This User not found."));
                return false;
            }
            record(AuditTrail::PasswordChanged, QVariant(), QVariant(), UserName, QString(), QString());
            return true;
        },
        false);
}
