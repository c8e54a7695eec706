/*
 * Decides, for each statement line, whether the account already holds it, which unreconciled entry
 * it matches, or what new booking it should get, and turns the kept lines into a booking. propose
 * runs the steps in a fixed order. Known, duplicate and zero lines are marked first, then
 * matchEntries pairs lines with entries of equal amount. Lines still open are then tried as debtor
 * or creditor payments and then as a payee seen before, and a last pass flags lines whose day and
 * amount came in before. Each step changes only lines still Unknown, so an earlier status is never
 * overwritten. Debtor and creditor names are read once per matcher and kept in m_debCre.
 */
#include "StatementMatcher.h"

#include "Accounting.h"
#include "BalanceRule.h"
#include "Db.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <tuple>

bool TLineProposal::confident() const
{
    // A LooksImported line is never confident, even when Matched, so it waits for the user;
    // Ambiguous and Unknown lines never are.
    return (status == Matched || status == KnownPayee || status == DebtorOrCreditor) && !LooksImported && ready();
}

bool TLineProposal::bookable() const
{
    return status != AlreadyImported && status != DuplicateInFile && status != ZeroAmount;
}

bool TLineProposal::ready() const
{
    if (!bookable())
        return false;
    switch (kind) {
    case TStatementLineBooking::Match:
        // An Ambiguous line has kind Match but JournalID 0 until the user picks one of its
        // Candidates, so it is not ready before that.
        return JournalID > 0;
    case TStatementLineBooking::Income:
    case TStatementLineBooking::Expense:
        // A KnownPayee line brings both ids from the earlier entry; an Unknown line needs the user
        // to set them.
        return OtherAccID > 0 && CategoryID > 0;
    case TStatementLineBooking::DebtorPayment:
    case TStatementLineBooking::CreditorPayment:
        return DebCreID > 0;
    }
    return false;
}

QString TLineProposal::describe() const
{
    // The warning comes first, so a narrow column still shows it.
    if (LooksImported && bookable())
        return QStringLiteral("Imported before? A line of this day and amount came in earlier. ") + describeBooking();
    return describeBooking();
}

QString TLineProposal::describeBooking() const
{
    if (status == AlreadyImported)
        return QStringLiteral("Already imported");
    if (status == DuplicateInFile)
        return QStringLiteral("Same bank id as a line above: left out");
    if (status == ZeroAmount)
        return QStringLiteral("No money moved: nothing to book");
    // Once the user sets a JournalID, the ambiguous line falls through and is described as a
    // match.
    if (status == Ambiguous && JournalID <= 0) {
        QStringList ids;
        for (int id : Candidates)
            ids << QString::number(id);
        return QStringLiteral("Ambiguous: entries %1 agree equally; choose one").arg(ids.join(QStringLiteral(", ")));
    }
    switch (kind) {
    case TStatementLineBooking::Match:
        return QStringLiteral("Matches ") + EntryText;
    case TStatementLineBooking::Income:
    case TStatementLineBooking::Expense: {
        const QString what = kind == TStatementLineBooking::Income ? QStringLiteral("New income")
                                                                   : QStringLiteral("New expense");
        if (!ready())
            return what + QStringLiteral(": choose the account and category");
        return QStringLiteral("%1: %2 / %3").arg(what, OtherAccName, CategoryText);
    }
    case TStatementLineBooking::DebtorPayment:
        return QStringLiteral("Payment of debtor ") + DebCreName;
    case TStatementLineBooking::CreditorPayment:
        return QStringLiteral("Payment to creditor ") + DebCreName;
    }
    return QString();
}

TStatementMatcher::TStatementMatcher(DbConnection &db, int dayWindow)
    : m_db(db)
    , m_dayWindow(dayWindow)
{
}

