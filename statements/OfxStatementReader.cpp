/*
 * Reads an OFX or QFX bank statement and accepts it only when two readings of the file agree.
 * RawScan first walks the tags itself and collects each transaction's date and amount and the
 * closing balance as written, and each of these is read exactly or refused with its line. libofx
 * then parses a temporary copy of the same bytes under a lock shared by the whole process. It must
 * find the same number of transactions, the same cents and the same day to within one. Only libofx
 * supplies the payee, memo, reference and bank id. Progress runs from 0 to 20 during the scan, -1
 * during libofx, and 30 at the end.
 */
#include "OfxStatementReader.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QThread>

#include <libofx/libofx.h>

#include <mutex>
#include <optional>

namespace {

// As for CSV files: bank statements are small.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
// Statements nest about ten elements deep; libofx needs minutes for a few
// thousand levels.
constexpr int kMaxDepth = 32;
// OFX's longest value is 500 characters (a URL); libofx needs half a minute
// for a value of 2 MB.
constexpr qsizetype kMaxValue = 4096;

// The elements that hold a statement, which always end with their end tag.
const QList<QByteArray> kNeedEndTags{"OFX",      "BANKMSGSRSV1", "CREDITCARDMSGSRSV1", "STMTTRNRS", "CCSTMTTRNRS",
                                     "STMTRS",   "CCSTMTRS",     "BANKTRANLIST",       "STMTTRN",   "LEDGERBAL",
                                     "AVAILBAL"};

// libofx keeps parser state in globals: one parse at a time per process.
std::mutex &libofxLock()
{
    // Made on first use and shared by every reader in the process.
    static std::mutex lock;
    return lock;
}

// ------------------------------------------------------------ the raw text

struct RawTransaction
{
    // A line of 0 means the element was not seen; only the first DTPOSTED and the first TRNAMT of
    // a transaction are kept.
    int line = 0;
    QString date;
    int dateLine = 0;
    QString amount;
    int amountLine = 0;
};

// `ofx` becomes true once an OFX element opens. The balance and its date come from LEDGERBAL, and
// `listEnd` comes from BANKTRANLIST's DTEND.
struct RawStatement
{
    QList<RawTransaction> transactions;
    std::optional<QString> balance;
    int balanceLine = 0;
    QString balanceDate;
    int balanceDateLine = 0;
    QString listEnd;
    int listEndLine = 0;
    bool ofx = false;
};

// An element that is open, with its name in upper case and the line of its start tag.
struct Open
{
    QByteArray name;
    int line = 0;
};

// Tag names use only these characters. Anything else ends the name and must be '>', so a tag
// holding spaces or attributes is refused.
bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
}

bool isBlank(const QByteArray &text)
{
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    return true;
}

// UTF-8 when the bytes read as UTF-8, else Latin-1.
QString decoded(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    return decoder.hasError() ? QString::fromLatin1(bytes) : text;
}

// Line numbers count from 1 and lines end at '\n'. A line past the end gives an empty text, and
// the text shown is at most 400 bytes.
QString lineOf(const QByteArray &data, int lineNo)
{
    qsizetype start = 0;
    for (int line = 1; line < lineNo && start >= 0; ++line) {
        start = data.indexOf('\n', start);
        if (start >= 0)
            ++start;
    }
    if (start < 0)
        return QString();
    qsizetype end = data.indexOf('\n', start);
    if (end < 0)
        end = data.size();
    return decoded(data.mid(start, std::min<qsizetype>(end - start, 400)));
}

// Walks the tags of the file as they stand, without libofx: SGML leaves
// (<TRNAMT>12.00) end at the next tag, XML leaves at their own end tag,
// aggregates at their end tag. Collects the transactions' dates and amounts
// and the closing balance as written.
class RawScan
{
public:
    // Only a reference to the data is kept, so the data must outlive the scan.
    RawScan(const QByteArray &data, TReadControl *control)
        : m_data(data)
        , m_control(control)
    {
    }

