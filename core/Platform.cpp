/*
 * Linux implementations of what differs by platform: the user's data folder, durable and
 * owner-only file writes, checks that a folder is this user's own, the engine's lock folder,
 * desktop launchers, and a bridge from termination signals to the event loop. That bridge shares a
 * socket pair at file scope between the signal handler, the static post and the
 * TerminationHandlers object watching its read end; post passes nothing on until that object has
 * made the pair.
 */
#include "Platform.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QImage>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

QString UserDataFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    const QString folder = base + QStringLiteral("/Quorbel");
    if (!QDir().mkpath(folder))
        return {};
    return folder;
}

// The Linux side of the rest; Platform.h says what each does on Windows.
#ifdef Q_OS_UNIX

namespace {

void setSystemError(QString *error)
{
    // errno is read straight after the failing call, before anything else can change it.
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool SyncFileToDisk(QFileDevice &file, QString *error)
{
    // A file that is not open has handle -1, and fsync then fails with EBADF.
    if (::fsync(file.handle()) == 0)
        return true;
    setSystemError(error);
    return false;
}

bool ReplaceFile(const QString &from, const QString &to, QString *error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    setSystemError(error);
    return false;
}

bool HardLinkFile(const QString &existing, const QString &link)
{
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(link).constData()) == 0;
}

bool MakeOwnerOnly(const QString &path)
{
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool MakeOwnerOnlyProgram(const QString &path)
{
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool MakeOpenFileOwnerOnly(QFileDevice &file, QString *error)
{
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) == 0)
        return true;
    setSystemError(error);
    return false;
}

bool IsOwnerOnly(const QString &path)
{
    struct stat st;
    // stat follows a link, so the mode is the target's; any group or other bit, read included,
    // gives false, and so does a missing file.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

bool FolderIsPrivate(const QString &folder)
{
    struct stat st;
    // lstat does not follow a link, so a link to a folder is not a directory here and fails; group
    // or others may still read the folder, only their write bits make it not private.
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString PrivateRuntimeFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder) || !FolderIsPrivate(folder))
        return {};
    return folder;
}

namespace {

// A folder for the engine's lock files that this user can write, made when
// missing; empty text when it cannot be.
QString usableLockFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return {};
    const QFileInfo info(folder);
    // mkpath also succeeds on an existing path, so the path must still prove to be a directory
    // this process can write.
    return info.isDir() && info.isWritable() ? folder : QString();
}

} // namespace

QString FirebirdLockFolderFor(const QString &cacheFolder, const QString &tempFolder)
{
    QString folder;
    if (!cacheFolder.isEmpty())
        folder = usableLockFolder(cacheFolder + QStringLiteral("/quorbel/firebird-lock"));
    if (folder.isEmpty()) {
        // A shared temporary folder: a folder of this user's own, which no
        // one else may have made for them.
        const QString own = tempFolder + QStringLiteral("/quorbel-%1").arg(::geteuid());
        // The result of mkpath is not needed: FolderIsPrivate fails for a folder that is missing,
        // not a directory, or owned by another user. For uid 1000 and /tmp the folder is
        // /tmp/quorbel-1000/firebird-lock.
        QDir().mkpath(own);
        if (FolderIsPrivate(own))
            folder = usableLockFolder(own + QStringLiteral("/firebird-lock"));
    }
    return folder;
}

void EnsureFirebirdLockFolder()
{
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    const QString folder = FirebirdLockFolderFor(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
                                                 QDir::tempPath());
    if (!folder.isEmpty())
        qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
}

namespace {

// Writes a launcher unless one is there; true when it wrote one.
bool writeLauncher(const QString &path, const QString &text)
{
    if (QFile::exists(path) || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile link(path);
    // NewOnly fails when the file appeared after the exists check, so a launcher made meanwhile is
    // never overwritten.
    if (!link.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    if (link.write(bytes) != bytes.size() || !link.flush()) {
        link.remove();
        return false;
    }
    // Desktops run only a launcher its owner may run.
    link.setPermissions(link.permissions() | QFileDevice::ExeOwner);
    return true;
}

} // namespace

bool CreateDesktopLauncher(const QString &executablePath, const QImage &icon)
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (desktop.isEmpty() && applications.isEmpty())
        return false;

    // The icon goes where the desktop's icon theme looks for a user's own.
    const QString iconFile = data + QStringLiteral("/icons/hicolor/256x256/apps/quorbel.png");
    // The icon is saved once; if saving fails, the launcher names the theme icon quorbel instead.
    if (!data.isEmpty() && !QFile::exists(iconFile) && QDir().mkpath(QFileInfo(iconFile).absolutePath()))
        icon.save(iconFile, "PNG");

    const QFileInfo exe(executablePath);
    auto quoted = [](QString s) {
        // Backslashes and double quotes are escaped before quoting: /opt/a"b/q becomes
        // "/opt/a\"b/q".
        s.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        return QStringLiteral("\"%1\"").arg(s);
    };
    const QString text = QStringLiteral(
                             "[Desktop Entry]\nType=Application\nName=Quorbel\nComment=Quorbel\n"
                             "Exec=%1\nPath=%2\nIcon=%3\nTerminal=false\nCategories=Office;Finance;\n")
                             .arg(quoted(exe.absoluteFilePath()), exe.absolutePath(),
                                  QFile::exists(iconFile) ? iconFile : QStringLiteral("quorbel"));
    const QString name = exe.fileName() + QStringLiteral(".desktop");
    bool made = false;
    if (!desktop.isEmpty())
        made = writeLauncher(desktop + u'/' + name, text) || made;
    if (!applications.isEmpty())
        made = writeLauncher(applications + u'/' + name, text) || made;
    return made;
}

namespace {

// File scope lets the static post and the signal handler reach the sockets; -1 means there are
// none.
int terminationPipe[2] = {-1, -1};

void onSignal(int signal)
{
    // The handler's write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    TerminationHandlers::post(signal);
    errno = saved;
}

} // namespace

TerminationHandlers::TerminationHandlers(std::function<void(int)> onRequest)
    : m_onRequest(std::move(onRequest))
{
    // If the pair cannot be made no handler is installed and installed() is false.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPipe) != 0)
        return;
    ::fcntl(terminationPipe[1], F_SETFL, O_NONBLOCK);
    m_notifier = std::make_unique<QSocketNotifier>(terminationPipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { deliverPending(); });

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(number, &action, nullptr);
}

TerminationHandlers::~TerminationHandlers()
{
    // Default handling comes back before the sockets close, and each end is set to -1, so a later
    // post writes nothing.
    for (const int number : {SIGTERM, SIGHUP, SIGINT})
        ::signal(number, SIG_DFL);
    m_notifier.reset();
    for (int &fd : terminationPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TerminationHandlers::post(int signal)
{
    // Runs in a signal handler or on the engine's shutdown thread: only
    // write().
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (terminationPipe[1] < 0 || ::write(terminationPipe[1], &byte, 1) == 1)
        return;
    // A full pipe already holds a request for the program: nothing is lost.
}

void TerminationHandlers::deliverPending()
{
    // Signals that came together (the engine passes one on as well) make one
    // request. Never waits: the notifier may fire for bytes taken already.
    unsigned char bytes[16];
    // Up to 16 waiting bytes are taken and only the first signal number is passed on; any bytes
    // beyond those stay for a later activation.
    const ssize_t count = ::recv(terminationPipe[0], bytes, sizeof bytes, MSG_DONTWAIT);
    if (count > 0)
        m_onRequest(bytes[0]);
}

#endif
