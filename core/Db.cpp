/*
 * Wraps the Firebird OO API in three types that share one connection's state: DbConnection,
 * Transaction and Query. A DbConnection owns one attachment, at most one explicit engine
 * transaction, and a cache of prepared statements keyed by their translated SQL text. The first
 * Transaction on a connection owns the engine transaction; inner ones join it and only mark it
 * doomed if they end uncommitted, which makes the owner's commit refuse. Query turns :Name markers
 * into '?', binds values by name, runs in the explicit transaction or in one of its own, and reads
 * every row into a RowSet at once. Engine failures become DbError with the status text and isc
 * codes, and a lost connection drops the attachment so the next statement attaches again.
 */
#include "Db.h"

#include "Log.h"
#include "Platform.h"

#include <firebird/Interface.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>

#include <cstring>
#include <utility>

using namespace Firebird;

namespace {

// The master interface is fetched once, on first use. The lambda-initialised static calls
// EnsureFirebirdLockFolder before fb_get_master_interface, and C++ runs that initialisation only
// once even when several threads get here together.
IMaster *master()
{
    static IMaster *m = [] {
        EnsureFirebirdLockFolder();
        return fb_get_master_interface();
    }();
    return m;
}

// Formats the whole status vector into one message bounded by the 2048-byte buffer, then trims the
// whitespace and line breaks around it.
QString statusText(const IStatus *status)
{
    char buffer[2048];
    master()->getUtilInterface()->formatStatus(buffer, sizeof buffer, const_cast<IStatus *>(status));
    return QString::fromUtf8(buffer).trimmed();
}

// The isc_... codes of a status vector, in order.
QList<qint64> errorCodes(const IStatus *status)
{
    QList<qint64> codes;
    const intptr_t *v = const_cast<IStatus *>(status)->getErrors();
    // The vector is a run of tag/value pairs ending with isc_arg_end. Only isc_arg_gds values are
    // kept; string and number arguments are stepped over. Example: {isc_arg_gds, isc_login,
    // isc_arg_end} yields [isc_login].
    while (v && *v != isc_arg_end) {
        const intptr_t tag = *v++;
        if (tag == isc_arg_gds)
            codes << static_cast<qint64>(*v);
        // A counted string carries its length before its text.
        if (tag == isc_arg_cstring)
            ++v;
        // Steps past the value of every pair, whatever its tag.
        ++v;
    }
    return codes;
}

// Runs an API call and turns the engine's error into DbError.
template <typename F>
auto guarded(F &&f)
{
    // Each call gets its own status, so errors from one call never leak into the next.
    // ThrowStatusWrapper makes a failing API call throw FbException. The return type follows f,
    // and void calls return nothing.
    IStatus *raw = master()->getStatus();
    ThrowStatusWrapper status(raw);
    try {
        if constexpr (std::is_void_v<decltype(f(&status))>) {
            f(&status);
            raw->dispose();
        } else {
            auto r = f(&status);
            raw->dispose();
            return r;
        }
    } catch (const FbException &e) {
        // Text and codes are taken before the status is disposed, so DbError carries everything
        // the engine reported.
        QString text = statusText(e.getStatus());
        QList<qint64> codes = errorCodes(e.getStatus());
        raw->dispose();
        throw DbError(text, codes);
    }
}

// Runs a call whose failure only shows in the result; the log keeps what
// the engine said.
template <typename F>
bool quietly(const char *what, F &&f)
{
    // CheckStatusWrapper never throws; the state is read once f returns. This is what cleanup
    // paths such as destructors and catch handlers use, where a throw would escape a destructor or
    // replace the error already under way.
    IStatus *raw = master()->getStatus();
    CheckStatusWrapper status(raw);
    f(&status);
    const bool ok = !(status.getState() & IStatus::STATE_ERRORS);
    if (!ok)
        qCWarning(lcDb).noquote() << what << "failed:" << statusText(raw);
    raw->dispose();
    return ok;
}

// A successful rollback also releases the interface. When rollback fails, release() still frees
// the local handle, so the object does not leak.
void rollbackQuietly(ITransaction *t)
{
    if (!quietly("Rollback", [&](CheckStatusWrapper *st) { t->rollback(st); }))
        t->release();
}

// Dialect 3 is used for every prepare and for every database created. The two charset ids are
// compared against Field::charset: octets fields come back as QByteArray, and UTF8 text as
// QString.
constexpr int kDialect = 3;
constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetUtf8 = 4;

// Days between the engine's date origin (1858-11-17) and the Julian day 0.
constexpr qint64 kIscDateOffset = 2400001;

// Example: 2000-01-01 is Julian day 2451545, which becomes 2451545 - 2400001 = 51544 engine days.
ISC_DATE toIscDate(const QDate &d)
{
    return static_cast<ISC_DATE>(d.toJulianDay() - kIscDateOffset);
}
QDate fromIscDate(ISC_DATE d)
{
    return QDate::fromJulianDay(static_cast<qint64>(d) + kIscDateOffset);
}
// The engine counts time in tenths of a millisecond. Example: 12:00 is 43,200,000 ms, stored as
// 432,000,000. fromIscTime drops the last digit, so sub-millisecond precision is lost on read.
ISC_TIME toIscTime(const QTime &t)
{
    return static_cast<ISC_TIME>(t.msecsSinceStartOfDay()) * 10;
}
QTime fromIscTime(ISC_TIME t)
{
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(t / 10));
}

