#include "Platform.h"
#include "SafeFiles.h"
#include "TestSupport.h"

#include <QFile>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

void setMode(const QString &path, int mode)
{
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)), 0);
}

} // namespace

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    // The book is replaced whole or not at all: a replace that cannot happen
    // leaves the old file as it was, one that can leaves no source behind.
    void replaceFileIsAllOrNothing()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("Database.FDB");
        const QString source = dir.filePath("Database_Restore.FDB");
        writeFile(target, "old book");

        QString error;
        QVERIFY(!ReplaceFile(source, target, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFile(target), QByteArray("old book"));

        writeFile(source, "restored book");
        QVERIFY(ReplaceFile(source, target, &error));
        QCOMPARE(readFile(target), QByteArray("restored book"));
        QVERIFY(!QFile::exists(source));
    }

    // The kept book is the same file by a second name; a name already taken
    // is left alone.
    void hardLinkNamesTheSameFile()
    {
        QTemporaryDir dir;
        const QString book = dir.filePath("Database.FDB");
        const QString kept = dir.filePath("Database_Before_Restore.FDB");
        writeFile(book, "book");

        QVERIFY(HardLinkFile(book, kept));
        QVERIFY(SameFile(book, kept));

        const QString taken = dir.filePath("taken");
        writeFile(taken, "mine");
        QVERIFY(!HardLinkFile(book, taken));
        QCOMPARE(readFile(taken), QByteArray("mine"));
    }

    void ownerOnlyModes()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("Deployment.ini");
        writeFile(file, "secret");
        setMode(file, 0777);
        QVERIFY(MakeOwnerOnly(file));
        QCOMPARE(modeOf(file), 0600);
        setMode(file, 0666);
        QVERIFY(MakeOwnerOnlyProgram(file));
        QCOMPARE(modeOf(file), 0700);
        QVERIFY(!MakeOwnerOnly(dir.filePath("missing")));
    }

    // A file written under a temporary name is its owner's only before it
    // replaces another, whatever the umask and the replaced file allowed;
    // IsOwnerOnly tells such a file from one open to others.
    void replacementIsOwnerOnly_data()
    {
        QTest::addColumn<int>("targetMode");
        QTest::newRow("shared with the group") << 0640;
        QTest::newRow("readable by all") << 0644;
        QTest::newRow("writable by others") << 0602;
        QTest::newRow("no target yet") << -1;
    }
    void replacementIsOwnerOnly()
    {
        QFETCH(int, targetMode);
        QTemporaryDir dir;
        const QString target = dir.filePath("export.csv");
        if (targetMode >= 0) {
            writeFile(target, "old");
            setMode(target, targetMode);
            QVERIFY(!IsOwnerOnly(target));
        }
        const mode_t mask = ::umask(0);
        QFile temporary(dir.filePath(".export.csv.tmp"));
        const bool opened = temporary.open(QIODevice::WriteOnly);
        ::umask(mask);
        QVERIFY(opened);
        QCOMPARE(modeOf(temporary.fileName()), 0666);
        QVERIFY(MakeOpenFileOwnerOnly(temporary));
        QVERIFY(ReplaceFile(temporary.fileName(), target));
        QCOMPARE(modeOf(target), 0600);
        QVERIFY(IsOwnerOnly(target));
        QVERIFY(!IsOwnerOnly(dir.filePath("missing")));
    }

    // Only a folder no one else can write into may hold a program that is
    // started.
    void folderIsPrivateByItsMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("isPrivate");
        QTest::newRow("owner only") << 0700 << true;
        QTest::newRow("readable by all") << 0755 << true;
        QTest::newRow("group writable") << 0770 << false;
        QTest::newRow("others writable") << 0703 << false;
        QTest::newRow("shared temporary folder") << 01777 << false;
    }
    void folderIsPrivateByItsMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, isPrivate);
        QTemporaryDir dir;
        const QString folder = dir.filePath("folder");
        QVERIFY(QDir().mkdir(folder));
        setMode(folder, mode);
        QCOMPARE(FolderIsPrivate(folder), isPrivate);
    }

    void folderIsPrivateRefusesAnythingButOwnFolder()
    {
        QTemporaryDir dir;
        const QString own = dir.filePath("own");
        QVERIFY(QDir().mkdir(own));
        setMode(own, 0700);
        QVERIFY(FolderIsPrivate(own));

        QVERIFY(!FolderIsPrivate(dir.filePath("missing")));
        writeFile(dir.filePath("file"), "x");
        QVERIFY(!FolderIsPrivate(dir.filePath("file")));
        // A link could be turned to another folder between the check and its use.
        QVERIFY(QFile::link(own, dir.filePath("link")));
        QVERIFY(!FolderIsPrivate(dir.filePath("link")));

        if (::geteuid() != 0)
            QSKIP("giving a folder to someone else needs root");
        QCOMPARE(::chown(QFile::encodeName(own).constData(), 65534, 65534), 0);
        QVERIFY(!FolderIsPrivate(own));
    }

    // Requests that come together (the engine passes one on beside the
    // signal) make one call, on the event loop, with the first signal.
    void terminationRequestsComeThroughTheEventLoopOnce()
    {
        QList<int> requests;
        {
            TerminationHandlers handlers([&](int signal) { requests << signal; });
            QVERIFY(handlers.installed());
            ::raise(SIGINT);
            TerminationHandlers::post(SIGTERM);
            QVERIFY(requests.isEmpty());
            QTRY_COMPARE(requests.size(), 1);
            QCOMPARE(requests.first(), SIGINT);
            QTest::qWait(50);
            QCOMPARE(requests.size(), 1);
        }
        // With the handlers gone a late request from the engine goes nowhere.
        TerminationHandlers::post(SIGTERM);
        QTest::qWait(50);
        QCOMPARE(requests.size(), 1);
    }

    // Work that runs without the event loop takes a request itself, SIGHUP
    // among them, and the loop makes no second call for it afterwards.
    void aPendingRequestIsTakenWithoutTheEventLoop()
    {
        QList<int> requests;
        TerminationHandlers handlers([&](int signal) { requests << signal; });
        handlers.deliverPending();
        QVERIFY(requests.isEmpty());
        ::raise(SIGHUP);
        handlers.deliverPending();
        QCOMPARE(requests, QList<int>{SIGHUP});
        QTest::qWait(50);
        QCOMPARE(requests, QList<int>{SIGHUP});
    }
};

QUORBEL_TEST_MAIN(TestPlatform)
#include "tst_platform.moc"