    bool run(RawStatement &raw, QString &error)
    {
        m_raw = &raw;
        // Text before the first tag is skipped, but its lines are counted so later line numbers
        // match the file.
        qsizetype pos = m_data.indexOf('<');
        if (pos < 0)
            return fail(1, QStringLiteral("the file holds no OFX tags"), error);
        m_line += static_cast<int>(m_data.left(pos).count('\n'));
        qsizetype reported = 0;
        while (pos < m_data.size()) {
            // About every 256 KiB the scan checks for a stop and reports into 0 to 20.
            if (m_control && pos - reported > 256 * 1024) {
                reported = pos;
                if (m_control->stopped()) {
                    error = ReadingStoppedText();
                    return false;
                }
                m_control->report(static_cast<int>(pos * 20 / m_data.size()));
            }
            // Text between tags goes to text(), which decides whether it is a value.
            if (m_data.at(pos) != '<') {
                qsizetype next = m_data.indexOf('<', pos);
                if (next < 0)
                    next = m_data.size();
                if (!text(m_data.mid(pos, next - pos), error))
                    return false;
                pos = next;
                continue;
            }
            // A comment is skipped as a whole, including any tags inside it, and its lines are
            // counted.
            if (m_data.mid(pos, 4) == "<!--") {
                const qsizetype end = m_data.indexOf("-->", pos + 4);
                if (end < 0)
                    return fail(m_line, QStringLiteral("a comment opened here is never closed, so the file is damaged"),
                                error);
                m_line += static_cast<int>(m_data.mid(pos, end - pos).count('\n'));
                pos = end + 3;
                continue;
            }
            // Declarations and processing instructions, such as <?xml ...> or <!DOCTYPE ...>, are
            // skipped up to the next '>'.
            if (m_data.mid(pos, 2) == "<?" || m_data.mid(pos, 2) == "<!") {
                const qsizetype end = m_data.indexOf('>', pos);
                if (end < 0)
                    return fail(m_line, QStringLiteral("the file ends inside a tag, so it is damaged"), error);
                m_line += static_cast<int>(m_data.mid(pos, end - pos).count('\n'));
                pos = end + 1;
                continue;
            }
            const bool closing = pos + 1 < m_data.size() && m_data.at(pos + 1) == '/';
            const qsizetype nameStart = pos + (closing ? 2 : 1);
            qsizetype q = nameStart;
            while (q < m_data.size() && isNameChar(m_data.at(q)))
                ++q;
            if (q >= m_data.size())
                return fail(m_line, QStringLiteral("the file ends inside a tag, so it is damaged"), error);
            // An empty name, a name over 64 characters, or anything other than '>' after the name
            // is refused; "<TRNAMT x>" fails here. The tag is quoted in at most 40 bytes.
            if (q == nameStart || q - nameStart > 64 || m_data.at(q) != '>')
                return fail(m_line,
                            QStringLiteral("\"%1\" is not an OFX tag")
                                .arg(StatementText(decoded(m_data.mid(pos, std::min<qsizetype>(q + 1 - pos, 40))))),
                            error);
            // Names are compared in upper case, so the case of a tag does not matter.
            const QByteArray name = m_data.mid(nameStart, q - nameStart).toUpper();
            pos = q + 1;
            if (!(closing ? endTag(name, error) : startTag(name, error)))
                return false;
        }
        return finish(error);
    }

private:
    bool fail(int line, const QString &why, QString &error)
    {
        error = RefusedLine(line, why, lineOf(m_data, line));
        return false;
    }

    // A new STMTTRN adds an empty transaction, so the leaves read inside it fill the last
    // transaction in the list.
    bool push(const Open &open, QString &error)
    {
        if (m_stack.size() >= kMaxDepth)
            return fail(open.line, QStringLiteral("elements nest deeper than %1 levels here").arg(kMaxDepth), error);
        m_stack << open;
        if (open.name == "STMTTRN") {
            RawTransaction t;
            t.line = open.line;
            m_raw->transactions << t;
        }
        if (open.name == "OFX")
            m_raw->ofx = true;
        return true;
    }

