#include "ServerBackup.h"

#include "AppData.h"
#include "BookCopies.h"
#include "Db.h"
#include "Deployment.h"
#include "Globals.h"
#include "Log.h"
#include "Platform.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

using namespace Firebird;

namespace {

// The largest piece one service call carries (its length has two bytes).
constexpr int kChunk = 32000;

struct Failure
{
    QString text;
};

QString statusText(IStatus *status)
{
    char text[2048];
    fb_get_master_interface()->getUtilInterface()->formatStatus(text, sizeof text, status);
    return QString::fromUtf8(text).trimmed();
}

// One attachment to the server's service manager, closed when it goes.
class Service
{
public:
    Service(const ServerSettings &server, const QString &password)
        : m_status(fb_get_master_interface()->getStatus())
        , m_wrapper(m_status)
    {
        IUtil *util = fb_get_master_interface()->getUtilInterface();
        IXpbBuilder *spb = util->getXpbBuilder(&m_wrapper, IXpbBuilder::SPB_ATTACH, nullptr, 0);
        spb->insertString(&m_wrapper, isc_spb_user_name, server.User.toUtf8().constData());
        spb->insertString(&m_wrapper, isc_spb_password, password.toUtf8().constData());
        check();
        m_service = fb_get_master_interface()->getDispatcher()->attachServiceManager(
            &m_wrapper, ServiceManagerString(server).toUtf8().constData(), spb->getBufferLength(&m_wrapper),
            spb->getBuffer(&m_wrapper));
        spb->dispose();
        check();
    }

    ~Service()
    {
        if (m_service) {
            m_wrapper.init();
            m_service->detach(&m_wrapper);
            if (m_wrapper.getState() & IStatus::STATE_ERRORS)
                m_service->release();
        }
        m_status->dispose();
    }

    Service(const Service &) = delete;
    Service &operator=(const Service &) = delete;

    void start(int action, const QString &database, const char *file, int options)
    {
        IXpbBuilder *spb = fb_get_master_interface()->getUtilInterface()->getXpbBuilder(
            &m_wrapper, IXpbBuilder::SPB_START, nullptr, 0);
        spb->insertTag(&m_wrapper, static_cast<unsigned char>(action));
        spb->insertString(&m_wrapper, isc_spb_dbname, database.toUtf8().constData());
        spb->insertString(&m_wrapper, isc_spb_bkp_file, file);
        if (options)
            spb->insertInt(&m_wrapper, isc_spb_options, options);
        check();
        m_service->start(&m_wrapper, spb->getBufferLength(&m_wrapper), spb->getBuffer(&m_wrapper));
        spb->dispose();
        check();
    }

    // One exchange: `send` goes to the service (the stdin it asked for),
    // the answer to `items` comes back.
    QByteArray query(const QByteArray &send, const QByteArray &items)
    {
        QByteArray answer(kChunk + 1024, '\0');
        m_service->query(&m_wrapper, static_cast<unsigned>(send.size()),
                         reinterpret_cast<const unsigned char *>(send.constData()), static_cast<unsigned>(items.size()),
                         reinterpret_cast<const unsigned char *>(items.constData()),
                         static_cast<unsigned>(answer.size()), reinterpret_cast<unsigned char *>(answer.data()));
        check();
        return answer;
    }

private:
    void check()
    {
        if (m_wrapper.getState() & IStatus::STATE_ERRORS) {
            Failure f{statusText(m_status)};
            m_wrapper.init();
            throw f;
        }
    }

    IStatus *m_status;
    CheckStatusWrapper m_wrapper;
    IService *m_service = nullptr;
};

// What one answer of the service held.
struct Answer
{
    QByteArray data;   // isc_info_svc_to_eof: the backup's bytes
    QStringList lines; // isc_info_svc_line: the service's text
    int stdinWanted = 0;
    bool notReady = false;
    bool more = false; // data or text came, or the service waits
};

Answer parse(const QByteArray &buffer)
{
    Answer a;
    const auto *p = reinterpret_cast<const unsigned char *>(buffer.constData());
    const auto *end = p + buffer.size();
    auto length = [&] {
        const int n = p[0] | (p[1] << 8);
        p += 2;
        return n;
    };
    while (p < end && *p != isc_info_end) {
        switch (*p++) {
        case isc_info_svc_to_eof: {
            const int n = length();
            a.data.append(reinterpret_cast<const char *>(p), n);
            p += n;
            break;
        }
        case isc_info_svc_line: {
            const int n = length();
            if (n > 0)
                a.lines << QString::fromUtf8(reinterpret_cast<const char *>(p), n);
            p += n;
            break;
        }
        case isc_info_svc_stdin:
            a.stdinWanted = static_cast<int>(isc_vax_integer(reinterpret_cast<const char *>(p), 4));
            p += 4;
            break;
        case isc_info_truncated:
        case isc_info_data_not_ready:
        case isc_info_svc_timeout:
            a.notReady = true;
            break;
        default:
            p = end;
            break;
        }
    }
    a.more = !a.data.isEmpty() || !a.lines.isEmpty() || a.stdinWanted > 0 || a.notReady;
    return a;
}

} // namespace

