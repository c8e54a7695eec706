/*
 * Writes a period of the books as a plain-text double-entry journal for the ledger tools, through
 * a TExportFile, so a failed run leaves an existing file untouched. readBook() gives every account
 * a unique colon-separated name and collects the tax rates. movementsAfter() measures how far each
 * balance moved after a date, so present balances can be wound back to the period's start and end.
 * writeLedger() writes the account declarations, an opening entry, each entry of the period
 * through Writer, and a final rounding entry that brings every account to its balance at the end
 * of the period. Amounts are whole cents in the journal's sign, which LedgerSign flips for income
 * and tax accounts.
 */
#include "Ledger.h"

#include "Accounting.h"
#include "ExportFile.h"
#include "Log.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Entries are read a few weeks at a time, so a long period is never held
// in memory whole.
constexpr int kWindowDays = 31;
// Postings line up in columns: account names are padded to kNameWidth and amounts are
// right-aligned in kAmountWidth characters.
constexpr int kNameWidth = 44;
constexpr int kAmountWidth = 14;

// Only this file uses these counter-accounts. The opening entry balances against the first, and an
// entry whose postings do not sum to zero balances against the second.
const QString kOpeningAccount = QStringLiteral("Equity:Opening Balances");
const QString kUnbalancedAccount = QStringLiteral("Equity:Unbalanced Entries");

struct Account
{
    // ACC_TYPE as stored; rootOf() and LedgerSign() read it.
    int type = 0;
    // The full journal name, such as Assets:Bank:Current, unique among the book's accounts
    // regardless of case.
    QString name;
    // ACC_BALANCE as the program holds it now, in the program's sign, not the journal's.
    double balance = 0;
};

struct Book
{
    QHash<int, Account> accounts;
    // Fixes the order of declarations, opening postings and rounding postings, which iterating the
    // QHash would not.
    QList<int> order;         // by ACC_ID
    QHash<int, double> rates; // tax rate of each tax account
};

// Blanks and control characters become one blank; nothing at either end.
QString plain(const QString &text)
{
    // Example: "  Office\t\n rent " becomes "Office rent". A run of blanks only sets a flag, and
    // one blank is written before the next visible character, never at the start or the end.
    QString out;
    bool blank = false;
    for (QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c.unicode() < 0x20) {
            blank = true;
            continue;
        }
        if (blank && !out.isEmpty())
            out += u' ';
        blank = false;
        out += c;
    }
    return out;
}

// A name the ledger tools read as one account: no colon (it would open a
// sub-account), no semicolon (a comment in ledger), no run of blanks (the
// end of the name).
QString leafName(const QString &name)
{
    QString s = plain(name);
    // Example: "Tax: standard" becomes "Tax- standard".
    s.replace(u':', u'-');
    s.replace(u';', u',');
    return s;
}

QString rootOf(int type)
{
    // Types 0 to 4 have roots of their own, and every other value falls under Assets:Other.
    switch (type) {
    case 0:
        return QStringLiteral("Income");
    case 1:
        return QStringLiteral("Expenses");
    case 2:
        return QStringLiteral("Assets:Bank");
    case 3:
        return QStringLiteral("Assets:Cash");
    case 4:
        return QStringLiteral("Liabilities:Tax");
    default:
        return QStringLiteral("Assets:Other");
    }
}

Book readBook(DbConnection &db)
{
    Book book;
    Query q(db);
    const TMandatoryAccounts mandatory = ReadMandatoryAccounts(q);
    q.setSql(QStringLiteral("select ACC_ID, ACC_NAME, ACC_TYPE, ACC_BALANCE from ACCOUNTS order by ACC_ID"));
    q.open();
    QSet<QString> taken;
    for (q.first(); !q.eof(); q.next()) {
        const int id = q.value(QStringLiteral("ACC_ID")).toInt();
        Account a;
        a.type = q.value(QStringLiteral("ACC_TYPE")).toInt();
        a.balance = q.value(QStringLiteral("ACC_BALANCE")).toDouble();
        // Money lent and borrowed is owed, not earned or spent.
        const QString root = id == mandatory.Debtors ? QStringLiteral("Assets")
            : id == mandatory.Creditors              ? QStringLiteral("Liabilities")
                                                     : rootOf(a.type);
        QString leaf = leafName(q.value(QStringLiteral("ACC_NAME")).toString());
        // A name that is blank, or only control characters, is replaced by one built from the id.
        if (leaf.isEmpty())
            leaf = QStringLiteral("Account %1").arg(id);
        a.name = root + u':' + leaf;
        // Two names that read alike are told apart by their ids.
        if (taken.contains(a.name.toCaseFolded()))
            a.name += QStringLiteral(" #%1").arg(id);
        // The suffixed name is recorded too. Because ids ascend, the lowest id keeps the plain
        // name: "Bank" with id 3 and "bank" with id 7, both of type 2, become Assets:Bank:Bank and
        // Assets:Bank:bank #7.
        taken.insert(a.name.toCaseFolded());
        book.accounts.insert(id, a);
        book.order << id;
    }
    // Rates are percentages keyed by tax account id; taxShare() divides them by 100.
    q.setSql(QStringLiteral("select ACC_ID, VAT from VAT_DATA"));
    q.open();
    for (q.first(); !q.eof(); q.next())
        book.rates.insert(q.value(QStringLiteral("ACC_ID")).toInt(), q.value(QStringLiteral("VAT")).toDouble());
    return book;
}