// Read committed with record versions: reads see the latest committed row version instead of
// waiting on uncommitted changes. Writes wait on lock conflicts instead of failing at once.
void buildTpb(IXpbBuilder *tpb, ThrowStatusWrapper *st, bool readOnly)
{
    // The builder writes isc_tpb_version3 itself.
    tpb->insertTag(st, readOnly ? isc_tpb_read : isc_tpb_write);
    tpb->insertTag(st, isc_tpb_read_committed);
    tpb->insertTag(st, isc_tpb_rec_version);
    tpb->insertTag(st, isc_tpb_wait);
}

} // namespace

// True only for a DbError carrying one of these network or shutdown codes; any other exception
// type gives false. Callers use the result to decide whether to drop() the attachment.
bool IsConnectionLost(const std::exception &e)
{
    const auto *db = dynamic_cast<const DbError *>(&e);
    if (!db)
        return false;
    for (qint64 code : {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection,
                        isc_conn_lost, isc_shutdown, isc_att_shutdown})
        if (db->hasCode(code))
            return true;
    return false;
}

// Only a DbError carrying isc_login counts as a refused login.
bool IsLoginRefused(const std::exception &e)
{
    const auto *db = dynamic_cast<const DbError *>(&e);
    return db && db->hasCode(isc_login);
}

DbError::DbError(const QString &text, const QList<qint64> &codes)
    : std::runtime_error(text.toStdString())
    , m_codes(codes)
{
}

// Linear, case-insensitive search. It returns the first match when aliases repeat, and -1 when the
// name is absent.
int RowSet::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---------------------------------------------------------------- connection

namespace {

// Where one column or parameter lives in a message buffer: the data offset, the offset of its
// short null flag, its byte length, its scale (negative means decimal digits), its charset and its
// blob subtype.
struct Field
{
    unsigned type = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    unsigned length = 0;
    int scale = 0;
    unsigned charset = 0;
    int subType = 0;
    QString name;
};

QVector<Field> describe(IMessageMetadata *meta, ThrowStatusWrapper *st)
{
    QVector<Field> fields;
    const unsigned count = meta->getCount(st);
    for (unsigned i = 0; i < count; ++i) {
        Field f;
        // The low bit of the engine type is the nullable flag. Masking it off lets the switches
        // compare against the plain SQL_ type codes.
        f.type = meta->getType(st, i) & ~1u;
        f.offset = meta->getOffset(st, i);
        f.nullOffset = meta->getNullOffset(st, i);
        f.length = meta->getLength(st, i);
        f.scale = meta->getScale(st, i);
        f.charset = meta->getCharSet(st, i);
        f.subType = meta->getSubType(st, i);
        // Aliases are upper-cased, so RowSet column names come out in one case whatever the
        // statement wrote.
        f.name = QString::fromUtf8(meta->getAlias(st, i)).toUpper();
        fields << f;
    }
    return fields;
}

// A statement prepared once and run many times on its attachment, in any
// transaction, with what the engine said about its messages.
struct PreparedStatement
{
    IStatement *statement = nullptr;
    IMessageMetadata *input = nullptr;
    IMessageMetadata *output = nullptr;
    QVector<Field> inputFields;
    QVector<Field> outputFields;
    // The engine's statement type from getType; isSelect and isDdl test it.
    unsigned type = 0;
    // The value of Impl::uses at the last hit or insert; the cache evicts the entry with the
    // smallest stamp.
    quint64 lastUse = 0;

    PreparedStatement() = default;
    // Copying is deleted because the destructor frees the engine handles, and a copy would free
    // them twice.
    PreparedStatement(const PreparedStatement &) = delete;
    PreparedStatement &operator=(const PreparedStatement &) = delete;
    // Releases both metadata objects. The statement is freed on the server, or only released
    // locally when that free fails.
    ~PreparedStatement()
    {
        if (input)
            input->release();
        if (output)
            output->release();
        if (statement && !quietly("Freeing a statement", [&](CheckStatusWrapper *st) { statement->free(st); }))
            statement->release();
    }

    bool isSelect() const { return type == isc_info_sql_stmt_select; }
    bool isDdl() const { return type == isc_info_sql_stmt_ddl; }
};

// If any step throws, the unique_ptr destroys p, and the destructor releases whatever handles were
// already set. PREPARE_PREFETCH_METADATA has the engine return the type and metadata with the
// prepare itself.
std::unique_ptr<PreparedStatement> prepareStatement(IAttachment *att, ITransaction *tra, const QByteArray &sql,
                                                    ThrowStatusWrapper *st)
{
    auto p = std::make_unique<PreparedStatement>();
    p->statement = att->prepare(st, tra, 0, sql.constData(), kDialect, IStatement::PREPARE_PREFETCH_METADATA);
    p->type = p->statement->getType(st);
    p->input = p->statement->getInputMetadata(st);
    p->output = p->statement->getOutputMetadata(st);
    p->inputFields = describe(p->input, st);
    p->outputFields = describe(p->output, st);
    return p;
}

// Statements kept per attachment, keyed by their text; the least recently
// used goes when the cache is full.
constexpr int kStatementCacheSize = 128;

} // namespace