namespace ServerBackup {

bool Backup(const ServerSettings &server, const QString &password, const QString &target, QString &detail)
{
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        detail = file.errorString();
        return false;
    }
    // The whole book with its users' password hashes: its owner's only.
    if (!MakeOpenFileOwnerOnly(file, &detail)) {
        file.cancelWriting();
        return false;
    }
    try {
        Service service(server, password);
        service.start(isc_action_svc_backup, server.Database, "stdout", 0);
        const QByteArray items(1, static_cast<char>(isc_info_svc_to_eof));
        for (;;) {
            const Answer a = parse(service.query({}, items));
            if (!a.data.isEmpty() && file.write(a.data) != a.data.size()) {
                detail = file.errorString();
                file.cancelWriting();
                return false;
            }
            if (!a.more)
                break;
        }
    } catch (const Failure &f) {
        detail = f.text;
        file.cancelWriting();
        qCWarning(lcFiles).noquote() << "The server's backup failed:" << detail;
        return false;
    }
    if (file.size() == 0) {
        detail = QStringLiteral("The server sent no backup.");
        file.cancelWriting();
        return false;
    }
    // QSaveFile::commit() checks neither the last flush nor the sync, where
    // a full disk shows.
    if (!file.flush() || !SyncFileToDisk(file, &detail)) {
        if (file.error() != QFileDevice::NoError)
            detail = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        detail = file.errorString();
        return false;
    }
    return true;
}

} // namespace ServerBackup

namespace {

bool RestoreOnce(const ServerSettings &server, const QString &password, const QString &source, QString &detail)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        detail = file.errorString();
        return false;
    }
    QStringList lines;
    try {
        Service service(server, password);
        service.start(isc_action_svc_restore, server.Database, "stdin", isc_spb_res_replace);
        QByteArray items;
        items.append(static_cast<char>(isc_info_svc_stdin));
        items.append(static_cast<char>(isc_info_svc_line));
        QByteArray send;
        for (;;) {
            const Answer a = parse(service.query(send, items));
            lines << a.lines;
            send.clear();
            if (a.stdinWanted > 0) {
                const QByteArray piece = file.read(std::min(a.stdinWanted, kChunk));
                send.append(static_cast<char>(isc_info_svc_line));
                send.append(static_cast<char>(piece.size() & 0xff));
                send.append(static_cast<char>((piece.size() >> 8) & 0xff));
                send.append(piece);
            }
            if (!a.more)
                break;
        }
    } catch (const Failure &f) {
        detail = f.text;
        return false;
    }
    // The service tells a failed restore in its text, not in the call's status.
    for (const QString &line : std::as_const(lines)) {
        if (line.contains(QStringLiteral("ERROR"), Qt::CaseInsensitive)
            || line.contains(QStringLiteral("Exiting before completion"))) {
            detail = lines.join(u'\n');
            return false;
        }
    }
    return true;
}

// True when the book opens as this desk's user and holds the books' tables;
// else false with the reason.
bool BookOpens(const ServerSettings &server, const QString &password, QString &reason)
{
    DbConnection db;
    db.setDatabase(ServerConnectionString(server));
    db.setUserName(server.User);
    db.setPassword(password);
    try {
        db.open();
        return HoldsTheBooksTables(db, reason);
    } catch (const DbError &e) {
        reason = e.text();
        return false;
    }
}

} // namespace

namespace ServerBackup {

bool Restore(const ServerSettings &server, const QString &password, const QString &source, QString &detail)
{
    // Only a backup of a book replaces it: Firebird restores any backup, and
    // a stranger's would leave the desks a database they cannot use.
    if (!IsBookBackup(source)) {
        detail = QStringLiteral("\"%1\" is no backup of a Quorbel book, so the Database was left as it was.")
                     .arg(QDir::toNativeSeparators(source));
        qCWarning(lcFiles).noquote() << "Restore refused:" << source << "is no backup of a book";
        return false;
    }
    // The server drops the book before it reads the backup: a file that
    // turns out not to be one would leave no book. The book as it is goes
    // to a backup of its own first, and back in place unless the restored
    // book opens as this desk's user and holds the books' tables.
    QTemporaryDir kept;
    const QString safety = kept.filePath(QStringLiteral("Database_Before_Restore.fbk"));
    if (!kept.isValid() || !Backup(server, password, safety, detail)) {
        qCWarning(lcFiles).noquote() << "Restore not started: the book could not be backed up first:" << detail;
        return false;
    }
    QString reason;
    if (RestoreOnce(server, password, source, detail)) {
        if (BookOpens(server, password, reason))
            return true;
        detail = QStringLiteral("The restored database is no book of this program: %1").arg(reason);
        qCWarning(lcFiles).noquote() << detail;
    } else {
        qCWarning(lcFiles).noquote() << "The server's restore failed:" << detail;
        if (BookOpens(server, password, reason))
            return false;
    }
    QString again;
    if (RestoreOnce(server, password, safety, again)) {
        qCInfo(lcFiles).noquote() << "The book was put back as it was before the restore";
        return false;
    }
    // Nothing else can bring the book back: its backup stays for the user.
    kept.setAutoRemove(false);
    qCCritical(lcFiles).noquote() << "The book could not be put back; its backup is" << safety << "-" << again;
    detail += QStringLiteral("\r\n\r\nThe Database could not be put back. Its backup is \"%1\".")
                  .arg(QDir::toNativeSeparators(safety));
    return false;
}

} // namespace ServerBackup

bool BackupServedBook(const QString &target, QString &detail)
{
    return ServerBackup::Backup(ReadServerSettings(BooksFolder()), ReadDeployment(BooksFolder()).DatabasePassword,
                                target, detail);
}

bool RestoreServedBook(TAppData &data, const QString &source, QString &detail)
{
    data.OtherDesksChanges.reset();
    data.SQLConnection.close();
    const bool restored = ServerBackup::Restore(ReadServerSettings(BooksFolder()),
                                                ReadDeployment(BooksFolder()).DatabasePassword, source, detail);
    try {
        data.SQLConnection.open();
        data.ListenToOtherDesks();
    } catch (const DbError &e) {
        detail += (detail.isEmpty() ? QString() : QStringLiteral("\r\n")) + e.text();
        return false;
    }
    return restored;
}
