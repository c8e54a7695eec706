/*
 * Keeps a test away from the machine's own state: private home folders, fresh copies of the
 * template books with the program-wide globals reset, a size-limited tmpfs when running as root,
 * and a message handler that records messages and scripts answers to confirmations.
 * MessageRecorder installs its handler on construction and restores the previous one on
 * destruction, so recorders nest in stack order.
 */
#include "TestSupport.h"

#include "Globals.h"

#include <QComboBox>
#include <QDir>
#include <QFile>

#include <sys/mount.h>
#include <unistd.h>

void InitTestEnvironment()
{
    const QString home = qEnvironmentVariable("QUORBEL_TEST_HOME");
    // Without QUORBEL_TEST_HOME nothing is created.
    if (home.isEmpty())
        return;
    for (const char *sub : {"", "/.config", "/.cache", "/.local/share", "/Desktop"})
        QDir().mkpath(home + QString::fromLatin1(sub));
    const QString runtime = home + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    // Owner-only access (0700), as a runtime folder is expected to have.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TestBook::TestBook()
{
    const QString from = QStringLiteral(QUORBEL_TEMPLATE_DIR "/");
    QDir().mkpath(folder() + QStringLiteral("Demo"));
    for (const QString &name :
         {QStringLiteral("Database.FDB"), QStringLiteral("Demo/Database.FDB"), QStringLiteral("Deployment.ini")}) {
        if (!QFile::copy(from + name, path(name)))
            qFatal("cannot copy the template file %s", qPrintable(name));
        // Owner read and write, so the copied book can be changed even when the templates are
        // read-only.
        QFile::setPermissions(path(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    SetBooksFolder(folder());
    DatabaseFileName = RealDatabaseFileName;
    SettingsFilePath = path(QStringLiteral("Settings.ini"));
    IsDemoDatabase = false;
    StartupFailed = false;
}

SmallFilesystem::SmallFilesystem(qint64 bytes)
{
    // Without root or a usable temporary folder nothing is mounted and mounted() stays false.
    if (::geteuid() != 0 || !m_dir.isValid())
        return;
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    // For bytes = 1048576 the options read "size=1048576,mode=0700".
    m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) == 0;
}

SmallFilesystem::~SmallFilesystem()
{
    // MNT_DETACH unmounts lazily, so this works even while files on the tmpfs are still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

void SmallFilesystem::fill()
{
    QFile filler(folder() + QStringLiteral("filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray block(4096, '\0');
    // Unbuffered 4 KiB writes until one comes up short, which means the filesystem is full; the
    // file is left in place.
    while (filler.write(block) == block.size()) { }
}

MessageRecorder::MessageRecorder()
{
    m_previous = SetMessageHandler([this](MessageKind kind, const QString &text) {
        messages.append({kind, text});
        // Only confirmations take an answer; other messages are recorded and reported as handled.
        if (kind != MessageKind::Confirmation)
            return true;
        if (whileAsking)
            whileAsking(text);
        // Answers are used up in order; once none are left, each confirmation is answered true.
        return answers.isEmpty() ? true : answers.takeFirst();
    });
}

MessageRecorder::~MessageRecorder()
{
    SetMessageHandler(std::move(m_previous));
}

QStringList MessageRecorder::texts() const
{
    QStringList list;
    for (const Message &m : messages)
        list << m.text;
    return list;
}

QStringList ComboTexts(const QComboBox *combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}