// Per-connection state. The statement map owns its raw pointers: keep, forget and dropStatements
// delete them.
struct DbConnection::Impl
{
    IAttachment *attachment = nullptr;
    ITransaction *transaction = nullptr; // the explicit one, when open
    // Set by an inner Transaction destroyed without commit; the owner's commit then throws instead
    // of saving.
    bool doomed = false;
    QHash<QByteArray, PreparedStatement *> statements;
    // A counter that only grows; each cache hit or insert stamps lastUse with its next value.
    quint64 uses = 0;

    ~Impl() { dropStatements(); }

    // Pure reads run in a read-only transaction: it starts and commits
    // without writing to the file, and sees the same committed data.
    ITransaction *start(bool readOnly = false)
    {
        // The TPB builder is disposed once the transaction has started; the transaction handle is
        // returned to the caller.
        return guarded([&](ThrowStatusWrapper *st) {
            IXpbBuilder *tpb = master()->getUtilInterface()->getXpbBuilder(st, IXpbBuilder::TPB, nullptr, 0);
            buildTpb(tpb, st, readOnly);
            ITransaction *t = attachment->startTransaction(st, tpb->getBufferLength(st), tpb->getBuffer(st));
            tpb->dispose();
            return t;
        });
    }

    // Looks up the exact bytes of the translated SQL. A hit refreshes lastUse, and a miss returns
    // nullptr.
    PreparedStatement *cached(const QByteArray &sql)
    {
        PreparedStatement *p = statements.value(sql);
        if (p)
            p->lastUse = ++uses;
        return p;
    }

    PreparedStatement *keep(const QByteArray &sql, std::unique_ptr<PreparedStatement> p)
    {
        // At 128 entries, a linear scan finds the smallest lastUse and that statement is freed
        // before the insert. Example: among stamps 5, 9 and 3, the entry stamped 3 goes.
        if (statements.size() >= kStatementCacheSize) {
            auto oldest = statements.begin();
            for (auto it = statements.begin(); it != statements.end(); ++it)
                if (it.value()->lastUse < oldest.value()->lastUse)
                    oldest = it;
            delete oldest.value();
            statements.erase(oldest);
        }
        p->lastUse = ++uses;
        PreparedStatement *kept = p.release();
        statements.insert(sql, kept);
        return kept;
    }

    // take() returns nullptr for an unknown text, and deleting nullptr does nothing.
    void forget(const QByteArray &sql) { delete statements.take(sql); }

    // Prepared statements hold the tables they use; a change to the
    // metadata needs them gone.
    void dropStatements()
    {
        // Each deletion runs the PreparedStatement destructor, which frees the statement on the
        // server.
        qDeleteAll(statements);
        statements.clear();
    }
};

namespace {

// Seconds a connection to a server may take before the desk gives up and
// says why; the embedded engine has no use for it.
constexpr int kConnectTimeout = 10;

// Every connection gets the timeout, the credentials and a UTF8 connection charset. Creating also
// sets dialect 3, a UTF8 database charset and 8192-byte pages. The caller disposes of the builder.
IXpbBuilder *connectDpb(ThrowStatusWrapper *st, const QString &user, const QString &password, bool create)
{
    IXpbBuilder *dpb = master()->getUtilInterface()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertInt(st, isc_dpb_connect_timeout, kConnectTimeout);
    dpb->insertString(st, isc_dpb_user_name, user.toUtf8().constData());
    dpb->insertString(st, isc_dpb_password, password.toUtf8().constData());
    dpb->insertString(st, isc_dpb_lc_ctype, "UTF8");
    if (create) {
        dpb->insertInt(st, isc_dpb_sql_dialect, kDialect);
        dpb->insertString(st, isc_dpb_set_db_charset, "UTF8");
        dpb->insertInt(st, isc_dpb_page_size, 8192);
    }
    return dpb;
}

} // namespace

DbConnection::DbConnection()
    : d(std::make_unique<Impl>())
{
}

DbConnection::~DbConnection()
{
    close();
}

bool DbConnection::connected() const
{
    return d->attachment != nullptr;
}

IAttachment *DbConnection::attachment() const
{
    return d->attachment;
}

bool DbConnection::inTransaction() const
{
    return d->transaction != nullptr;
}

// Does nothing while attached. beforeConnect runs before each attach. A failure is logged and
// rethrown. afterReconnect runs only for the first successful open after drop(), because
// std::exchange clears m_dropped.
void DbConnection::open()
{
    if (connected())
        return;
    if (beforeConnect)
        beforeConnect(*this);
    // QFile::encodeName gives the path in the local 8-bit file name encoding the engine expects.
    const QByteArray path = QFile::encodeName(m_database);
    try {
        d->attachment = guarded([&](ThrowStatusWrapper *st) {
            IXpbBuilder *dpb = connectDpb(st, m_user, m_password, false);
            IAttachment *a = master()->getDispatcher()->attachDatabase(st, path.constData(), dpb->getBufferLength(st),
                                                                       dpb->getBuffer(st));
            dpb->dispose();
            return a;
        });
    } catch (const DbError &e) {
        qCWarning(lcDb).noquote() << "Cannot open the database" << m_database << "-" << e.text();
        throw;
    }
    qCInfo(lcDb).noquote() << "Opened the database" << m_database;
    if (std::exchange(m_dropped, false) && afterReconnect)
        afterReconnect(*this);
}

