/*
 * Tests the main window's backup and restore actions, and the start of the maintenance tool,
 * against real book files. A test builds a Program, queues the file dialog's answer with
 * AnswerFileDialog, presses the toolbar action, then checks the recorded messages and the files on
 * disk. Copies are compared by SHA-256 digest and by AccountsIn, so a copy must match byte for
 * byte and also open as a book. init runs before every test function and sets FileSwapWaitMs to 1.
 */
#include "BookCopies.h"
#include "Db.h"
#include "MainWindow.h"
#include "ModalDriver.h"
#include "ProgramFixture.h"
#include "Startup.h"
#include "TestFiles.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the permission bits of a file, e.g. 0600 for owner read-write only. It gives -1 when stat
// fails, so a missing file never equals a mode.
int modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// Gives the SHA-256 of the whole file, or an empty array when the file cannot be opened, so two
// unreadable files compare equal.
QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    void init() { FileSwapWaitMs = 1; }

    // Backup copies the book that is open and says which one it saved. An
    // older backup is replaced without a question; the new one is its
    // owner's only, whatever the umask and the older one allowed.
    void backupSavesTheOpenBook_data()
    {
        // With demo false the open book is the real one and the target starts as the demo book;
        // with true it is the other way round.
        QTest::addColumn<bool>("demo");
        QTest::newRow("real book") << false;
        QTest::newRow("demo book") << true;
    }
    void backupSavesTheOpenBook()
    {
        QFETCH(bool, demo);
        Program program(true, demo);
        const QString book = program.book.path(demo ? DemoDatabaseFileName : RealDatabaseFileName);
        const QString other = program.book.path(demo ? RealDatabaseFileName : DemoDatabaseFileName);
        const QString target = program.elsewhere.path() + QStringLiteral("/copy.fdb");
        QVERIFY(QFile::copy(other, target));
        // The older backup starts at mode 0644, so a backup that kept the older file's mode would
        // fail the 0600 check below.
        QVERIFY(QFile::setPermissions(target,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                          | QFileDevice::ReadOther));
        // Queued before the click, since the backup asks for its target through a file dialog.
        AnswerFileDialog(target);
        program.messages.clear();
        // With umask 0 no bits are masked off, so a mode of 0600 must come from the backup itself.
        // The old mask is restored right after the click.
        const mode_t mask = ::umask(0);
        frmMain->tbBackupClick();
        ::umask(mask);
        // One message only, so no question was asked before replacing the older backup.
        QCOMPARE(program.messages.messages.size(), 1);
        const QString text = program.messages.texts().last();
        QVERIFY2(text.startsWith(QStringLiteral("Database Backup Success.\r\n\r\nSaved ")), qPrintable(text));
        QVERIFY2(text.contains(demo ? "the demo Database" : "the Database")
                     && text.contains(QFileInfo(book).absoluteFilePath()),
                 qPrintable(text));
        QCOMPARE(digest(target), digest(book));
        QCOMPARE(AccountsIn(target), AccountsIn(book));
        QCOMPARE(modeOf(target), 0600);
    }

    // Any other file is replaced only when the user says so; No keeps it.
    void backupAsksBeforeReplacingAnotherFile_data()
    {
        // database makes the target an empty database from createDatabase instead of a text file.
        // replace is the answer given to the question.
        QTest::addColumn<bool>("database");
        QTest::addColumn<bool>("replace");
        QTest::newRow("a document, kept") << false << false;
        QTest::newRow("a document, replaced") << false << true;
        QTest::newRow("a database of another program, kept") << true << false;
    }
    void backupAsksBeforeReplacingAnotherFile()
    {
        QFETCH(bool, database);
        QFETCH(bool, replace);
        Program program;
        const QString target = program.elsewhere.path() + QStringLiteral("/Database_Backup.fdb");
        if (database)
            DbConnection::createDatabase(target, QStringLiteral("SYSDBA"), QString());
        else
            WriteTestFile(target, "the minutes of the last meeting");
        const QByteArray before = ReadTestFile(target);
        program.messages.clear();
        // The answer is consumed by the confirmation. With false the backup must stop there.
        program.messages.answers = {replace};
        AnswerFileDialog(target);
        frmMain->tbBackupClick();
        // The first message is the question, naming the path with native separators.
        QCOMPARE(program.messages.messages.first().kind, MessageKind::Confirmation);
        QCOMPARE(program.messages.texts().first(),
                 QStringLiteral("\"%1\" already exists and is not a Quorbel backup. Replace it?")
                     .arg(QDir::toNativeSeparators(target)));
        if (replace) {
            QCOMPARE(program.messages.messages.size(), 2);
            QVERIFY(program.messages.texts().last().startsWith(QStringLiteral("Database Backup Success.")));
            // When replaced, the target is a copy of the open new book, which holds 4 accounts,
            // and is owner-only.
            QCOMPARE(AccountsIn(target), 4);
            QCOMPARE(modeOf(target), 0600);
        } else {
            QCOMPARE(program.messages.messages.size(), 1);
            // A database is opened to tell whose it is (which moves its
            // header's counters): still the other program's, no book.
            if (database)
                QVERIFY(!IsBookBackup(target));
            else
                QCOMPARE(ReadTestFile(target), before);
        }
        // On every row only the target is left in the folder, hidden files included, so no
        // temporary or partial copy remains.
        QCOMPARE(QDir(program.elsewhere.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Database_Backup.fdb")});
    }

    // The save dialog lists the books' own files; none of them, nor a link
    // to one, may be overwritten by a backup.
    void backupNeverReplacesAFileOfTheBooks_data()
    {
        // name is a path in the book's folder; when linkTo is set, name is made a link to that
        // book file.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("linkTo");
        QTest::newRow("the open book") << "Database.FDB"
                                       << "";
        QTest::newRow("the demo book") << "Demo/Database.FDB"
                                       << "";
        QTest::newRow("the settings") << "Settings.ini"
                                      << "";
        QTest::newRow("the deployment values") << "Deployment.ini"
                                               << "";
        QTest::newRow("a restore not staged yet") << "Database_Restore.FDB"
                                                  << "";
        QTest::newRow("a second name of the book") << "hardlink.fdb"
                                                   << "Database.FDB";
        QTest::newRow("a symbolic link to the book") << "symlink.fdb"
                                                     << "Database.FDB";
    }
    void backupNeverReplacesAFileOfTheBooks()
    {
        QFETCH(QString, name);
        QFETCH(QString, linkTo);
        Program program;
        const QString target = program.book.path(name);
        // Names starting with "hard" get a hard link through ::link, which returns 0 on success.
        // Any other row with a linkTo gets a symbolic link.
        if (name.startsWith("hard"))
            QCOMPARE(
                ::link(QFile::encodeName(program.book.path(linkTo)).constData(), QFile::encodeName(target).constData()),
                0);
        else if (!linkTo.isEmpty())
            QVERIFY(QFile::link(program.book.path(linkTo), target));
        // Digest of the real book before the click, so any write into it through the link would
        // change it.
        const QByteArray before = digest(program.book.path(RealDatabaseFileName));
        AnswerFileDialog(target);
        frmMain->tbBackupClick();
        const QString text = program.messages.texts().last();
        QVERIFY2(text.startsWith(QStringLiteral("Failed to backup the Database. Try different location.")),
                 qPrintable(text));
        QCOMPARE(digest(program.book.path(RealDatabaseFileName)), before);
        // The book is unchanged and still opens with the 4 accounts of a new book.
        QCOMPARE(AccountsIn(program.book.path(RealDatabaseFileName)), 4);
    }

    // A full disk: the older backup stays whole, nothing half-written is left.
    void backupOnAFullDiskKeepsTheOlderBackup()
    {
        SmallFilesystem disk(64 * 1024);
        QUORBEL_NEED_SMALL_FILESYSTEM(disk);
        Program program;
        // The file name is appended without a separator, so folder() is expected to end in one.
        const QString target = disk.folder() + QStringLiteral("Database_Backup.fdb");
        WriteTestFile(target, "an older backup");
        AnswerFileDialog(target);
        frmMain->tbBackupClick();
        const QString text = program.messages.texts().last();
        QVERIFY2(text.startsWith(QStringLiteral("Failed to backup the Database. Try different location.")),
                 qPrintable(text));
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("an older backup"));
        // Only the older backup is in the folder, so no half-written copy is left beside it.
        QCOMPARE(QDir(disk.folder()).entryList(QDir::Files), QStringList({"Database_Backup.fdb"}));
    }

    void restoreStagesACheckedCopyBesideTheOpenBook_data()
    {
        QTest::addColumn<bool>("demo");
        QTest::newRow("real book") << false;
        QTest::newRow("demo book") << true;
    }
    void restoreStagesACheckedCopyBesideTheOpenBook()
    {
        QFETCH(bool, demo);
        Program program(true, demo);
        const QString book = program.book.path(demo ? DemoDatabaseFileName : RealDatabaseFileName);
        const QString other = program.book.path(demo ? RealDatabaseFileName : DemoDatabaseFileName);
        // The chosen backup is a copy of the other book, so AccountsIn can tell a staged copy of
        // it from the open book.
        const QString backup = program.elsewhere.path() + QStringLiteral("/backup.fdb");
        QVERIFY(QFile::copy(other, backup));
        const QByteArray chosen = digest(backup);
        AnswerFileDialog(backup);
        // Restore does not replace the open book. It stages a copy at RestoreFileFor(book) and
        // asks for a restart.
        frmMain->tbRestoreClick();
        const QString text = program.messages.texts().last();
        QVERIFY2(text.startsWith(QStringLiteral("Please restart to apply the new Database.\r\n\r\nIt will replace ")),
                 qPrintable(text));
        QVERIFY2(text.contains(QFileInfo(book).absoluteFilePath()), qPrintable(text));
        QCOMPARE(AccountsIn(RestoreFileFor(book)), AccountsIn(other));
        // Nothing is staged beside the book that is not open, and the open book's connection stays
        // up.
        QVERIFY(!QFile::exists(RestoreFileFor(other)));
        QCOMPARE(digest(backup), chosen); // the chosen file itself is only read
        QVERIFY(AppData->SQLConnection.connected());
    }

    void restoreRefusesAFileThatIsNoBook_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Four bytes repeated 16384 times give 65536 bytes. The empty row checks the zero-length
        // case.
        QTest::newRow("random bytes") << QByteArray::fromHex("5a17c3e9").repeated(16384);
        QTest::newRow("empty file") << QByteArray();
    }
    void restoreRefusesAFileThatIsNoBook()
    {
        QFETCH(QByteArray, content);
        Program program;
        const QString chosen = program.elsewhere.path() + QStringLiteral("/noise.fdb");
        WriteTestFile(chosen, content);
        AnswerFileDialog(chosen);
        frmMain->tbRestoreClick();
        const QString text = program.messages.texts().last();
        QVERIFY2(text.startsWith(QStringLiteral("Failed to restore the Database.\r\n\r\n"))
                     && text.contains("is not a Quorbel Database"),
                 qPrintable(text));
        // No file matching Database_Restore* may be left behind, staged or partial.
        const QStringList left = QDir(program.book.folder()).entryList({"Database_Restore*"}, QDir::Files);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
    }

    // A database of another kind opens but lacks the books' tables.
    void restoreRefusesADatabaseOfAnotherProgram()
    {
        Program program;
        const QString other = program.elsewhere.path() + QStringLiteral("/other.fdb");
        // Made with SYSDBA and an empty password, this database opens but has none of the books'
        // tables. The message must therefore name ACCOUNTS.
        DbConnection::createDatabase(other, QStringLiteral("SYSDBA"), QString());
        AnswerFileDialog(other);
        frmMain->tbRestoreClick();
        const QString text = program.messages.texts().last();
        QVERIFY2(text.contains("is not a Quorbel Database") && text.contains("ACCOUNTS"), qPrintable(text));
        QVERIFY(!QFile::exists(program.book.path(RestoreFileName)));
    }

    void restoreIsForAdministratorsOnly()
    {
        // No login yet, so a user can be added before the login dialog is shown.
        Program program(false);
        program.opened.exec(
            QStringLiteral("insert into MULTIUSER (USERNAME, USERPASS, USERTYPE) values ('Bob', 'pw', 1)"));
        // The handler fills in and submits the login dialog when show() opens it modally.
        WhenModalShown([](QWidget *dialog) {
            Child<QComboBox>(dialog, "cbUserName")->setCurrentText(QStringLiteral("Bob"));
            Child<QLineEdit>(dialog, "ebPassword")->setText(QStringLiteral("pw"));
            Child<QPushButton>(dialog, "btnLogin")->click();
        });
        program.show();
        QCOMPARE(LoggedUserName, QStringLiteral("Bob"));
        QVERIFY(!frmMain->tbRestore->isEnabled());
        QVERIFY(frmMain->tbBackup->isEnabled());
        // The click is still tried on the disabled button, and it must answer with a message
        // before any file dialog.
        frmMain->tbRestoreClick(); // a file dialog here would block the test
        QCOMPARE(program.messages.texts().last(), QStringLiteral("Only an Administrator can restore the Database."));
    }

    // Whatever lies beside the program under the tool's name is never
    // started: the program writes its own copy first, or starts one from
    // its private runtime folder when others may write beside it.
    void onlyTheProgramsOwnMaintenanceToolIsStarted_data()
    {
        QTest::addColumn<bool>("sharedFolder");
        QTest::newRow("private program folder") << false;
        QTest::newRow("shared program folder") << true;
    }
    void onlyTheProgramsOwnMaintenanceToolIsStarted()
    {
        QFETCH(bool, sharedFolder);
        TestBook book;
        const QString marker = book.path("planted-tool-ran");
        // Plants a script under the tool's name. If it were ever started, it would create the
        // marker file.
        WriteTestFile(MaintenanceToolPath(), "#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\n");
        QFile::setPermissions(MaintenanceToolPath(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                  | QFileDevice::ExeOther | QFileDevice::ReadOther);
        // 0x7777 sets read, write and execute for owner, user, group and others. 0x7700 keeps them
        // to owner and user, so others cannot write beside the program.
        QFile::setPermissions(book.folder(),
                              sharedFolder ? QFileDevice::Permissions(0x7777) : QFileDevice::Permissions(0x7700));
        StartMaintenanceTool();
        // Waits 1.5 seconds so a started script would have had time to create the marker.
        QTest::qWait(1500);
        QVERIFY(!QFile::exists(marker));
        QFile resource(QStringLiteral(":/RCMaintainFile"));
        QVERIFY(resource.open(QIODevice::ReadOnly));
        const QByteArray own = QCryptographicHash::hash(resource.readAll(), QCryptographicHash::Sha256);
        // The file that was started must hold the resource's bytes. In the private case that is
        // the planted path, overwritten first; in the shared case it is the copy in the runtime
        // folder.
        const QString started = sharedFolder
            ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/VST_Maintain.exe"
            : MaintenanceToolPath();
        QCOMPARE(digest(started), own);
        // Sets the folder back to owner and user only.
        QFile::setPermissions(book.folder(), QFileDevice::Permissions(0x7700));
    }
};

QUORBEL_TEST_MAIN(TestBackup)
#include "tst_backup.moc"