    // The value is filed by its name and by the element that holds it; leaves anywhere else are
    // dropped. Either way, the leaf and its text are cleared.
    void finishLeaf()
    {
        if (!m_leaf)
            return;
        const QString value = QString::fromLatin1(m_leafText).trimmed();
        const QByteArray parent = m_stack.isEmpty() ? QByteArray() : m_stack.last().name;
        const QByteArray &name = m_leaf->name;
        if (parent == "STMTTRN" && !m_raw->transactions.isEmpty()) {
            RawTransaction &t = m_raw->transactions.last();
            if (name == "DTPOSTED" && t.dateLine == 0) {
                t.date = value;
                t.dateLine = m_leaf->line;
            } else if (name == "TRNAMT" && t.amountLine == 0) {
                t.amount = value;
                t.amountLine = m_leaf->line;
            }
        } else if (parent == "LEDGERBAL") {
            if (name == "BALAMT") {
                m_raw->balance = value;
                m_raw->balanceLine = m_leaf->line;
            } else if (name == "DTASOF") {
                m_raw->balanceDate = value;
                m_raw->balanceDateLine = m_leaf->line;
            }
        } else if (parent == "BANKTRANLIST" && name == "DTEND") {
            m_raw->listEnd = value;
            m_raw->listEndLine = m_leaf->line;
        }
        m_leaf.reset();
        m_leafText.clear();
    }

    // A start tag with only blanks after it stays pending in `m_lastStart`. It becomes an open
    // element only when another start tag follows, which is how an aggregate is told from a leaf.
    // In "<STMTTRN>\n<TRNAMT>12.00", STMTTRN is opened when TRNAMT starts, and the text makes
    // TRNAMT a leaf. The next start tag ends that leaf, as SGML allows.
    bool startTag(const QByteArray &name, QString &error)
    {
        finishLeaf();
        if (m_lastStart && !push(*m_lastStart, error))
            return false;
        m_lastStart = Open{name, m_line};
        return true;
    }

    // An end tag closes one of three things, in this order. First the current leaf, as XML writes
    // leaves. Then a pending start with only blanks after it, which is an empty value such as
    // <MEMO></MEMO>. Otherwise an open aggregate, after any pending start has been opened.
    bool endTag(const QByteArray &name, QString &error)
    {
        if (m_leaf && m_leaf->name == name) {
            finishLeaf();
            return true;
        }
        if (m_lastStart && m_lastStart->name == name) {
            m_leaf = m_lastStart;
            m_lastStart.reset();
            finishLeaf();
            return true;
        }
        finishLeaf();
        if (m_lastStart) {
            if (!push(*m_lastStart, error))
                return false;
            m_lastStart.reset();
        }
        // The search runs from the innermost element, and elements above the match are closed by
        // this end tag as well.
        qsizetype at = m_stack.size() - 1;
        while (at >= 0 && m_stack.at(at).name != name)
            --at;
        if (at < 0)
            return fail(m_line,
                        QStringLiteral("</%1> closes no element that is open, so the file is damaged")
                            .arg(QString::fromLatin1(name)),
                        error);
        // SGML lets a value go without its end tag, never the elements
        // that hold the statement.
        for (qsizetype i = at + 1; i < m_stack.size(); ++i)
            if (kNeedEndTags.contains(m_stack.at(i).name))
                return fail(m_stack.at(i).line,
                            QStringLiteral("<%1> opened here is never closed, so the file is damaged")
                                .arg(QString::fromLatin1(m_stack.at(i).name)),
                            error);
        // Drops the matched element and every element above it.
        m_stack.resize(at);
        return true;
    }

    // Errors point at the line of the run's first non-blank character, not at the line where the
    // run starts.
    bool text(const QByteArray &run, QString &error)
    {
        qsizetype firstMark = 0;
        while (firstMark < run.size() && QByteArrayView(" \t\r\n").contains(run.at(firstMark)))
            ++firstMark;
        const int line = m_line + static_cast<int>(run.left(firstMark).count('\n'));
        m_line += static_cast<int>(run.count('\n'));
        // A blank run joins a leaf's text, which is trimmed later. Otherwise it changes nothing,
        // so blanks after a start tag keep it pending.
        if (isBlank(run)) {
            if (m_leaf)
                m_leafText += run;
            return true;
        }
        // Text after a pending start makes that start a leaf. Text with neither a pending start
        // nor a leaf is refused.
        if (m_lastStart) {
            m_leaf = m_lastStart;
            m_lastStart.reset();
        } else if (!m_leaf) {
            return fail(line, QStringLiteral("text stands outside any element's value"), error);
        }
        m_leafText += run;
        // The limit applies to the whole value gathered so far, not to this run alone.
        if (m_leafText.size() > kMaxValue)
            return fail(m_leaf->line,
                        QStringLiteral("the value of <%1> is longer than any OFX value (%2 characters)")
                            .arg(QString::fromLatin1(m_leaf->name))
                            .arg(kMaxValue),
                        error);
        return true;
    }

