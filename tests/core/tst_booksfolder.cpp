/*
 * Tests how the program chooses, fills and protects the folder that holds its books.
 * ChooseBooksFolder and ShippedBooksFolder are checked against three program folders: a writable
 * one, an installed copy under usr/bin, and one that nobody may write into. FillBooksFolder is
 * checked for copying the shipped books and deployment values once, giving them owner-only modes,
 * keeping the user's own changes on later runs, and naming a folder it cannot make. ReadOnlyFolder
 * supplies the unwritable folder, and small helpers write, read and stat the files being checked.
 */
#include "BooksFolder.h"
#include "Deployment.h"
#include "Globals.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes any missing parent folders first, then writes the whole array; an open failure or a short
// write is recorded as a failure of the running test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened reads as an empty array, so a missing file and an empty file
// compare the same here.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Masking with 07777 drops the file-type bits, so a regular file made 0600 compares equal to the
// plain mode 0600; a failed stat gives -1, which matches no mode.
int modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// A folder no one may write into, not even root: a read-only tmpfs when
// running as root, else a folder without write permission.
class ReadOnlyFolder
{
public:
    // If the temporary folder could not be made, both flags stay false and ready() reports false.
    // Root ignores permission bits, so under root a read-only tmpfs is mounted over the folder;
    // otherwise the folder is made 0555.
    ReadOnlyFolder()
    {
        if (!m_dir.isValid())
            return;
        const QByteArray path = QFile::encodeName(m_dir.path());
        if (::geteuid() == 0)
            m_mounted = ::mount("tmpfs", path.constData(), "tmpfs", MS_RDONLY, "size=64k") == 0;
        else
            m_ready = ::chmod(path.constData(), 0555) == 0;
        // The root branch sets only m_mounted, so this folds a successful mount into ready().
        m_ready = m_ready || m_mounted;
    }
    // The destructor body runs before m_dir is destroyed, so the mount is detached or write
    // permission restored before QTemporaryDir deletes the folder.
    ~ReadOnlyFolder()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
        else
            ::chmod(QFile::encodeName(m_dir.path()).constData(), 0700);
    }
    bool ready() const { return m_ready; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    // Decides which undo step the destructor takes.
    bool m_mounted = false;
    bool m_ready = false;
};

} // namespace