// Used when the server is gone. Handles are only released locally, never freed or detached on the
// server.
void DbConnection::drop()
{
    if (!d->attachment)
        return;
    qCWarning(lcDb).noquote() << "The server dropped the connection to" << m_database
                              << "- the next statement connects again";
    // Nothing can be freed on the server any more: the handles only go.
    for (auto *p : std::as_const(d->statements))
        if (p->statement)
            std::exchange(p->statement, nullptr)->release();
    d->dropStatements();
    if (d->transaction)
        std::exchange(d->transaction, nullptr)->release();
    std::exchange(d->attachment, nullptr)->release();
    // Makes the next successful open() run afterReconnect.
    m_dropped = true;
}

// Statements are freed first, while their attachment still exists. Then any open transaction is
// rolled back and the attachment detached, or only released if the detach fails.
void DbConnection::close()
{
    if (!d->attachment)
        return;
    d->dropStatements();
    if (d->transaction) {
        rollbackQuietly(d->transaction);
        d->transaction = nullptr;
    }
    if (!quietly("Closing the database", [&](CheckStatusWrapper *st) { d->attachment->detach(st); }))
        d->attachment->release();
    d->attachment = nullptr;
}

// Creates the file and detaches from it straight away. This connection's own attachment is left as
// it was, so open() is still needed to use the new database.
void DbConnection::createDatabase(const QString &path, const QString &user, const QString &password)
{
    const QByteArray file = QFile::encodeName(path);
    try {
        guarded([&](ThrowStatusWrapper *st) {
            IXpbBuilder *dpb = connectDpb(st, user, password, true);
            IAttachment *a = master()->getDispatcher()->createDatabase(st, file.constData(), dpb->getBufferLength(st),
                                                                       dpb->getBuffer(st));
            dpb->dispose();
            a->detach(st);
        });
    } catch (const DbError &e) {
        qCWarning(lcDb).noquote() << "Cannot create the database" << path << "-" << e.text();
        throw;
    }
    qCInfo(lcDb).noquote() << "Created the database" << path;
}

// --------------------------------------------------------------- transaction

Transaction::Transaction(DbConnection &connection)
    : m_connection(connection)
{
    // Attaches if needed. If an explicit transaction is already open, this object joins it as a
    // non-owner and starts nothing.
    m_connection.open();
    auto *d = m_connection.impl();
    if (d->transaction)
        return;
    try {
        d->transaction = d->start();
    } catch (const DbError &e) {
        qCWarning(lcDb).noquote() << "Cannot start a transaction:" << e.text();
        // A lost link also drops the attachment, so the next Transaction or Query attaches again.
        if (IsConnectionLost(e))
            m_connection.drop();
        throw;
    }
    // A new owner starts with a clean doomed flag, whatever earlier inner parts left behind.
    d->doomed = false;
    m_owner = true;
}

Transaction::~Transaction()
{
    auto *d = m_connection.impl();
    // An inner part ending without commit dooms the whole transaction, so the owner's commit
    // refuses and nothing is saved.
    if (!m_owner) {
        if (!m_done)
            d->doomed = true;
        return;
    }
    // Nothing remains to roll back after a commit, or after drop() or a failed commit has cleared
    // the transaction.
    if (m_done || !d->transaction)
        return;
    rollbackQuietly(d->transaction);
    d->transaction = nullptr;
}

void Transaction::commit()
{
    if (m_done)
        return;
    // An inner part only records that it finished; the engine commit belongs to the owner.
    if (!m_owner) {
        m_done = true;
        return;
    }
    auto *d = m_connection.impl();
    if (d->doomed) { // the destructor rolls back
        qCWarning(lcDb).noquote() << "Commit refused: an inner part of the transaction failed";
        throw DbError(QStringLiteral("An inner part of the transaction failed; nothing was saved."));
    }
    try {
        guarded([&](ThrowStatusWrapper *st) { d->transaction->commit(st); });
    } catch (const DbError &e) {
        qCWarning(lcDb).noquote() << "Commit failed:" << e.text();
        // A commit the engine refused leaves its transaction open; ending it
        // here keeps later statements from joining work that is never saved.
        rollbackQuietly(d->transaction);
        d->transaction = nullptr;
        m_done = true;
        if (IsConnectionLost(e))
            m_connection.drop();
        throw;
    }
    // A successful engine commit also releases the transaction interface, so the pointer is only
    // cleared.
    d->transaction = nullptr;
    m_done = true;
}

// --------------------------------------------------------------------- query

namespace {

// Replaces :Name markers with '?' outside quotes and comments.
QString translateParameters(const QString &sql, QStringList &order)
{
    QString out;
    out.reserve(sql.size());
    order.clear();
    const int n = static_cast<int>(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        // Quoted text is copied unchanged, and a doubled quote inside it counts as an escaped
        // quote. Example: 'it''s :x' keeps its :x. An unclosed quote copies the rest of the text.
        if (c == u'\'' || c == u'"') {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            int j = sql.indexOf(u'\n', i);
            if (j < 0)
                j = n - 1;
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            int j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n - 1 : j + 1;
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == u':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == u'_')) {
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_'))
                ++j;
            order << sql.mid(i + 1, j - i - 1).toUpper();
            out += u'?';
            i = j - 1;
        } else {
            out += c;
        }
    }
    return out;
}

// Reads 32 KiB segments until getSegment returns neither OK nor SEGMENT, which happens at the end
// of the blob. SEGMENT means the buffer filled before the segment ended; those bytes are kept and
// the rest comes on the next call.
QByteArray readBlob(IAttachment *att, ITransaction *tra, const ISC_QUAD &id, ThrowStatusWrapper *st)
{
    IBlob *blob = att->openBlob(st, tra, const_cast<ISC_QUAD *>(&id), 0, nullptr);
    QByteArray data;
    char buffer[32768];
    for (;;) {
        unsigned got = 0;
        const int rc = blob->getSegment(st, sizeof buffer, buffer, &got);
        if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT)
            data.append(buffer, static_cast<qsizetype>(got));
        else
            break;
    }
    blob->close(st);
    return data;
}