QList<TLineProposal> TStatementMatcher::propose(int AccID, const QList<TStatementLine> &lines,
                                                const std::function<bool(qsizetype)> &step)
{
    // Three passes over the lines, told as one count.
    auto going = [&](qsizetype pass, qsizetype i) {
        return !step || i % 100 != 0 || step(pass * lines.size() + i);
    };
    QList<TLineProposal> out(lines.size());
    Query q(m_db);
    q.setSql(QStringLiteral("select 1 from STATEMENT_LINES where ACC_ID = :AccID and FINGERPRINT = :Fingerprint"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!going(0, i))
            return out;
        // Duplicate and zero lines skip the database check, and their status keeps them out of
        // every later step.
        if (lines.at(i).DuplicateInFile) {
            out[i].status = TLineProposal::DuplicateInFile;
            continue;
        }
        if (Cents(lines.at(i).Amount) == 0) {
            out[i].status = TLineProposal::ZeroAmount;
            continue;
        }
        q.bind(QStringLiteral("AccID"), AccID);
        q.bind(QStringLiteral("Fingerprint"), lines.at(i).Fingerprint);
        // The fingerprint finds lines already taken from this or an overlapping file; an
        // AlreadyImported line is not bookable, so the later passes leave it alone.
        q.open();
        if (!q.isEmpty())
            out[i].status = TLineProposal::AlreadyImported;
    }

    // Gets no progress calls, so a stop cannot fall inside it.
    matchEntries(AccID, lines, out);

    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!going(1, i))
            return out;
        TLineProposal &p = out[i];
        if (p.status != TLineProposal::Unknown)
            continue;
        const TStatementLine &line = lines.at(i);
        // Zero amounts were marked earlier, so each line here has a sign. This kind stays as the
        // fallback when neither search succeeds.
        p.kind = line.Amount > 0 ? TStatementLineBooking::Income : TStatementLineBooking::Expense;
        if (!findDebtorOrCreditor(line, p))
            findKnownPayee(AccID, line, p);
    }

    // Same day and an amount within half a cent, whatever the fingerprint: this catches a line
    // imported before under another bank id.
    q.setSql(
        QStringLiteral("select 1 from STATEMENT_LINES where ACC_ID = :AccID and LINE_DATE = :LineDate and "
                       "abs(AMOUNT - :Amount) < 0.005"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!going(2, i))
            return out;
        // Every bookable line except a Matched one is checked, Ambiguous lines included.
        if (!out.at(i).bookable() || out.at(i).status == TLineProposal::Matched)
            continue;
        q.bind(QStringLiteral("AccID"), AccID);
        q.bind(QStringLiteral("LineDate"), lines.at(i).Date);
        q.bind(QStringLiteral("Amount"), lines.at(i).Amount);
        q.open();
        out[i].LooksImported = !q.isEmpty();
    }
    return out;
}

// One to one: the pairs of line and entry with the same amount are taken
// nearest date first; a line with two free entries at its nearest distance
// is left for the user.
void TStatementMatcher::matchEntries(int AccID, const QList<TStatementLine> &lines, QList<TLineProposal> &out)
{
    // The date range of the lines still Unknown, widened by the day window on each side, bounds
    // the entries read; with no such line nothing is queried.
    QDate first;
    QDate last;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (out.at(i).status != TLineProposal::Unknown)
            continue;
        const QDate d = lines.at(i).Date;
        first = !first.isValid() || d < first ? d : first;
        last = !last.isValid() || d > last ? d : last;
    }
    if (!first.isValid())
        return;

    Query q(m_db);
    // Entries already reconciled on this account are left out, so they are never offered as a
    // match again.
    q.setSql(QStringLiteral(
        "select P.JOURNAL_ID, P.AMOUNT, J.JOURNAL_DATE, J.INVOICE_NO from POSTINGS P "
        "join JOURNAL J on J.JOURNAL_ID = P.JOURNAL_ID where P.ACC_ID = :AccID and J.JOURNAL_DATE between :FromDate "
        "and :ToDate and not exists (select 1 from RECONCILED R where R.JOURNAL_ID = P.JOURNAL_ID and R.ACC_ID = "
        "P.ACC_ID) order by P.JOURNAL_ID"));
    q.bind(QStringLiteral("AccID"), AccID);
    q.bind(QStringLiteral("FromDate"), first.addDays(-m_dayWindow));
    q.bind(QStringLiteral("ToDate"), last.addDays(m_dayWindow));
    q.open();
    struct Entry
    {
        int id;
        qint64 cents;
        QDate date;
        QString invoice;
    };
    QList<Entry> entries;
    for (q.first(); !q.eof(); q.next())
        entries.append({q.value(QStringLiteral("JOURNAL_ID")).toInt(),
                        Cents(q.value(QStringLiteral("AMOUNT")).toDouble()),
                        q.value(QStringLiteral("JOURNAL_DATE")).toDate(), q.text(QStringLiteral("INVOICE_NO"))});

    struct Pair
    {
        qint64 distance;
        qsizetype line;
        qsizetype entry;
    };
    QList<Pair> pairs;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (out.at(i).status != TLineProposal::Unknown)
            continue;
        const qint64 cents = Cents(lines.at(i).Amount);
        for (qsizetype e = 0; e < entries.size(); ++e) {
            // An entry pairs with a line when the cents are equal and the dates are at most the
            // window apart, either way; with a window of 4, a gap of 2 days pairs.
            const qint64 distance = std::abs(lines.at(i).Date.daysTo(entries.at(e).date));
            if (entries.at(e).cents == cents && distance <= m_dayWindow)
                pairs.append({distance, i, e});
        }
    }
    // Sorting by distance, then line, then entry fixes the order of the greedy pass below: the
    // closest pairs claim their entries first, and ties go to the earlier line.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) {
        return std::tie(a.distance, a.line, a.entry) < std::tie(b.distance, b.line, b.entry);
    });

    QSet<qsizetype> decided;
    QSet<qsizetype> taken;
    for (const Pair &pair : std::as_const(pairs)) {
        if (decided.contains(pair.line) || taken.contains(pair.entry))
            continue;
        // Collects the entries still free at this line's best distance. A closer line may already
        // have taken a rival, which leaves this line unambiguous.
        QList<qsizetype> equal;
        for (const Pair &other : std::as_const(pairs))
            if (other.line == pair.line && other.distance == pair.distance && !taken.contains(other.entry))
                equal << other.entry;
        // The line is decided even when ambiguous, and its candidates stay free for other lines.
        // For example, two 50.00 entries each one day from the line make it Ambiguous with both
        // ids.
        decided.insert(pair.line);
        TLineProposal &p = out[pair.line];
        p.kind = TStatementLineBooking::Match;
        if (equal.size() > 1) {
            p.status = TLineProposal::Ambiguous;
            for (qsizetype e : std::as_const(equal))
                p.Candidates << entries.at(e).id;
            continue;
        }
        // Only an unambiguous match takes its entry, so no entry is matched to two lines.
        taken.insert(pair.entry);
        const Entry &entry = entries.at(pair.entry);
        p.status = TLineProposal::Matched;
        p.JournalID = entry.id;
        p.EntryText = QStringLiteral("entry %1 of %2").arg(entry.id).arg(entry.date.toString(Qt::ISODate));
        if (!entry.invoice.isEmpty())
            p.EntryText += QStringLiteral(" (%1)").arg(entry.invoice);
    }
}