    // At the end of the file the last leaf ends, and a pending start is opened so that it counts
    // as unclosed. An open transaction is reported first, searched from the innermost element.
    // Otherwise the innermost element left open is reported.
    bool finish(QString &error)
    {
        finishLeaf();
        if (m_lastStart) {
            if (!push(*m_lastStart, error))
                return false;
            m_lastStart.reset();
        }
        for (qsizetype i = m_stack.size() - 1; i >= 0; --i)
            if (m_stack.at(i).name == "STMTTRN")
                return fail(m_stack.at(i).line,
                            QStringLiteral("the file ends inside the transaction that starts here, so it is damaged"),
                            error);
        if (!m_stack.isEmpty())
            return fail(m_stack.last().line,
                        QStringLiteral("the file ends before <%1> opened here is closed, so it is damaged")
                            .arg(QString::fromLatin1(m_stack.last().name)),
                        error);
        return true;
    }

    const QByteArray &m_data;
    TReadControl *m_control;
    RawStatement *m_raw = nullptr;
    int m_line = 1;
    QList<Open> m_stack;
    std::optional<Open> m_lastStart; // a start tag with only blanks after it so far
    std::optional<Open> m_leaf;      // a start tag followed by its value
    // The text of `m_leaf` so far, blanks included.
    QByteArray m_leafText;
};

// ---------------------------------------------------------------- libofx

struct OfxTransaction
{
    // A value stays empty when libofx marks it as not valid.
    std::optional<double> amount;
    std::optional<time_t> date;
    QString payee;
    QString memo;
    QString reference;
    QString bankId;
};

// `statement` becomes true once libofx reports a statement; the ledger balance is set only when
// libofx marks it valid.
struct Collected
{
    QList<OfxTransaction> transactions;
    bool statement = false;
    std::optional<double> ledgerBalance;
};

// libofx copies texts into fixed buffers by bytes, which can cut the last
// character in two: the text ends at the last whole character.
QString wholeText(const char *text)
{
    // Steps back over at most three continuation bytes, then checks that the lead byte has all the
    // bytes it needs. A text ending in a lone 0xC3 needs 2 bytes and has 1, so that byte is cut.
    // Ending in 0xE2 0x82, it needs 3 and has 2, so both are cut. Ending in 0xC3 0xA9, it is
    // complete and kept, and a last ASCII byte is always kept.
    QByteArray bytes(text);
    qsizetype start = bytes.size();
    while (start > 0 && (static_cast<unsigned char>(bytes.at(start - 1)) & 0xC0) == 0x80 && bytes.size() - start < 3)
        --start;
    if (start > 0) {
        const auto lead = static_cast<unsigned char>(bytes.at(start - 1));
        const qsizetype need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (need > 1 && bytes.size() - (start - 1) < need)
            bytes.truncate(start - 1);
    }
    return StatementText(decoded(bytes));
}

// libofx gives a day without a time as midday GMT, as OFX defines it.
QDate dayOf(time_t t)
{
    // The day is taken in UTC, so midday GMT falls on the day that was meant.
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t), Qt::UTC).date();
}

// Adds one transaction for each callback, in libofx's order, which is what lets them be matched by
// index against the scan. A check number is preferred to a reference number.
int onTransaction(const struct OfxTransactionData data, void *user)
{
    auto *c = static_cast<Collected *>(user);
    OfxTransaction t;
    if (data.amount_valid)
        t.amount = data.amount;
    if (data.date_posted_valid)
        t.date = data.date_posted;
    if (data.name_valid)
        t.payee = wholeText(data.name);
    if (data.memo_valid)
        t.memo = wholeText(data.memo);
    if (data.check_number_valid)
        t.reference = wholeText(data.check_number);
    else if (data.reference_number_valid)
        t.reference = wholeText(data.reference_number);
    if (data.fi_id_valid)
        t.bankId = wholeText(data.fi_id);
    c->transactions << t;
    return 0;
}