class TestBooksFolder : public QObject
{
    Q_OBJECT

private slots:
    void booksStayBesideAWritableProgramOnly()
    {
        QTemporaryDir root;
        // Expected results carry a trailing slash, so comparisons below use the same form.
        const QString user = root.filePath(QStringLiteral("home/.local/share/Quorbel"));
        const QString portable = root.filePath(QStringLiteral("portable"));
        const QString installedBin = root.filePath(QStringLiteral("usr/bin"));
        QVERIFY(QDir().mkpath(portable) && QDir().mkpath(installedBin));
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("usr/share/quorbel"))));
        ReadOnlyFolder readOnly;
        if (!readOnly.ready())
            QSKIP("no read-only folder can be made here");

        struct Case
        {
            const char *name;
            QString program;
            QString books;
        };
        // Each case pairs a program folder with the books folder ChooseBooksFolder must return for
        // the same user folder.
        const Case cases[] = {
            {"a writable program folder keeps its books", portable, portable + u'/'},
            // Root can write an installed copy's folder; its books still
            // go to the user's folder.
            {"an installed copy uses the user's folder", installedBin, user + u'/'},
            {"a read-only program folder uses the user's folder", readOnly.path(), user + u'/'},
        };
        for (const Case &c : cases)
            QVERIFY2(ChooseBooksFolder(c.program, user) == c.books, c.name);
        // An installed copy in usr/bin finds its shipped books in the sibling usr/share folder; a
        // portable folder has none and gets an empty string.
        QCOMPARE(ShippedBooksFolder(installedBin), root.filePath(QStringLiteral("usr/share/quorbel/")));
        QVERIFY(ShippedBooksFolder(portable).isEmpty());
        // With no user folder and an unwritable program folder, no books folder can be chosen.
        QVERIFY(ChooseBooksFolder(readOnly.path(), QString()).isEmpty());
    }

    void theRunningProgramFromItsBuildFolderKeepsItsBooks()
    {
        QString error;
        QVERIFY2(PrepareBooksFolder(error), qPrintable(error));
        // The test binary runs from a writable build folder, so it keeps its books beside itself
        // and does not count as an installed copy.
        QCOMPARE(BooksFolder(), ProgramFolder());
        QVERIFY(!IsInstalledCopy());
    }

    void theUsersFolderIsFilledFromTheShippedBooksOnce()
    {
        QTemporaryDir root;
        const QString shipped = root.filePath(QStringLiteral("share/quorbel/"));
        const QString user = root.filePath(QStringLiteral("user/Quorbel/"));
        // 3 << 20 is 3 MiB, a book big enough that a partial copy shows up in the size check.
        writeFile(shipped + RealDatabaseFileName, QByteArray(3 << 20, 'e'));
        writeFile(shipped + DemoDatabaseFileName, "shipped demo");
        // The shipped book is made read-only (0444), so the copy must not need a writable source,
        // and the copy must still end up 0600.
        QVERIFY(QFile::setPermissions(shipped + RealDatabaseFileName,
                                      QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        const QByteArray shippedHash = QCryptographicHash::hash(readFile(shipped + RealDatabaseFileName),
                                                                QCryptographicHash::Sha256);

        QString error;
        QVERIFY2(FillBooksFolder(shipped, user, error), qPrintable(error));
        QCOMPARE(readFile(user + RealDatabaseFileName).size(), 3 << 20);
        QCOMPARE(readFile(user + DemoDatabaseFileName), QByteArray("shipped demo"));
        QCOMPARE(modeOf(user + RealDatabaseFileName), 0600);
        QCOMPARE(modeOf(user + DemoDatabaseFileName), 0600);
        QCOMPARE(modeOf(user + DeploymentFileName), 0600);
        QCOMPARE(modeOf(user), 0700);
        QCOMPARE(modeOf(user + QStringLiteral("Demo")), 0700);
        QVERIFY(!ReadDeployment(user).DatabasePassword.isEmpty());
        QCOMPARE(ReadDeployment(user).DefaultUserPassword, DefaultUserPasswordValue);
        // Only the books themselves: no copy left half-way or under another name.
        QCOMPARE(QDir(user).entryList(QDir::Files | QDir::Hidden),
                 QStringList({RealDatabaseFileName, DeploymentFileName}));
        QCOMPARE(QDir(user + QStringLiteral("Demo")).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("Database.FDB")}));

        // The user's own books and deployment values outlive a later start.
        writeFile(user + RealDatabaseFileName, "the user's book");
        const QByteArray deployment = readFile(user + DeploymentFileName);
        QFile::remove(user + DemoDatabaseFileName);
        QVERIFY2(FillBooksFolder(shipped, user, error), qPrintable(error));
        QCOMPARE(readFile(user + RealDatabaseFileName), QByteArray("the user's book"));
        QCOMPARE(readFile(user + DeploymentFileName), deployment);
        QCOMPARE(readFile(user + DemoDatabaseFileName), QByteArray("shipped demo"));
        // The shipped file's hash and mode are unchanged, so filling never writes back to its
        // source.
        QCOMPARE(QCryptographicHash::hash(readFile(shipped + RealDatabaseFileName), QCryptographicHash::Sha256),
                 shippedHash);
        QCOMPARE(modeOf(shipped + RealDatabaseFileName), 0444);
    }

    void aReadOnlyCopyBringsItsOwnDeploymentValues()
    {
        QTemporaryDir root;
        const QString from = root.filePath(QStringLiteral("stick/"));
        const QString user = root.filePath(QStringLiteral("user/"));
        writeFile(from + RealDatabaseFileName, "book");
        // This source folder already has its own deployment file, so the user folder must take
        // those values rather than newly made ones; no demo book is shipped, so none appears.
        QVERIFY(CreateDeploymentFile(from, {QStringLiteral("stick-password"), QStringLiteral("1234")}));
        QString error;
        QVERIFY2(FillBooksFolder(from, user, error), qPrintable(error));
        QCOMPARE(ReadDeployment(user).DatabasePassword, QStringLiteral("stick-password"));
        QCOMPARE(modeOf(user + DeploymentFileName), 0600);
        QVERIFY(!QFile::exists(user + DemoDatabaseFileName));
    }

    void aFolderThatCannotBeMadeIsReported()
    {
        ReadOnlyFolder readOnly;
        if (!readOnly.ready())
            QSKIP("no read-only folder can be made here");
        QTemporaryDir shipped;
        QString error;
        // The target sits inside a folder that cannot be written, so making it fails and the error
        // must name the folder.
        QVERIFY(!FillBooksFolder(shipped.path(), readOnly.path() + QStringLiteral("/Quorbel"), error));
        QVERIFY2(error.contains(QStringLiteral("Quorbel")), qPrintable(error));
    }
};

QUORBEL_TEST_MAIN(TestBooksFolder)
#include "tst_booksfolder.moc"