qint64 cents(double value)
{
    // llround rounds half away from zero: 0.125 becomes 13 cents and -0.125 becomes -13.
    return std::llround(value * 100);
}

QString amountText(qint64 cents)
{
    // The digits are built from the magnitude with the sign put in front, so -1205 gives "-12.05"
    // and 5 gives "0.05", with no thousands separators.
    const qint64 whole = std::abs(cents) / 100;
    const qint64 part = std::abs(cents) % 100;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(whole)
        .arg(part, 2, 10, QLatin1Char('0'));
}

// The tax share as the engine booked it: up on the tax account for an
// income, down for an expense; nothing for any other kind of entry.
double taxShare(const Book &book, int taxAccount, int transactionType, double amount)
{
    const auto rate = book.rates.constFind(taxAccount);
    // No rate, or a rate for an id that is no longer an account, gives no share.
    if (rate == book.rates.constEnd() || !book.accounts.contains(taxAccount))
        return 0;
    // Example: 200 received at rate 20 gives 40 for an income, -40 for an expense and 0 for any
    // other type.
    const double share = amount * *rate / 100;
    return transactionType == 0 ? share : transactionType == 1 ? -share : 0;
}

// How the program moved each account's balance with the entries dated after `after`.
QHash<int, double> movementsAfter(DbConnection &db, const Book &book, const QDate &after)
{
    QHash<int, double> moved;
    Query q(db);
    // Posting totals per account for entries strictly after the date, turned into the program's
    // sign by LedgerSign. Accounts missing from the book are skipped.
    q.setSql(
        QStringLiteral("select P.ACC_ID, sum(P.AMOUNT) as TOTAL from JOURNAL J "
                       "join POSTINGS P on P.JOURNAL_ID = J.JOURNAL_ID "
                       "where J.JOURNAL_DATE > :After group by P.ACC_ID"));
    q.bind(QStringLiteral("After"), after);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const int id = q.value(QStringLiteral("ACC_ID")).toInt();
        if (book.accounts.contains(id))
            moved[id] += LedgerSign(book.accounts[id].type) * q.value(QStringLiteral("TOTAL")).toDouble();
    }
    // Tax shares are not postings, so they are rebuilt from the positive postings of each tax
    // account and entry type, just as write() takes each entry's share of its received amount.
    // Applying the rate once to a sum can differ from rounding each entry; the rounding entry in
    // writeLedger() absorbs that.
    q.setSql(
        QStringLiteral("select J.VAT_ACC_ID, J.TRANSACTION_TYPE, sum(P.AMOUNT) as TOTAL from JOURNAL J "
                       "join POSTINGS P on P.JOURNAL_ID = J.JOURNAL_ID and P.AMOUNT > 0 "
                       "where J.VAT_ACC_ID is not null and J.JOURNAL_DATE > :After "
                       "group by J.VAT_ACC_ID, J.TRANSACTION_TYPE"));
    q.bind(QStringLiteral("After"), after);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const int tax = q.value(QStringLiteral("VAT_ACC_ID")).toInt();
        moved[tax] += taxShare(book, tax, q.value(QStringLiteral("TRANSACTION_TYPE")).toInt(),
                               q.value(QStringLiteral("TOTAL")).toDouble());
    }
    return moved;
}

// Values for a tag or a description: one line, and no comma, which ends a
// tag's value in hledger.
QString tagValue(const QString &text)
{
    QString s = plain(text);
    // Example: "a, b" becomes "a; b".
    s.replace(u',', u';');
    return s;
}

class Journal
{
public:
    explicit Journal(QFile &file)
        : m_out(file)
    {
    }