void TStatementMatcher::readDebtorsAndCreditors()
{
    // Set before reading, so the table is read at most once per matcher; names added to it later
    // are not seen.
    m_debCreRead = true;
    Query q(m_db);
    q.setSql(QStringLiteral("select DEB_CRE_ID, NAME, IS_DEBTOR from DEBTORS_AND_CREDITORS"));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const QString name = q.text(QStringLiteral("NAME")).simplified();
        // Names that are blank after simplifying are dropped and never tried.
        if (!name.isEmpty())
            m_debCre.append({q.value(QStringLiteral("DEB_CRE_ID")).toInt(), name,
                             q.value(QStringLiteral("IS_DEBTOR")).toInt() == 1});
    }
}

// Money in from a debtor or out to a creditor whose whole name is in the
// text; the longest name found wins.
bool TStatementMatcher::findDebtorOrCreditor(const TStatementLine &line, TLineProposal &p)
{
    if (!m_debCreRead)
        readDebtorsAndCreditors();
    const bool in = line.Amount > 0;
    const QString text = line.Payee + u' ' + line.Description;
    const DebCre *best = nullptr;
    for (const DebCre &d : std::as_const(m_debCre)) {
        // Debtors are tried only for money in and creditors only for money out. Names no longer
        // than the best found so far are skipped before a regex is built.
        if (d.isDebtor != in || (best && best->name.size() >= d.name.size()))
            continue;
        // The escaped name must stand as whole words: "Ann" matches "Paid Ann Lee" but not
        // "Annex".
        const QRegularExpression word(QStringLiteral("(^|\\W)%1($|\\W)").arg(QRegularExpression::escape(d.name)),
                                      QRegularExpression::CaseInsensitiveOption);
        if (word.match(text).hasMatch())
            best = &d;
    }
    if (!best)
        return false;
    p.status = TLineProposal::DebtorOrCreditor;
    p.kind = in ? TStatementLineBooking::DebtorPayment : TStatementLineBooking::CreditorPayment;
    p.DebCreID = best->id;
    p.DebCreName = best->name;
    return true;
}