// Writes in 32 KiB segments inside the given transaction; empty data creates an empty blob.
// createBlob fills in the id that is returned.
ISC_QUAD writeBlob(IAttachment *att, ITransaction *tra, const QByteArray &data, ThrowStatusWrapper *st)
{
    ISC_QUAD id{};
    IBlob *blob = att->createBlob(st, tra, &id, 0, nullptr);
    constexpr qsizetype chunk = 32768;
    for (qsizetype pos = 0; pos < data.size(); pos += chunk) {
        const qsizetype len = std::min(chunk, data.size() - pos);
        blob->putSegment(st, static_cast<unsigned>(len), data.constData() + pos);
    }
    blob->close(st);
    return id;
}

// Blobs already read for one result, by blob id: rows that point at the
// same stored blob (a category type's icon on every entry of a long list)
// read it once and share one copy.
using BlobCache = QHash<quint64, QVariant>;

QVariant readField(const Field &f, const unsigned char *buf, IAttachment *att, ITransaction *tra,
                   ThrowStatusWrapper *st, BlobCache &blobs)
{
    // A non-zero null flag gives an invalid QVariant.
    if (*reinterpret_cast<const short *>(buf + f.nullOffset))
        return {};
    const unsigned char *p = buf + f.offset;
    // A negative scale divides by 10 once per digit: 12345 with scale -2 gives 123.45 as a double.
    // Other values stay integers.
    auto scaled = [&](qint64 v) -> QVariant {
        if (f.scale >= 0)
            return v;
        double d = static_cast<double>(v);
        for (int i = 0; i < -f.scale; ++i)
            d /= 10.0;
        return d;
    };
    switch (f.type) {
    case SQL_VARYING: {
        // A VARYING value is a 2-byte length followed by that many bytes.
        const auto len = *reinterpret_cast<const unsigned short *>(p);
        const char *text = reinterpret_cast<const char *>(p + 2);
        if (f.charset == kCharsetOctets)
            return QByteArray(text, len);
        return QString::fromUtf8(text, len);
    }
    case SQL_TEXT: {
        const char *text = reinterpret_cast<const char *>(p);
        if (f.charset == kCharsetOctets)
            return QByteArray(text, f.length);
        // strnlen stops at the first NUL within the declared length.
        const QString padded = QString::fromUtf8(text, static_cast<qsizetype>(strnlen(text, f.length)));
        if (f.charset != kCharsetUtf8)
            return padded;
        // UTF8 CHAR(n) arrives padded to 4n bytes; keep its n characters.
        QList<uint> chars = padded.toUcs4();
        chars.resize(std::min<qsizetype>(chars.size(), f.length / 4));
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(chars.constData()), chars.size());
    }
    case SQL_SHORT: {
        const qint64 v = *reinterpret_cast<const short *>(p);
        // Unscaled SHORT and LONG columns become int; scaled ones become double.
        return f.scale < 0 ? scaled(v) : QVariant(static_cast<int>(v));
    }
    case SQL_LONG: {
        const qint64 v = *reinterpret_cast<const int *>(p);
        return f.scale < 0 ? scaled(v) : QVariant(static_cast<int>(v));
    }
    case SQL_INT64:
        return scaled(*reinterpret_cast<const qint64 *>(p));
    case SQL_FLOAT:
        return static_cast<double>(*reinterpret_cast<const float *>(p));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return *reinterpret_cast<const double *>(p);
    case SQL_TYPE_DATE:
        return fromIscDate(*reinterpret_cast<const ISC_DATE *>(p));
    case SQL_TYPE_TIME:
        return fromIscTime(*reinterpret_cast<const ISC_TIME *>(p));
    case SQL_TIMESTAMP: {
        const auto *ts = reinterpret_cast<const ISC_TIMESTAMP *>(p);
        return QDateTime(fromIscDate(ts->timestamp_date), fromIscTime(ts->timestamp_time));
    }
    case SQL_BOOLEAN:
        return *p != 0;
    case SQL_BLOB: {
        const auto *id = reinterpret_cast<const ISC_QUAD *>(p);
        // The two 32-bit halves of the blob id form the BlobCache key.
        const quint64 key = (static_cast<quint64>(static_cast<quint32>(id->gds_quad_high)) << 32) | id->gds_quad_low;
        auto known = blobs.constFind(key);
        if (known != blobs.constEnd())
            return *known;
        const QByteArray data = readBlob(att, tra, *id, st);
        // Subtype 1 blobs are read as UTF-8 text; any other subtype stays bytes.
        const QVariant value = f.subType == 1 ? QVariant(QString::fromUtf8(data)) : QVariant(data);
        blobs.insert(key, value);
        return value;
    }
    default:
        throw DbError(QStringLiteral("Unsupported column type %1 in column %2").arg(f.type).arg(f.name));
    }
}