// A later statement with a valid ledger balance replaces the earlier balance.
int onStatement(const struct OfxStatementData data, void *user)
{
    auto *c = static_cast<Collected *>(user);
    c->statement = true;
    if (data.ledger_balance_valid)
        c->ledgerBalance = data.ledger_balance;
    return 0;
}

// libofx on exactly the bytes that were checked. False when stopped while
// waiting for another parse to end.
bool parseWithLibofx(const QByteArray &data, Collected &collected, QString &error, TReadControl *control)
{
    // The copy is removed when `copy` goes out of scope, after libofx has finished with it.
    QTemporaryFile copy;
    if (!copy.open() || copy.write(data) != data.size() || !copy.flush()) {
        error = QStringLiteral("Cannot make a temporary copy of the statement: %1").arg(copy.errorString());
        return false;
    }
    // The lock is tried every 20 ms so a stop request is honoured while another parse holds the
    // lock. It is released when the function returns.
    std::unique_lock<std::mutex> lock(libofxLock(), std::defer_lock);
    while (!lock.try_lock()) {
        if (control && control->stopped()) {
            error = ReadingStoppedText();
            return false;
        }
        QThread::msleep(20);
    }
    // libofx talks on the console unless told not to.
    ofx_PARSER_msg = ofx_DEBUG_msg = ofx_DEBUG1_msg = ofx_DEBUG2_msg = ofx_DEBUG3_msg = ofx_DEBUG4_msg =
        ofx_DEBUG5_msg = ofx_STATUS_msg = ofx_INFO_msg = ofx_WARNING_msg = ofx_ERROR_msg = 0;
    LibofxContextPtr context = libofx_get_new_context();
    ofx_set_transaction_cb(context, onTransaction, &collected);
    ofx_set_statement_cb(context, onStatement, &collected);
    const QByteArray name = QFile::encodeName(copy.fileName());
    // The return value is not used; the callbacks' results are checked afterwards instead.
    libofx_proc_file(context, name.constData(), AUTODETECT);
    libofx_free_context(context);
    return true;
}

} // namespace