    // Each line goes out as UTF-8 ending in a bare newline, through the chunked writer. A write
    // failure shows only when flush() is called.
    void line(const QString &text) { m_out.append(text.toUtf8() + '\n'); }

    void posting(const QString &account, qint64 amount, const QString &comment = {})
    {
        QString text = QStringLiteral("    ") + account;
        // At least two blanks always separate a name from its amount, which is how the ledger
        // tools find where the name ends; a 50-character name gets exactly two.
        text += QString(std::max(2, kNameWidth - static_cast<int>(account.size())), u' ');
        text += amountText(amount).rightJustified(kAmountWidth);
        if (!comment.isEmpty())
            text += QStringLiteral("  ; ") + comment;
        line(text);
    }

    bool flush() { return m_out.flush(); }

private:
    TChunkedWriter m_out;
};

QString dateText(const QDate &date)
{
    // ISO form, year first.
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

struct Posting
{
    int account;
    double amount;
};

struct Entry
{
    // 0 means no entry has been read yet; entries() writes the pending entry only when this is
    // non-zero.
    int id = 0;
    QDate date;
    int type = 0;
    QString invoice;
    QString user;
    QString category;
    // VAT_ACC_ID, or -1 when the entry has none.
    int taxAccount = -1;
    QList<Posting> postings;
};

class Writer
{
public:
    Writer(DbConnection &db, const Book &book, Journal &out)
        : m_db(db)
        , m_book(book)
        , m_out(out)
    {
    }

    // The period's entries, by date and number; the cents each account got.
    void entries(const QDate &from, const QDate &to)
    {
        Query q(m_db);
        QDate start = from;
        // Each window covers at most kWindowDays days, from start to start + 30. The loop ends
        // when no entry lies after the window up to `to`, because a null NEXT_DATE converts to an
        // invalid QDate.
        while (start.isValid() && start <= to) {
            const QDate end = std::min(to, start.addDays(kWindowDays - 1));
            q.setSql(QStringLiteral(
                "select J.JOURNAL_ID, J.JOURNAL_DATE, J.TRANSACTION_TYPE, J.INVOICE_NO, J.USERNAME, J.VAT_ACC_ID, "
                "C.CATEGORY_TEXT, P.ACC_ID, P.AMOUNT from JOURNAL J "
                "left join CATEGORIES C on C.CATEGORY_ID = J.CATEGORY_ID "
                "left join POSTINGS P on P.JOURNAL_ID = J.JOURNAL_ID "
                "where J.JOURNAL_DATE between :FromDate and :ToDate "
                "order by J.JOURNAL_DATE, J.JOURNAL_ID, P.POSTING_ID"));
            q.bind(QStringLiteral("FromDate"), start);
            q.bind(QStringLiteral("ToDate"), end);
            q.open();
            // All rows of one entry share its date, so an entry never spans two windows, and the
            // pending entry can be written when its window ends.
            Entry entry;
            for (q.first(); !q.eof(); q.next()) {
                const int id = q.value(QStringLiteral("JOURNAL_ID")).toInt();
                // Rows arrive grouped by entry, so a change of JOURNAL_ID closes the previous one.
                if (id != entry.id) {
                    if (entry.id)
                        write(entry);
                    entry = Entry();
                    entry.id = id;
                    entry.date = q.value(QStringLiteral("JOURNAL_DATE")).toDate();
                    entry.type = q.value(QStringLiteral("TRANSACTION_TYPE")).toInt();
                    entry.invoice = q.text(QStringLiteral("INVOICE_NO"));
                    entry.user = q.text(QStringLiteral("USERNAME"));
                    entry.category = q.text(QStringLiteral("CATEGORY_TEXT"));
                    const QVariant tax = q.value(QStringLiteral("VAT_ACC_ID"));
                    entry.taxAccount = tax.isNull() ? -1 : tax.toInt();
                }
                const QVariant account = q.value(QStringLiteral("ACC_ID"));
                // The left join gives an entry without postings a single row with a null ACC_ID.
                // Such an entry is still written, with its header only.
                if (!account.isNull())
                    entry.postings << Posting{account.toInt(), q.value(QStringLiteral("AMOUNT")).toDouble()};
            }
            if (entry.id)
                write(entry);
            // The next window starts at the next entry, past any empty stretch.
            q.setSql(
                QStringLiteral("select min(JOURNAL_DATE) as NEXT_DATE from JOURNAL "
                               "where JOURNAL_DATE > :After and JOURNAL_DATE <= :ToDate"));
            q.bind(QStringLiteral("After"), end);
            q.bind(QStringLiteral("ToDate"), to);
            q.open();
            start = q.value(QStringLiteral("NEXT_DATE")).toDate();
        }
    }

    // Cents written per account, virtual tax postings included; writeLedger() compares them with
    // the expected end balances.
    QHash<int, qint64> written;

private:
    QString nameOf(int account) const
    {
        const auto it = m_book.accounts.constFind(account);
        // An id with no account gets a name of its own rather than being dropped, so the entry
        // still sums as read.
        return it == m_book.accounts.constEnd() ? QStringLiteral("Unknown:Account %1").arg(account) : it->name;
    }

    void write(const Entry &e)
    {
        QString header = dateText(e.date);
        const QString invoice = tagValue(e.invoice);
        // The invoice becomes the entry's code in parentheses. One that contains ')' would end the
        // code early, so it appears only in the tag line.
        if (!invoice.isEmpty() && !invoice.contains(u')'))
            header += QStringLiteral(" (") + invoice + u')';
        // A semicolon would start a comment.
        QString description = plain(e.category);
        description.replace(u';', u',');
        if (description.isEmpty())
            description = QStringLiteral("Entry %1").arg(e.id);
        // A leading mark or parenthesis would be read as a status or a code.
        if (description.front() == u'*' || description.front() == u'!' || description.front() == u'(')
            description.prepend(QStringLiteral("- "));
        m_out.line(header + u' ' + description);
        if (!invoice.isEmpty())
            m_out.line(QStringLiteral("    ; invoice: ") + invoice);
        if (!e.category.isEmpty())
            m_out.line(QStringLiteral("    ; category: ") + tagValue(e.category));
        if (!e.user.isEmpty())
            m_out.line(QStringLiteral("    ; user: ") + tagValue(e.user));
        m_out.line(QStringLiteral("    ; entry: %1").arg(e.id));

        // sum checks the balance in whole cents after each posting is rounded. received keeps the
        // positive side at full precision, and taxShare() applies the rate to it.
        qint64 sum = 0;
        double received = 0;
        for (const Posting &p : e.postings) {
            const qint64 c = cents(p.amount);
            m_out.posting(nameOf(p.account), c);
            written[p.account] += c;
            sum += c;
            if (p.amount > 0)
                received += p.amount;
        }
        // Only a damaged book has entries whose sides differ; the tools
        // would refuse the whole file for one of them.
        if (sum != 0)
            m_out.posting(kUnbalancedAccount, -sum, QStringLiteral("the entry's postings do not balance"));
        if (e.taxAccount >= 0) {
            const double share = taxShare(m_book, e.taxAccount, e.type, received);
            // LedgerSign(4) turns the share from the program's sign into the journal's, as for any
            // account of type 4.
            const qint64 c = cents(LedgerSign(4) * share);
            if (c != 0) {
                // Parentheses make this a virtual posting, which need not balance against the
                // entry. The rate is printed with up to 15 significant digits, for example "tax
                // share at 7.5%".
                m_out.posting(
                    u'(' + nameOf(e.taxAccount) + u')', c,
                    QStringLiteral("tax share at %1%").arg(QString::number(m_book.rates.value(e.taxAccount), 'g', 15)));
                written[e.taxAccount] += c;
            }
        }
        // A blank line ends each entry.
        m_out.line(QString());
    }

    DbConnection &m_db;
    const Book &m_book;
    Journal &m_out;
};

} // namespace