// Input message: types follow the bound values; the engine converts them
// to what the statement expects.
struct InputMessage
{
    // Owns the metadata built for this run's values; the buffer holds the message the engine
    // reads.
    IMessageMetadata *meta = nullptr;
    QByteArray buffer;
    ~InputMessage()
    {
        if (meta)
            meta->release();
    }
};

// Parameter types follow the QVariant types, not the statement's declared types, except for blobs
// and nulls; the engine converts between them. A count mismatch throws before anything is built.
void buildInput(InputMessage &msg, const QVector<Field> &declared, const QVector<QVariant> &values, IAttachment *att,
                ITransaction *tra, ThrowStatusWrapper *st)
{
    const auto count = static_cast<unsigned>(values.size());
    if (declared.size() != values.size())
        throw DbError(
            QStringLiteral("The statement takes %1 values, %2 were given.").arg(declared.size()).arg(values.size()));
    IMetadataBuilder *builder = master()->getMetadataBuilder(st, count);
    QVector<QByteArray> texts(values.size());
    for (unsigned i = 0; i < count; ++i) {
        const QVariant &v = values[static_cast<int>(i)];
        const Field &want = declared[static_cast<int>(i)];
        const int id = v.isNull() ? QMetaType::UnknownType : v.metaType().id();
        unsigned type = 0;
        unsigned length = 0;
        unsigned charset = 0;
        int subType = 0;
        // Any non-null value sent to a blob parameter is written as a blob, with the declared
        // subtype.
        if (want.type == SQL_BLOB && id != QMetaType::UnknownType) {
            type = SQL_BLOB;
            length = sizeof(ISC_QUAD);
            subType = want.subType;
        } else {
            switch (id) {
            case QMetaType::UnknownType:
            case QMetaType::Nullptr:
                // A null takes the declared type, scale and charset. A parameter the engine typed
                // SQL_NULL is bound as a 4-byte int instead.
                type = want.type == SQL_NULL ? SQL_LONG : want.type;
                length = want.type == SQL_NULL ? 4 : want.length;
                charset = want.charset;
                subType = want.subType;
                builder->setScale(st, i, want.scale);
                break;
            case QMetaType::Bool:
                // A bool becomes a BOOLEAN only when the parameter is one; otherwise it goes as an
                // int, 0 or 1.
                type = want.type == SQL_BOOLEAN ? SQL_BOOLEAN : SQL_LONG;
                length = type == SQL_BOOLEAN ? 1 : 4;
                break;
            case QMetaType::Int:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UChar:
                type = SQL_LONG;
                length = 4;
                break;
            // Unsigned ints and all longs go as INT64, so values above the int range, such as
            // 3,000,000,000, keep their value.
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long:
            case QMetaType::ULong:
                type = SQL_INT64;
                length = 8;
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                type = SQL_DOUBLE;
                length = 8;
                break;
            case QMetaType::QDate:
                type = SQL_TYPE_DATE;
                length = sizeof(ISC_DATE);
                break;
            case QMetaType::QTime:
                type = SQL_TYPE_TIME;
                length = sizeof(ISC_TIME);
                break;
            case QMetaType::QDateTime:
                type = SQL_TIMESTAMP;
                length = sizeof(ISC_TIMESTAMP);
                break;
            case QMetaType::QByteArray:
                texts[static_cast<int>(i)] = v.toByteArray();
                type = SQL_VARYING;
                charset = kCharsetOctets;
                // The field is at least 1 byte long, so an empty array still gets a valid field.
                length = static_cast<unsigned>(std::max<qsizetype>(1, texts[static_cast<int>(i)].size()));
                break;
            default:
                // Every other type is bound as its toString() text in UTF-8.
                texts[static_cast<int>(i)] = v.toString().toUtf8();
                type = SQL_VARYING;
                charset = kCharsetUtf8;
                length = static_cast<unsigned>(std::max<qsizetype>(1, texts[static_cast<int>(i)].size()));
                break;
            }
        }
        // Setting bit 1 marks each parameter nullable, so the engine reads its null flag.
        builder->setType(st, i, type | 1u);
        builder->setLength(st, i, length);
        if (type == SQL_VARYING || type == SQL_TEXT)
            builder->setCharSet(st, i, charset);
        if (type == SQL_BLOB)
            builder->setSubType(st, i, subType);
    }
    msg.meta = builder->getMetadata(st);
    builder->release();

    // The buffer starts zeroed at the length the built metadata reports.
    msg.buffer.fill('\0', msg.meta->getMessageLength(st));
    auto *buf = reinterpret_cast<unsigned char *>(msg.buffer.data());
    for (unsigned i = 0; i < count; ++i) {
        const QVariant &v = values[static_cast<int>(i)];
        // Types are read back from the built metadata, which holds the choices made above.
        const unsigned type = msg.meta->getType(st, i) & ~1u;
        unsigned char *p = buf + msg.meta->getOffset(st, i);
        auto *null = reinterpret_cast<short *>(buf + msg.meta->getNullOffset(st, i));
        // Null flag -1 marks SQL NULL; the data bytes stay zero.
        if (v.isNull() || v.metaType().id() == QMetaType::Nullptr) {
            *null = -1;
            continue;
        }
        *null = 0;
        switch (type) {
        case SQL_BOOLEAN:
            *p = v.toBool() ? 1 : 0;
            break;
        case SQL_LONG:
            *reinterpret_cast<int *>(p) = v.toInt();
            break;
        case SQL_INT64:
            *reinterpret_cast<qint64 *>(p) = v.toLongLong();
            break;
        case SQL_DOUBLE:
            *reinterpret_cast<double *>(p) = v.toDouble();
            break;
        case SQL_TYPE_DATE:
            *reinterpret_cast<ISC_DATE *>(p) = toIscDate(v.toDate());
            break;
        case SQL_TYPE_TIME:
            *reinterpret_cast<ISC_TIME *>(p) = toIscTime(v.toTime());
            break;
        case SQL_TIMESTAMP: {
            const QDateTime dt = v.toDateTime();
            auto *ts = reinterpret_cast<ISC_TIMESTAMP *>(p);
            ts->timestamp_date = toIscDate(dt.date());
            ts->timestamp_time = toIscTime(dt.time());
            break;
        }
        case SQL_BLOB: {
            const QByteArray data = v.metaType().id() == QMetaType::QByteArray ? v.toByteArray()
                                                                               : v.toString().toUtf8();
            *reinterpret_cast<ISC_QUAD *>(p) = writeBlob(att, tra, data, st);
            break;
        }
        case SQL_VARYING: {
            const QByteArray &t = texts[static_cast<int>(i)];
            *reinterpret_cast<unsigned short *>(p) = static_cast<unsigned short>(t.size());
            memcpy(p + 2, t.constData(), static_cast<size_t>(t.size()));
            break;
        }
        default:
            throw DbError(QStringLiteral("Cannot bind a value to parameter %1").arg(i + 1));
        }
    }
}

