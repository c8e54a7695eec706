#include "Globals.h"
#include "ModalDriver.h"
#include "RunWithDemoDB.h"
#include "SingleInstance.h"
#include "Startup.h"
#include "TestSupport.h"
#include "UserStore.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        FileSwapWaitMs = 1;
        OpenUserStore()->remove(ShowDemoDBMegKey);
    }

    void secondCopyIsRefused()
    {
        std::unique_ptr<QLockFile> first, second;
        QString error;
        QCOMPARE(TakeSingleInstanceLock(first, error), InstanceLock::Taken);
        QCOMPARE(TakeSingleInstanceLock(second, error), InstanceLock::AlreadyRunning);
        first.reset();
        QCOMPARE(TakeSingleInstanceLock(second, error), InstanceLock::Taken);
    }

    void stagedRestoreReplacesTheBooks_data()
    {
        QTest::addColumn<bool>("databaseExists");
        QTest::newRow("database present") << true;
        QTest::newRow("database missing") << false;
    }
    void stagedRestoreReplacesTheBooks()
    {
        QFETCH(bool, databaseExists);
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        if (databaseExists)
            writeFile("Database.FDB", "old books");
        writeFile("Database_Restore.FDB", "restored books");
        FinishStagedRestore();
        QCOMPARE(readFile("Database.FDB"), QByteArray("restored books"));
        QVERIFY(!QFile::exists("Database_Restore.FDB"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"Database.FDB"}));
    }

    void restoreThatCannotBeCopiedStays()
    {
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        writeFile("Database.FDB", "books");
        QVERIFY(QDir().mkdir("Database_Restore.FDB")); // unreadable as a file
        FinishStagedRestore();
        QCOMPARE(readFile("Database.FDB"), QByteArray("books"));
        QVERIFY(QFileInfo("Database_Restore.FDB").isDir());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"Database.FDB"}));
    }

    void nothingToRestoreTouchesNothing()
    {
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        writeFile("Database.FDB", "books");
        FileSwapWaitMs = 60000; // would hang the test if it waited
        FinishStagedRestore();
        QCOMPARE(readFile("Database.FDB"), QByteArray("books"));
    }

    void maintenanceToolIsRemovedAndTheChoiceReset()
    {
        TestBook book;
        QDir::setCurrent(book.folder());
        writeFile("VST_Maintain.exe", "tool");
        DatabaseFileName = DemoDatabaseFileName;
        IsDemoDatabase = true;
        StartupFailed = true;
        RemoveMaintenanceTool();
        QVERIFY(!QFile::exists("VST_Maintain.exe"));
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
        RemoveMaintenanceTool();
        answerDemoPrompt(yes, neverAgain);
        ChooseDatabase();
        QCOMPARE(IsDemoDatabase, yes);
        QCOMPARE(DatabaseFileName, yes ? DemoDatabaseFileName : RealDatabaseFileName);
        QCOMPARE(SettingsFilePath, book.path(yes ? "Demo/Settings.ini" : "Settings.ini"));
        QCOMPARE(OpenUserStore()->value(ShowDemoDBMegKey).toInt(), stored);
    }

    void neverAskedAgainOnceRefused()
    {
        TestBook book;
        RemoveMaintenanceTool();
        OpenUserStore()->setValue(ShowDemoDBMegKey, 0);
        ChooseDatabase(); // a prompt would block here with nobody to answer it
        QVERIFY(!IsDemoDatabase);
        QCOMPARE(OpenUserStore()->value(ShowDemoDBMegKey).toInt(), 0);
    }

    void missingDemoBookIsReported()
    {
        TestBook book;
        RemoveMaintenanceTool();
        QVERIFY(DatabaseFileExists());
        DatabaseFileName = DemoDatabaseFileName;
        QFile::remove(book.path("Demo/Database.FDB"));
        QVERIFY(!DatabaseFileExists());
    }
};

QUORBEL_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