// The newest earlier line whose payee or description is this line's payee
// (or, without one, its description), whose entry still stands and moved
// money the same way.
bool TStatementMatcher::findKnownPayee(int AccID, const TStatementLine &line, TLineProposal &p)
{
    const bool byPayee = !line.Payee.isEmpty();
    // Upper-casing on both sides makes case irrelevant, but only this side is simplified, so
    // spacing in the stored text must agree exactly.
    const QString key = (byPayee ? line.Payee : line.Description).simplified().toUpper();
    if (key.isEmpty())
        return false;
    Query q(m_db);
    // Only lines booked to an entry count, from any account, newest first, so the most recent
    // booking under this text is tried first.
    q.setSql(
        QStringLiteral("select SL.JOURNAL_ID, SL.AMOUNT from STATEMENT_LINES SL where SL.JOURNAL_ID is not null "
                       "and (upper(SL.PAYEE) = :TextKey or upper(SL.DESCRIPTION) = :TextKey) "
                       "order by SL.LINE_DATE desc, SL.LINE_ID desc"));
    q.bind(QStringLiteral("TextKey"), key);
    q.open();
    const bool in = line.Amount > 0;
    const TMandatoryAccounts mandatory = [&] {
        Query find(m_db);
        return ReadMandatoryAccounts(find);
    }();
    Query entry(m_db);
    entry.setSql(QStringLiteral(
        "select P.ACC_ID, A.ACC_TYPE, A.ACC_NAME, J.CATEGORY_ID, C.CATEGORY_TEXT from POSTINGS P "
        "join JOURNAL J on J.JOURNAL_ID = P.JOURNAL_ID left join ACCOUNTS A on A.ACC_ID = P.ACC_ID "
        "left join CATEGORIES C on C.CATEGORY_ID = J.CATEGORY_ID where P.JOURNAL_ID = :JournalID and P.ACC_ID <> "
        ":AccID order by P.POSTING_ID"));
    for (q.first(); !q.eof(); q.next()) {
        // Earlier lines whose sign differs from this line's are skipped.
        if ((q.value(QStringLiteral("AMOUNT")).toDouble() > 0) != in)
            continue;
        entry.bind(QStringLiteral("JournalID"), q.value(QStringLiteral("JOURNAL_ID")));
        entry.bind(QStringLiteral("AccID"), AccID);
        entry.open();
        for (entry.first(); !entry.eof(); entry.next()) {
            const int accId = entry.value(QStringLiteral("ACC_ID")).toInt();
            const QVariant type = entry.value(QStringLiteral("ACC_TYPE"));
            const int wanted = in ? AccountType::Income : AccountType::Expenses;
            // The other posting must be on an income account for money in, or an expense account
            // for money out, and not the mandatory debtors or creditors account. A posting without
            // a known account has a null type and is passed over.
            if (type.isNull() || type.toInt() != wanted || accId == mandatory.Debtors || accId == mandatory.Creditors)
                continue;
            p.status = TLineProposal::KnownPayee;
            p.OtherAccID = accId;
            p.OtherAccName = entry.text(QStringLiteral("ACC_NAME"));
            p.CategoryID = entry.value(QStringLiteral("CATEGORY_ID")).toInt();
            p.CategoryText = entry.text(QStringLiteral("CATEGORY_TEXT"));
            // The first fitting posting of the newest fitting line decides. CATEGORY_ID reads as 0
            // when the entry has none, which leaves the proposal not ready.
            return true;
        }
    }
    return false;
}

TStatementBooking StatementBookingOf(int AccID, const TStatementFile &file, const QString &fileName,
                                     const QList<TStatementLine> &lines, const QList<TLineProposal> &proposals,
                                     const std::function<bool(qsizetype)> &chosen)
{
    TStatementBooking booking;
    booking.AccID = AccID;
    booking.ClosingBalance = file.ClosingBalance;
    booking.StatementDate = file.ClosingDate;
    booking.FileName = QFileInfo(fileName).fileName();
    // Lines and proposals are walked in step; any extra items in the longer list are ignored.
    for (qsizetype i = 0; i < lines.size() && i < proposals.size(); ++i) {
        const TLineProposal &p = proposals.at(i);
        // A line is taken only when it is ready and, if chosen is given, chosen answers true for
        // it; without chosen, every ready line is taken.
        if (!p.ready() || (chosen && !chosen(i)))
            continue;
        const TStatementLine &line = lines.at(i);
        TStatementLineBooking b;
        b.kind = p.kind;
        b.Fingerprint = line.Fingerprint;
        b.Date = line.Date;
        b.Amount = line.Amount;
        b.Payee = line.Payee;
        b.Description = line.Description;
        b.Reference = line.Reference;
        b.JournalID = p.JournalID;
        b.OtherAccID = p.OtherAccID;
        b.CategoryID = p.CategoryID;
        b.DebCreID = p.DebCreID;
        b.LineNo = line.LineNo;
        booking.Lines << b;
        // Stays the file's closing date when there is one. Otherwise it becomes the latest date
        // among the taken lines, so lines of the 3rd and 9th give the 9th; with no taken line and
        // no closing date it stays invalid.
        if (!booking.StatementDate.isValid() || line.Date > booking.StatementDate)
            booking.StatementDate = file.ClosingDate.isValid() ? file.ClosingDate : line.Date;
    }
    return booking;
}