int LedgerSign(int accType)
{
    // Types 0 and 4, which rootOf() puts under Income and Liabilities:Tax, show the opposite sign
    // of the program's balances in the journal.
    return accType == 0 || accType == 4 ? -1 : 1;
}

TLedgerPeriod LedgerBookPeriod(DbConnection &db)
{
    Query q(db);
    q.setSql(QStringLiteral("select min(JOURNAL_DATE) as FIRST_DATE, max(JOURNAL_DATE) as LAST_DATE from JOURNAL"));
    q.open();
    const QDate today = QDate::currentDate();
    const QDate first = q.value(QStringLiteral("FIRST_DATE")).toDate();
    const QDate last = q.value(QStringLiteral("LAST_DATE")).toDate();
    // An empty journal yields today for both ends, so callers always receive a valid one-day
    // period.
    return {first.isValid() ? first : today, last.isValid() ? last : today};
}

QHash<int, QString> LedgerAccountNames(DbConnection &db)
{
    QHash<int, QString> names;
    // The names come from readBook(), so they match the journal's account lines exactly.
    const Book book = readBook(db);
    for (auto it = book.accounts.cbegin(); it != book.accounts.cend(); ++it)
        names.insert(it.key(), it->name);
    return names;
}

namespace {

bool writeLedger(DbConnection &db, const QDate &from, const QDate &to, const QString &fileName, QString &error)
{
    // An invalid or reversed period is refused before any file is created.
    if (!from.isValid() || !to.isValid() || from > to) {
        error = QStringLiteral("The journal's period must start on or before its last day.");
        return false;
    }
    TExportFile file(fileName);
    if (!file.open(error))
        return false;
    Journal out(file.device());
    try {
        const Book book = readBook(db);
        // Movements after the day before `from` are those on or after `from`, and winding them
        // back from the present balance gives the opening. Passing `to` gives the movements after
        // the period.
        const QHash<int, double> fromStart = movementsAfter(db, book, from.addDays(-1));
        const QHash<int, double> afterEnd = movementsAfter(db, book, to);

        out.line(QStringLiteral("; Quorbel journal from %1 to %2, written %3.")
                     .arg(dateText(from), dateText(to), QDateTime::currentDateTime().toString(Qt::ISODate)));
        out.line(
            QStringLiteral("; Debits are positive: income and tax accounts show the opposite sign of the "
                           "program's balances."));
        out.line(
            QStringLiteral("; Tax shares are booked on the tax account alone, as the program does: "
                           "virtual postings in parentheses."));
        out.line(QString());
        // Every account is declared, in ACC_ID order, whether or not the period uses it.
        for (int id : book.order)
            out.line(QStringLiteral("account ") + book.accounts[id].name);
        out.line(QString());

        // What each account held when the period began, in the journal's sign.
        QHash<int, qint64> opening;
        qint64 openingSum = 0;
        for (int id : book.order) {
            const Account &a = book.accounts[id];
            // Example: an income account at 500 in the program, with 120 moved from the start
            // onward, opens at 380 and is written as -38000 cents.
            const qint64 c = cents(LedgerSign(a.type) * (a.balance - fromStart.value(id)));
            if (c != 0) {
                opening.insert(id, c);
                openingSum += c;
            }
        }
        // Accounts that round to zero cents are left out; if none remain, no opening entry is
        // written.
        if (!opening.isEmpty()) {
            out.line(dateText(from) + QStringLiteral(" Opening balances"));
            for (int id : book.order)
                if (opening.contains(id))
                    out.posting(book.accounts[id].name, opening[id]);
            // This balancing posting makes the opening entry sum to zero.
            out.posting(kOpeningAccount, -openingSum);
            out.line(QString());
        }

        Writer writer(db, book, out);
        writer.entries(from, to);

        // The program keeps fractions of a cent (tax shares); the journal
        // rounds each amount, and the difference is booked once at the end.
        QList<QPair<int, qint64>> rounding;
        for (int id : book.order) {
            const Account &a = book.accounts[id];
            // expected is the balance at the end of `to` in the journal's sign; whatever the
            // opening and the entries fall short of is rounding. Example: three tax shares of
            // 0.333 are written as 33 cents each, 99 in all, while their sum of 0.999 rounds to
            // 100, a difference of 1.
            const qint64 expected = cents(LedgerSign(a.type) * (a.balance - afterEnd.value(id)));
            const qint64 difference = expected - opening.value(id) - writer.written.value(id);
            if (difference != 0)
                rounding << qMakePair(id, difference);
        }
        if (!rounding.isEmpty()) {
            out.line(dateText(to) + QStringLiteral(" Rounding to the cent"));
            out.line(QStringLiteral("    ; The program keeps these balances to fractions of a cent."));
            for (const auto &[id, difference] : rounding)
                out.posting(u'(' + book.accounts[id].name + u')', difference);
            out.line(QString());
        }
    } catch (const DbError &e) {
        error = e.text();
        return false;
    }
    // Output still held by the chunked writer is written only here, so a full disk is reported now
    // rather than during the entries.
    if (!out.flush()) {
        error = ExportFileError(fileName, file.device().errorString());
        return false;
    }
    return file.commit(error);
}

} // namespace

bool WriteLedger(DbConnection &db, const QDate &from, const QDate &to, const QString &fileName, QString &error)
{
    if (writeLedger(db, from, to, fileName, error))
        return true;
    // Each failure is logged once here, with the same reason the caller receives.
    qCWarning(lcReports).noquote() << "The ledger journal" << fileName << "was not written:" << error;
    return false;
}