// From a catch handler: logs the failure being handled with the
// statement's text and the engine's message; never the bound values, which
// may be a password's hash.
void logFailedStatement(const QString &sql)
{
    try {
        throw;
    } catch (const std::exception &e) {
        qCWarning(lcDb).noquote() << "Statement failed:" << QString::fromUtf8(e.what()) << "| SQL:" << sql;
    } catch (...) {
        qCWarning(lcDb).noquote() << "Statement failed | SQL:" << sql;
    }
}

} // namespace

Query::Query(DbConnection &connection)
    : m_connection(connection)
{
}

Query::~Query() = default;

// Drops the previous result and every bound value, so bind() calls must come after setSql.
void Query::setSql(const QString &sql)
{
    close();
    m_sql = sql;
    m_translated = translateParameters(sql, m_paramOrder);
    m_values.clear();
}

// Sends the text without marker translation, so colons stay as written and run() binds no values.
void Query::setSqlAsWritten(const QString &sql)
{
    close();
    m_sql = sql;
    m_translated = sql;
    m_paramOrder.clear();
    m_values.clear();
}

void Query::bind(const QString &name, const QVariant &value)
{
    // Keys are upper-cased to match the translated names, so :id and :ID share one value. Binding
    // again replaces it, and names the SQL never uses are ignored.
    m_values.insert(name.toUpper(), value);
}

void Query::close()
{
    m_rows = RowSet();
    m_current = 0;
    m_open = false;
}

QVariant Query::value(const QString &column) const
{
    return value(m_current, column);
}

QVariant Query::value(int row, const QString &column) const
{
    const int c = m_rows.columnIndex(column);
    if (c < 0)
        throw DbError(QStringLiteral("Unknown column %1").arg(column));
    // Checks the row index against recordCount() before indexing, and unknown columns throw too.
    if (row < 0 || row >= recordCount())
        throw DbError(QStringLiteral("No current row for column %1").arg(column));
    return m_rows.rows[row][c];
}

RowSet Query::takeRows()
{
    // Moves the rows out; close() then resets the query to an empty, unopened state.
    RowSet r = std::move(m_rows);
    close();
    return r;
}

void Query::open()
{
    run();
}

int Query::exec()
{
    // Returns the affected count from the last run, which stays 0 for selects.
    run();
    return m_affected;
}

// Prepares outside the statement cache and frees the statement once the plan is read. With no
// explicit transaction it uses its own read-only one, committed on success and rolled back on
// failure.
QString Query::plan(bool detailed)
{
    m_connection.open();
    auto *d = m_connection.impl();
    const bool autocommit = d->transaction == nullptr;
    ITransaction *tra = autocommit ? d->start(true) : d->transaction;
    const QByteArray sql = m_translated.toUtf8();
    QString text;
    IStatement *stmt = nullptr;
    try {
        guarded([&](ThrowStatusWrapper *st) {
            stmt = d->attachment->prepare(st, tra, 0, sql.constData(), kDialect, 0);
            const char *p = stmt->getPlan(st, detailed);
            text = QString::fromUtf8(p ? p : "").trimmed();
            stmt->free(st);
            stmt = nullptr;
            if (autocommit)
                tra->commit(st);
        });
    } catch (...) {
        logFailedStatement(m_sql);
        if (stmt)
            stmt->release();
        if (autocommit)
            rollbackQuietly(tra);
        throw;
    }
    return text;
}

