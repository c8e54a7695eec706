/*
 * Listens for the books' change event on a served book's connection and turns each burst of
 * committed changes into one reload request for the main window. A reference-counted Callback,
 * shared with the Firebird client library, receives each answer on the library's thread and queues
 * it to delivered on the listener's thread. delivered reads the new count, queues the next wait
 * and starts a single-shot timer whose timeout posts the reload.
 */
#include "BookEvents.h"

#include "Db.h"
#include "Events.h"
#include "Log.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cstring>
#include <utility>

using namespace Firebird;

namespace {
constexpr char kEventName[] = "QUORBEL_BOOKS_CHANGED";
} // namespace

// Reference-counted by the client library, which may call it after the
// listener is gone: `owner` is cleared under the lock first.
struct BookEvents::Callback : public IEventCallbackImpl<BookEvents::Callback, CheckStatusWrapper>
{
    // Starts at 1 for the listener's own reference; the object deletes itself when the last holder
    // releases it.
    std::atomic<int> references{1};
    QMutex lock;
    BookEvents *owner = nullptr;
    IEvents *events = nullptr;
    unsigned char *buffer = nullptr;
    unsigned char *result = nullptr;
    unsigned length = 0;

    explicit Callback(BookEvents *o)
        : owner(o)
    {
        // Allocates the event and result buffers for the one event name and returns their length,
        // used by both queue and delivered.
        length = static_cast<unsigned>(isc_event_block(&buffer, &result, 1, kEventName));
    }
    ~Callback()
    {
        isc_free(reinterpret_cast<char *>(buffer));
        isc_free(reinterpret_cast<char *>(result));
    }

    void addRef() override { ++references; }
    int release() override
    {
        if (--references == 0) {
            delete this;
            return 0;
        }
        return 1;
    }

    void eventCallbackFunction(unsigned int size, const ISC_UCHAR *data) override
    {
        QMutexLocker locker(&lock);
        if (!owner)
            return;
        // The bytes are copied because the call runs later on another thread; target is also the
        // call's context, so Qt drops it if the listener is deleted first.
        const QByteArray counts(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
        BookEvents *target = owner;
        QMetaObject::invokeMethod(
            target, [target, counts] { target->delivered(counts); }, Qt::QueuedConnection);
    }
};

BookEvents::BookEvents(DbConnection &connection, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , m_callback(new Callback(this))
{
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(CoalesceMs);
    connect(&m_coalesce, &QTimer::timeout, this, [this] {
        ++m_posted;
        PostToMainWindow(WM_ACCOUNTING_DATA_CHANGED);
    });
    try {
        queue();
    } catch (...) {
        // A throwing constructor runs no destructor, so the listener's reference is dropped here.
        m_callback->release();
        throw;
    }
    qCInfo(lcDb).noquote() << "Listening for the other desks' changes";
}

BookEvents::~BookEvents()
{
    {
        // Cleared under the callback's lock, so a delivery in progress either posts before this or
        // sees no owner.
        QMutexLocker locker(&m_callback->lock);
        m_callback->owner = nullptr;
    }
    if (IEvents *events = std::exchange(m_callback->events, nullptr)) {
        IStatus *status = fb_get_master_interface()->getStatus();
        CheckStatusWrapper wrapper(status);
        // The connection may be gone already; then there is nothing to cancel.
        if (m_connection.connected())
            events->cancel(&wrapper);
        else
            events->release();
        status->dispose();
    }
    m_callback->release();
}

void BookEvents::queue()
{
    IAttachment *attachment = m_connection.attachment();
    if (!attachment)
        throw DbError(QStringLiteral("The book is not open."));
    IStatus *status = fb_get_master_interface()->getStatus();
    ThrowStatusWrapper wrapper(status);
    try {
        m_callback->events = attachment->queEvents(&wrapper, m_callback, m_callback->length, m_callback->buffer);
    } catch (const FbException &e) {
        char text[1024];
        fb_get_master_interface()->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        status->dispose();
        throw DbError(QString::fromUtf8(text));
    }
    status->dispose();
}

void BookEvents::delivered(const QByteArray &counts)
{
    // An empty delivery comes when the wait is cancelled or the connection is lost.
    if (counts.isEmpty() || !m_connection.connected())
        return;
    // Copied back so isc_event_counts can compare it with the previous wait's buffer and give the
    // number of new posts; min keeps the copy within the buffers' length.
    memcpy(m_callback->result, counts.constData(), std::min<size_t>(counts.size(), m_callback->length));
    ISC_ULONG changes = 0;
    isc_event_counts(&changes, static_cast<short>(m_callback->length), m_callback->buffer, m_callback->result);
    // Each wait is answered once, so the finished one is released and a new one queued.
    if (IEvents *done = std::exchange(m_callback->events, nullptr))
        done->release();
    try {
        queue();
    } catch (const DbError &e) {
        qCWarning(lcDb).noquote() << "No longer told of the other desks' changes:" << e.text();
        return;
    }
    if (std::exchange(m_first, false))
        return;
    // While the timer runs, later changes fold into its pending reload; it is not restarted, so
    // the reload comes at most CoalesceMs after the first change.
    if (changes > 0 && !m_coalesce.isActive())
        m_coalesce.start();
}