// The file is refused at its first problem, with the line and its text where one applies. `out` is
// set only on success.
bool ReadOfxStatement(const QString &path, TStatementFile &out, QString &error, TReadControl *control)
{
    const QString fileName = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString());
        return false;
    }
    if (file.size() > kMaxFileSize) {
        error = QStringLiteral("%1 is too large for a bank statement.").arg(fileName);
        return false;
    }
    const QByteArray data = file.readAll();
    // A quick check for "OFX" in any case within the first 4096 bytes; after the scan, the file
    // must also open an actual OFX element.
    if (!data.left(4096).toUpper().contains("OFX")) {
        error = QStringLiteral("%1 is not an OFX or QFX statement.").arg(fileName);
        return false;
    }

    RawStatement raw;
    // The scan runs before libofx so that a damaged file is refused with its line and never
    // reaches libofx.
    if (!RawScan(data, control).run(raw, error))
        return false;
    if (!raw.ofx) {
        error = QStringLiteral("%1 is not an OFX or QFX statement.").arg(fileName);
        return false;
    }
    auto refuse = [&](int line, const QString &why) {
        error = RefusedLine(line, why, lineOf(data, line));
        return false;
    };

    // The values as written, each read exactly or refused.
    TStatementFile statement;
    // Each transaction's cents, kept in step with `statement.Lines` to compare with libofx's
    // amounts.
    QList<qint64> cents;
    for (const RawTransaction &t : std::as_const(raw.transactions)) {
        if (t.dateLine == 0)
            return refuse(t.line, QStringLiteral("the transaction has no date (DTPOSTED)"));
        if (t.amountLine == 0)
            return refuse(t.line, QStringLiteral("the transaction has no amount (TRNAMT)"));
        QString why;
        TStatementLine line;
        line.LineNo = t.line;
        line.Date = ReadOfxDay(t.date, why);
        if (!line.Date.isValid())
            return refuse(t.dateLine, why);
        qint64 amount = 0;
        // OFX always writes a point as the decimal separator.
        if (!ReadStatementAmount(t.amount, u'.', false, amount, why))
            return refuse(t.amountLine, why);
        line.Amount = static_cast<double>(amount) / 100;
        cents << amount;
        statement.Lines << line;
    }
    // A closing balance exists only when LEDGERBAL holds a BALAMT. Its date comes from DTASOF, or
    // else from BANKTRANLIST's DTEND.
    std::optional<qint64> closing;
    if (raw.balance) {
        QString why;
        qint64 amount = 0;
        if (!ReadStatementAmount(*raw.balance, u'.', false, amount, why))
            return refuse(raw.balanceLine, why);
        closing = amount;
        statement.ClosingBalance = static_cast<double>(amount) / 100;
        if (raw.balanceDateLine > 0) {
            statement.ClosingDate = ReadOfxDay(raw.balanceDate, why);
            if (!statement.ClosingDate.isValid())
                return refuse(raw.balanceDateLine, why);
        }
    }
    if (!statement.ClosingDate.isValid() && raw.listEndLine > 0) {
        QString why;
        statement.ClosingDate = ReadOfxDay(raw.listEnd, why);
        if (!statement.ClosingDate.isValid())
            return refuse(raw.listEndLine, why);
    }

    // libofx gives no progress of its own, so -1 is reported for the whole of its parse.
    if (control)
        control->report(-1);
    Collected collected;
    if (!parseWithLibofx(data, collected, error, control))
        return false;
    // A stop during the parse takes effect only after it ends, and is honoured here.
    if (control && control->stopped()) {
        error = ReadingStoppedText();
        return false;
    }
    // Nothing from libofx at all, neither a statement nor a transaction.
    if (!collected.statement && collected.transactions.isEmpty()) {
        error = QStringLiteral("%1 holds no bank statement libofx could read.").arg(fileName);
        return false;
    }

    // libofx's reading must agree with the text: the same transactions, the
    // same amounts to the cent, the same day (a day apart where a time zone
    // moved it).
    if (collected.transactions.size() != statement.Lines.size()) {
        error = QStringLiteral("%1 is refused: the file writes %2 transactions where libofx read %3, so it is damaged.")
                    .arg(fileName)
                    .arg(statement.Lines.size())
                    .arg(collected.transactions.size());
        return false;
    }
    for (qsizetype i = 0; i < statement.Lines.size(); ++i) {
        const OfxTransaction &t = collected.transactions.at(i);
        TStatementLine &line = statement.Lines[i];
        // `!(x < 1e16)` refuses NaN as well as huge values before Cents converts them. A file
        // amount of "12.00" is 1200 cents and must meet libofx's 12.0. A time zone in DTPOSTED can
        // move libofx's UTC day by one, so a gap of one day passes.
        if (!t.amount || !t.date || !(std::abs(*t.amount) < 1e16) || Cents(*t.amount) != cents.at(i) || std::abs(dayOf(*t.date).daysTo(line.Date)) > 1)
            return refuse(line.LineNo, QStringLiteral("libofx reads this transaction otherwise than the file writes it"));
        // The scan does not gather these values, so they come from libofx alone.
        line.Payee = t.payee;
        line.Description = t.memo;
        line.Reference = t.reference;
        line.BankId = t.bankId;
    }
    // Checked only when the file writes a balance, and then libofx must read one with the same
    // cents.
    if (closing
        && (!collected.ledgerBalance || !(std::abs(*collected.ledgerBalance) < 1e16)
            || Cents(*collected.ledgerBalance) != *closing))
        return refuse(raw.balanceLine, QStringLiteral("libofx reads the closing balance otherwise than the file writes it"));

    // Without DTASOF or DTEND, the closing date is the latest transaction day.
    if (!statement.ClosingDate.isValid())
        for (const TStatementLine &line : std::as_const(statement.Lines))
            if (line.Date > statement.ClosingDate)
                statement.ClosingDate = line.Date;
    if (control)
        control->report(30);
    out = statement;
    return true;
}