void Query::run()
{
    // Discards the previous result before anything can throw, so a failed run leaves the query
    // closed and empty.
    close();
    m_connection.open();
    // The observer sees the original SQL and the named values, before any engine call.
    if (m_connection.statementObserver)
        m_connection.statementObserver(m_sql, m_values);
    QVector<QVariant> values;
    values.reserve(m_paramOrder.size());
    // Values are gathered in marker order; a repeated marker reuses its value. A missing value
    // throws before the engine is touched.
    for (const QString &name : std::as_const(m_paramOrder)) {
        auto it = m_values.constFind(name);
        if (it == m_values.constEnd()) {
            qCWarning(lcDb).noquote() << "Statement not run: no value bound for :" + name << "| SQL:" << m_sql;
            throw DbError(QStringLiteral("No value bound for parameter :%1").arg(name));
        }
        values << *it;
    }

    auto *d = m_connection.impl();
    // Without an explicit transaction, each run starts and commits its own.
    const bool autocommit = d->transaction == nullptr;
    const QByteArray sql = m_translated.toUtf8();
    PreparedStatement *ps = d->cached(sql);
    std::unique_ptr<PreparedStatement> uncached;
    ITransaction *tra = nullptr;
    RowSet result;
    int affected = 0;
    try {
        guarded([&](ThrowStatusWrapper *st) {
            // A statement not seen yet is prepared in a read-only
            // transaction; anything but a select then gets a writable one.
            tra = autocommit ? d->start(!ps || ps->isSelect()) : d->transaction;
            if (!ps) {
                auto fresh = prepareStatement(d->attachment, tra, sql, st);
                // A DDL statement empties the cache, because cached statements hold the tables it
                // may change. It is kept only for this run and destroyed with uncached.
                if (fresh->isDdl()) {
                    d->dropStatements();
                    uncached = std::move(fresh);
                    ps = uncached.get();
                } else {
                    ps = d->keep(sql, std::move(fresh));
                }
                // The read-only transaction used to prepare is committed, and a writable one is
                // started to execute. Later runs of the cached statement start a writable one
                // directly.
                if (autocommit && !ps->isSelect()) {
                    tra->commit(st);
                    // Clearing tra first keeps the catch block from rolling back an
                    // already-committed handle if the new start throws.
                    tra = nullptr;
                    tra = d->start(false);
                }
            }

            InputMessage in;
            // Built inside tra, so blob parameters are written into the transaction that runs the
            // statement.
            buildInput(in, ps->inputFields, values, d->attachment, tra, st);

            const QVector<Field> &fields = ps->outputFields;
            for (const Field &f : fields)
                result.columns << f.name;
            QByteArray out(static_cast<qsizetype>(ps->output->getMessageLength(st)), '\0');
            auto *outBuf = reinterpret_cast<unsigned char *>(out.data());
            // The blob cache lasts for this one run, so ids shared by several rows are read only
            // once.
            BlobCache blobs;
            auto readRow = [&] {
                QVector<QVariant> row;
                row.reserve(fields.size());
                for (const Field &f : fields)
                    row << readField(f, outBuf, d->attachment, tra, st, blobs);
                result.rows << row;
            };
            auto *inBuf = in.buffer.isEmpty() ? nullptr : in.buffer.data();
            // Selects and SELECT ... FOR UPDATE are read through a cursor until fetchNext stops
            // returning OK. The cursor is closed quietly on failure, so the original error is the
            // one that propagates.
            if (ps->isSelect() || ps->type == isc_info_sql_stmt_select_for_upd) {
                IResultSet *cursor = ps->statement->openCursor(st, tra, in.meta, inBuf, ps->output, 0);
                try {
                    while (cursor->fetchNext(st, outBuf) == IStatus::RESULT_OK)
                        readRow();
                } catch (...) {
                    if (!quietly("Closing a cursor", [&](CheckStatusWrapper *cst) { cursor->close(cst); }))
                        cursor->release();
                    throw;
                }
                cursor->close(st);
            } else {
                // Other statements execute once. An output message is passed only when the
                // statement returns columns, as with RETURNING.
                ps->statement->execute(st, tra, in.meta, inBuf, fields.isEmpty() ? nullptr : ps->output,
                                       fields.isEmpty() ? nullptr : outBuf);
                affected = static_cast<int>(ps->statement->getAffectedRecords(st));
                if (!fields.isEmpty()) {
                    // An UPDATE ... RETURNING that matched nothing leaves the
                    // output message all null: no row came back.
                    bool any = false;
                    for (const Field &f : fields)
                        any = any || *reinterpret_cast<const short *>(outBuf + f.nullOffset) == 0;
                    if (any || affected > 0)
                        readRow();
                }
            }
            if (autocommit) {
                tra->commit(st);
                tra = nullptr;
            }
        });
    } catch (const std::exception &e) {
        logFailedStatement(m_sql);
        // A failed statement is prepared afresh next time.
        if (ps && !uncached)
            d->forget(sql);
        // Only a transaction this run started is rolled back; an explicit one stays for its owner
        // to end.
        if (autocommit && tra)
            rollbackQuietly(tra);
        if (IsConnectionLost(e))
            m_connection.drop();
        throw;
    }
    // The result is published only after every step has succeeded.
    m_rows = std::move(result);
    m_current = 0;
    m_open = true;
    m_affected = affected;
}
