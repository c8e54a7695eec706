/*
 * Tests start-up. The areas covered are the single-instance lock, the demo-book prompt and the
 * book choice it drives, staged restores swapped in before a book opens and settled after, removal
 * of a maintenance tool, and how the real program ends on a termination signal at each stage. Most
 * tests work on a TestBook in a temporary folder and call the start-up functions directly. The
 * termination test instead runs the program binary from an OpenBook's folder with a private home,
 * and reads its stderr log until a stage line appears before signalling it. init clears the stored
 * demo-prompt choice before every test.
 */
#include "BookCopies.h"
#include "BookFixture.h"
#include "Db.h"
#include "Globals.h"
#include "ModalDriver.h"
#include "Passwords.h"
#include "RunWithDemoDB.h"
#include "SingleInstance.h"
#include "Startup.h"
#include "TestFiles.h"
#include "TestSupport.h"
#include "UserStore.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>

#include <csignal>
#include <unistd.h>

namespace {

// Answers the demo-book prompt: ticks the box when asked, then Yes or No.
void answerDemoPrompt(bool yes, bool neverAgain)
{
    WhenModalShown([=](QWidget *w) {
        auto *prompt = qobject_cast<TfrmRunWithDemoDB *>(w);
        QVERIFY(prompt);
        prompt->chDoNotShow->setChecked(neverAgain);
        (yes ? prompt->btnYes : prompt->btnNo)->click();
    });
}

// The program itself, started from a folder beside its books (so they are
// its books), with a home of its own and its log on stderr.
void startProgram(QProcess &program, const QString &folder, const QString &home, bool demoPrompt)
{
    // A hard link is tried first and a copy only if linking fails; either way the program file
    // sits in the books' folder.
    const QString copy = folder + QStringLiteral("quorbel");
    QVERIFY(::link(QUORBEL_PROGRAM, QFile::encodeName(copy).constData()) == 0
            || QFile::copy(QStringLiteral(QUORBEL_PROGRAM), copy));
    // A private home with its own config, cache, data and runtime folders keeps the program's
    // settings and runtime files apart from the user's.
    for (const char *sub : {"/.config/Vistrel", "/.cache", "/.local/share", "/runtime"})
        QVERIFY(QDir().mkpath(home + QString::fromLatin1(sub)));
    // The runtime folder gets owner-only permissions, as Qt expects for XDG_RUNTIME_DIR.
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Without the prompt, the config stores ShowDemoDBMeg=0, the never-ask value, so start-up goes
    // straight to the real book.
    if (!demoPrompt)
        WriteTestFile(home + QStringLiteral("/.config/Vistrel/Quorbel.conf"), "[General]\nShowDemoDBMeg=0\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // FIREBIRD_LOCK is dropped from the inherited environment, so the child does not use the
    // test's value.
    env.remove(QStringLiteral("FIREBIRD_LOCK"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    // The stderr log, merged with stdout below, is what the test reads for stage lines.
    env.insert(QStringLiteral("QUORBEL_LOG_STDERR"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(copy, {});
    QVERIFY(program.waitForStarted(20000));
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        FileSwapWaitMs = 1;
        // Each test starts with no stored answer, as if never asked.
        OpenUserStore()->remove(ShowDemoDBMegKey);
    }

    // Restored from minimized, the demo-book prompt stays where the user put it.
    void demoPromptRestoredStaysPut()
    {
        TfrmRunWithDemoDB prompt;
        QPoint afterRestore;
        // Runs while the prompt is modal: it places the prompt, minimizes and restores it, reads
        // the position, then answers No.
        WhenModalShown([&](QWidget *) {
            prompt.move(12, 34);
            prompt.setWindowState(Qt::WindowMinimized);
            prompt.setWindowState(Qt::WindowNoState);
            afterRestore = prompt.pos();
            prompt.btnNo->click();
        });
        QVERIFY(!prompt.AskTheUser());
        QCOMPARE(afterRestore, QPoint(12, 34));
    }

    void secondCopyIsRefused()
    {
        std::unique_ptr<QLockFile> first, second;
        QString error;
        // A second lock taken while the first is held reports AlreadyRunning; once the first is
        // released, the same pointer can take it.
        QCOMPARE(TakeSingleInstanceLock(first, error), InstanceLock::Taken);
        QCOMPARE(TakeSingleInstanceLock(second, error), InstanceLock::AlreadyRunning);
        first.reset();
        QCOMPARE(TakeSingleInstanceLock(second, error), InstanceLock::Taken);
    }

    // The demo template stands in for a backup: it holds more accounts than
    // a new book, so the tests can tell which book is in place.
    void stagedRestoreReplacesTheBooks_data()
    {
        QTest::addColumn<QString>("bookName");
        QTest::addColumn<bool>("bookExists");
        QTest::newRow("real book") << RealDatabaseFileName << true;
        QTest::newRow("real book missing") << RealDatabaseFileName << false;
        QTest::newRow("demo book") << DemoDatabaseFileName << true;
    }
    void stagedRestoreReplacesTheBooks()
    {
        QFETCH(QString, bookName);
        QFETCH(bool, bookExists);
        TestBook book;
        QTemporaryDir elsewhere;
        // The working folder is moved elsewhere so all paths must come from the book's folder; the
        // empty check afterwards confirms nothing was written here.
        QDir::setCurrent(elsewhere.path());
        const QString target = book.path(bookName);
        const int before = AccountsIn(target);
        // The other template is staged as the restore file, so its account count differs from the
        // target's.
        QVERIFY(QFile::copy(book.path(bookName == RealDatabaseFileName ? DemoDatabaseFileName : RealDatabaseFileName),
                            RestoreFileFor(target)));
        const int restored = AccountsIn(RestoreFileFor(target));
        QVERIFY(restored != before);
        if (!bookExists)
            QVERIFY(QFile::remove(target));

        MessageRecorder messages;
        // Moves the staged file into place and keeps the replaced book beside it, when there was
        // one.
        FinishStagedRestores();
        QVERIFY(messages.messages.isEmpty());
        QCOMPARE(AccountsIn(target), restored);
        QVERIFY(!QFile::exists(RestoreFileFor(target)));
        // The replaced book waits beside it until the restored one has opened.
        QCOMPARE(QFile::exists(KeptBookFor(target)), bookExists);
        if (bookExists)
            QCOMPARE(AccountsIn(KeptBookFor(target)), before);
        QVERIFY(QDir(elsewhere.path()).isEmpty());

        // After a successful open, settling deletes the kept book and returns false.
        QVERIFY(!SettleRestoredBook(target, true));
        QVERIFY(!QFile::exists(KeptBookFor(target)));
        QCOMPARE(AccountsIn(target), restored);
    }

    void restoredBookThatDoesNotOpenGivesWayToTheOldOne()
    {
        TestBook book;
        const QString target = book.path(RealDatabaseFileName);
        QVERIFY(QFile::copy(book.path(DemoDatabaseFileName), RestoreFileFor(target)));
        const int restored = AccountsIn(RestoreFileFor(target));
        FinishStagedRestores();
        // When the restored book did not open, settling returns true, puts the old book and its 4
        // accounts back, and keeps the restored one as Database_Restore_Failed.FDB.
        QVERIFY(SettleRestoredBook(target, false));
        QCOMPARE(AccountsIn(target), 4);
        QCOMPARE(AccountsIn(book.path("Database_Restore_Failed.FDB")), restored);
        QVERIFY(!QFile::exists(KeptBookFor(target)));
    }

    // A file that is no book never replaces one, also when it was put there
    // by hand; the user hears of it.
    void stagedFileThatIsNoBookIsReportedAndKept()
    {
        TestBook book;
        const QString target = book.path(RealDatabaseFileName);
        const QByteArray before = ReadTestFile(target);
        // 64 KiB of patterned bytes that form no book file.
        QByteArray noise(64 * 1024, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = static_cast<char>((i * 7919) % 251);
        WriteTestFile(RestoreFileFor(target), noise);
        MessageRecorder messages;
        FinishStagedRestores();
        // Neither the book nor the staged file changes, no kept copy is made, and exactly one
        // message tells the user.
        QCOMPARE(ReadTestFile(target), before);
        QCOMPARE(ReadTestFile(RestoreFileFor(target)), noise);
        QVERIFY(!QFile::exists(KeptBookFor(target)));
        QCOMPARE(messages.messages.size(), 1);
        QVERIFY2(messages.texts().first().startsWith("The restored Database could not be put in place:"),
                 qPrintable(messages.texts().first()));
    }

    void nothingToRestoreTouchesNothing()
    {
        TestBook book;
        const QByteArray before = ReadTestFile(book.path(RealDatabaseFileName));
        // With nothing staged, FinishStagedRestores must not wait at all.
        FileSwapWaitMs = 60000; // would hang the test if it waited
        FinishStagedRestores();
        QCOMPARE(ReadTestFile(book.path(RealDatabaseFileName)), before);
        QVERIFY(!QFile::exists(KeptBookFor(book.path(RealDatabaseFileName))));
    }

    void maintenanceToolIsRemovedAndTheChoiceReset()
    {
        TestBook book;
        QTemporaryDir elsewhere;
        QDir::setCurrent(elsewhere.path());
        // A tool in the book folder and a file of the same name in the current folder: only the
        // first may be removed.
        WriteTestFile(book.path("VST_Maintain.exe"), "tool");
        WriteTestFile("VST_Maintain.exe", "someone else's file");
        // The demo choice and failure flag set first show that RemoveMaintenanceTool also resets
        // these to the real book and its settings path.
        DatabaseFileName = DemoDatabaseFileName;
        IsDemoDatabase = true;
        StartupFailed = true;
        RemoveMaintenanceTool();
        QVERIFY(!QFile::exists(book.path("VST_Maintain.exe")));
        QCOMPARE(ReadTestFile("VST_Maintain.exe"), QByteArray("someone else's file"));
        QCOMPARE(DatabaseFileName, RealDatabaseFileName);
        QCOMPARE(SettingsFilePath, book.path("Settings.ini"));
        QVERIFY(!IsDemoDatabase);
        QVERIFY(!StartupFailed);
    }

    void demoPromptAnswers_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("neverAgain");
        QTest::addColumn<int>("stored");
        // stored is the ShowDemoDBMeg value left afterwards: 0 when never again is ticked, 1
        // otherwise, whatever the answer.
        QTest::newRow("no, ask again") << false << false << 1;
        QTest::newRow("no, never again") << false << true << 0;
        QTest::newRow("yes, never again") << true << true << 0;
        QTest::newRow("yes, ask again") << true << false << 1;
    }
    void demoPromptAnswers()
    {
        QFETCH(bool, yes);
        QFETCH(bool, neverAgain);
        QFETCH(int, stored);
        TestBook book;
        // Run first, as at start-up, so the book choice is back at its default before
        // ChooseDatabase.
        RemoveMaintenanceTool();
        answerDemoPrompt(yes, neverAgain);
        ChooseDatabase();
        QCOMPARE(IsDemoDatabase, yes);
        QCOMPARE(DatabaseFileName, yes ? DemoDatabaseFileName : RealDatabaseFileName);
        // The demo book keeps its own settings in the Demo subfolder.
        QCOMPARE(SettingsFilePath, book.path(yes ? "Demo/Settings.ini" : "Settings.ini"));
        QCOMPARE(OpenUserStore()->value(ShowDemoDBMegKey).toInt(), stored);
    }

    void neverAskedAgainOnceRefused()
    {
        TestBook book;
        RemoveMaintenanceTool();
        // 0 means never ask, so ChooseDatabase takes the real book without a prompt.
        OpenUserStore()->setValue(ShowDemoDBMegKey, 0);
        ChooseDatabase(); // a prompt would block here with nobody to answer it
        QVERIFY(!IsDemoDatabase);
        QCOMPARE(OpenUserStore()->value(ShowDemoDBMegKey).toInt(), 0);
    }

    // A request to end, sent as a stage of start-up logs its line, ends the
    // program within seconds with exit code 0, whatever it has open then.
    // The waits are long for a loaded machine, and bounded: a program that
    // hangs fails the test.
    void terminationAtEveryStageEndsTheProgram_data()
    {
        QTest::addColumn<QString>("stageLine");
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("demoPrompt");
        QTest::addColumn<bool>("ownPassword");
        // Each row gives the log line to wait for, the signal, whether the demo prompt is asked,
        // and whether a password forces a login.
        QTest::newRow("before the lock") << "started from" << SIGTERM << false << false;
        QTest::newRow("at the demo prompt") << "Asking whether to open the demo book" << SIGTERM << true << false;
        QTest::newRow("while the book opens") << "Opening the book" << SIGTERM << false << false;
        QTest::newRow("during the splash") << "Windows made: showing the main window" << SIGTERM << false << false;
        QTest::newRow("as the login opens") << "Asking for the login" << SIGTERM << false << true;
        QTest::newRow("as the main window shows, with its warning")
            << "Logged in as Administrator" << SIGTERM << false << false;
        QTest::newRow("SIGHUP as the login opens") << "Asking for the login" << SIGHUP << false << true;
        QTest::newRow("SIGHUP as the main window shows") << "Logged in as Administrator" << SIGHUP << false << false;
    }
    void terminationAtEveryStageEndsTheProgram()
    {
        QFETCH(QString, stageLine);
        QFETCH(int, signal);
        QFETCH(bool, demoPrompt);
        QFETCH(bool, ownPassword);
        OpenBook book;
        // A user with a password makes the program ask for a login instead of logging straight in
        // as Administrator.
        if (ownPassword)
            book.exec(QStringLiteral("insert into MULTIUSER (USERNAME, USERPASS, USERTYPE) values ('boss', :Pass, 0)"),
                      {{QStringLiteral("Pass"), HashPassword(QStringLiteral("Boss-Own-4411"))}});
        // The test's connection is closed before the program opens the book itself.
        book.close();
        QTemporaryDir home;
        QProcess program;
        startProgram(program, book.book.folder(), home.path(), demoPrompt);

        QString log;
        QElapsedTimer clock;
        clock.start();
        // The log is read in 100 ms slices until the stage line appears, the program stops, or 30
        // s pass.
        while (!log.contains(stageLine) && program.state() == QProcess::Running && clock.elapsed() < 30000) {
            program.waitForReadyRead(100);
            log += QString::fromUtf8(program.readAll());
        }
        QVERIFY2(log.contains(stageLine), qPrintable(log));
        // The signal is sent only once the stage line was logged, so it arrives at that stage.
        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), signal), 0);
        const bool ended = program.waitForFinished(20000);
        log += QString::fromUtf8(program.readAll());
        QVERIFY2(ended, qPrintable(QStringLiteral("Still running 20 s after the signal:\n") + log));
        // A signal the program handles gives a normal exit with code 0, not a death by signal, and
        // its log line names the signal number.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(log.contains(QStringLiteral("Termination signal %1 received: closing").arg(signal)), qPrintable(log));
    }

    void missingDemoBookIsReported()
    {
        TestBook book;
        RemoveMaintenanceTool();
        // The real book exists in the TestBook; with the demo name chosen and the demo book
        // deleted, DatabaseFileExists reports the file missing.
        QVERIFY(DatabaseFileExists());
        DatabaseFileName = DemoDatabaseFileName;
        QFile::remove(book.path("Demo/Database.FDB"));
        QVERIFY(!DatabaseFileExists());
    }
};

QUORBEL_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
