/*
 * Checks how TAppData builds, repairs and reads the settings file at startup, and how
 * TSettingsFile writes to it. Each slot makes a TestBook and may seed or damage Settings.ini
 * through writeFile. It then constructs TAppData and checks the globals StartupFailed,
 * SettingsFilePath and SettingsFile, along with the messages caught by MessageRecorder. keysOf
 * reads the file back as raw key names, so key order and count are checked without going through
 * TSettingsFile. Slots that change DatabaseFileName, SettingsFilePath or IsDemoDatabase must do so
 * before TAppData is built, because startup reads them.
 */
#include "AppData.h"
#include "Globals.h"
#include "Helpers.h"
#include "SettingsFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

namespace {

// Returns the key of every line holding '=', in file order, taking the text before the first '='.
// Section headers have no '=' and are skipped. A file that cannot be opened gives an empty list,
// so a missing file reads like an empty one. For the line "INITestValue=100" it yields
// "INITestValue".
QStringList keysOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList keys;
    // Splitting on '\n' leaves any '\r' at the end of each line, but the key sits before '=' and
    // is not affected.
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.contains('='))
            keys << QString::fromUtf8(line.left(line.indexOf('=')));
    return keys;
}

// Replaces the whole content with text. A failed QVERIFY here returns only from this helper, so
// the calling test still runs on.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // With no settings file present, startup must create one without any message, connect to the
    // book, make the desktop launcher and write all 40 keys.
    void firstRunWritesEveryKeyInOrderAndTheLauncher()
    {
        TestBook book;
        const QString link = GetSpecialFolderPath(CSIDL_DESKTOP) + QStringLiteral("tst_settings.desktop");
        // Removes any earlier launcher, so the exists check proves that this run created it.
        QFile::remove(link);
        MessageRecorder messages;
        TAppData data;

        QVERIFY(!StartupFailed);
        QVERIFY(messages.messages.isEmpty());
        QVERIFY(data.SQLConnection.connected());
        QVERIFY(QFile::exists(link));
        const QStringList expected = {"INITestValue",
                                      "usernameItmIndex",
                                      "MainFormPosTop",
                                      "MainFormPosLeft",
                                      "MainFormWidth",
                                      "MainFormHeight",
                                      "MainFormMaximized",
                                      "MinimizeToTray",
                                      "ConfirmOnClose",
                                      "AutoUpdate",
                                      "MinimizeCount",
                                      "AskTOChangeApp",
                                      "wigAccBalance",
                                      "wigVatAcc",
                                      "wigDebCre",
                                      "wigChequesToDep",
                                      "wigLastTrans",
                                      "wigTransSmry",
                                      "wigTransSmryCoDRangeItmIndex",
                                      "wigTransSmryCoTrTypeItmIndex",
                                      "TransSmrySelAcc",
                                      "TransSmryDatePre",
                                      "TransSmryFromDate",
                                      "TransSmryToDate",
                                      "TransSmryRowCount",
                                      "DebCreGridRowCount",
                                      "TransSmrySelectedCat",
                                      "TransSmrySelectedCatTypes",
                                      "SelectedCategoriesMS",
                                      "SelectedCategories",
                                      "SelectedCatTypesMS",
                                      "SelectedCatTypes",
                                      "SelectedAccountsMS",
                                      "SelectedAccounts",
                                      "TransTypeItmIndex",
                                      "acc1ItmIndex",
                                      "acc2ItmIndex",
                                      "VATAccItmIndex",
                                      "SelCategogy",
                                      "InvoiceNo"};
        // Grouped by section in the order the sections first appear.
        QCOMPARE(keysOf(SettingsFilePath), expected);

        TSettingsFile &f = *SettingsFile;
        // The default date range runs from yesterday to tomorrow, so today is inside it.
        QCOMPARE(f.readDate("UMainForm", "TransSmryFromDate", {}), QDate::currentDate().addDays(-1));
        QCOMPARE(f.readDate("UMainForm", "TransSmryToDate", {}), QDate::currentDate().addDays(1));
        QCOMPARE(f.readString("UfrmNewTransaction", "InvoiceNo", {}), QStringLiteral("Invoice_001"));
        // The multi-select default holds ids 1 to 4, while the single selection is the plain
        // string 1.
        QCOMPARE(f.readIdList("UfrmAccountsSelector", "SelectedAccountsMS"), QList<int>({1, 2, 3, 4}));
        QCOMPARE(f.readString("UfrmAccountsSelector", "SelectedAccounts", {}), QStringLiteral("1"));
        QCOMPARE(f.readIdList("UfrmCategorySelector", "SelectedCategoriesMS"), QList<int>({1}));
        // Only the count of category types is checked, not their ids.
        QCOMPARE(f.readIdList("UMainForm", "TransSmrySelectedCatTypes").size(), 6);
    }

    // A sentinel other than 100 marks the file as stale. Every key is rewritten with its default,
    // so the seeded width of 2000 becomes 1024 and no message is shown.
    void damagedSentinelIsRebuiltSilently()
    {
        TestBook book;
        writeFile(SettingsFilePath, "[INITestSection]\nINITestValue=99\n[UMainForm]\nMainFormWidth=2000\n");
        MessageRecorder messages;
        TAppData data;
        QVERIFY(!StartupFailed);
        QVERIFY(messages.messages.isEmpty());
        QCOMPARE(SettingsFile->readInteger("UMainForm", "MainFormWidth", 0), 1024);
        QCOMPARE(keysOf(SettingsFilePath).size(), 40);
    }

    // Each row puts one value of the wrong form into UMainForm.
    void wrongFormValuesReadAsDefaults_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("text in an integer") << QByteArray("TransSmryRowCount=many");
        QTest::newRow("not a date") << QByteArray("TransSmryFromDate=someday");
        // The text has date form, but the day does not exist in that month.
        QTest::newRow("impossible date") << QByteArray("TransSmryFromDate=2026-02-30");
    }
    // Sentinel 100 makes the file count as current, so it is read as it stands. Malformed values
    // fall back to the caller's default, and the test expects MinimizeToTray=7 to read as true.
    void wrongFormValuesReadAsDefaults()
    {
        QFETCH(QByteArray, line);
        TestBook book;
        writeFile(SettingsFilePath,
                  "[INITestSection]\nINITestValue=100\n[UMainForm]\n" + line + "\nMinimizeToTray=7\n");
        TAppData data;
        const TSettingsFile &f = *SettingsFile;
        // Each row breaks only one key. The other key is absent from the file, so it must fall
        // back to its default too.
        QCOMPARE(f.readInteger("UMainForm", "TransSmryRowCount", 25), 25);
        const QDate fallback = QDate::currentDate().addDays(-1);
        QCOMPARE(f.readDate("UMainForm", "TransSmryFromDate", fallback), fallback);
        QVERIFY(f.readBool("UMainForm", "MinimizeToTray", false));
        // The file is used as it is, not repaired.
        QVERIFY(keysOf(SettingsFilePath).contains(QString::fromUtf8(line.left(line.indexOf('=')))));
    }

    void datesInTheSystemShortFormatAreRead()
    {
        TestBook book;
        const QDate date(2026, 3, 9);
        // The text follows the running system's locale, so its exact form varies from machine to
        // machine.
        const QByteArray regional = QLocale::system().toString(date, QLocale::ShortFormat).toUtf8();
        writeFile(SettingsFilePath,
                  "[INITestSection]\nINITestValue=100\n[UMainForm]\nTransSmryToDate=" + regional + "\n");
        TAppData data;
        QCOMPARE(SettingsFile->readDate("UMainForm", "TransSmryToDate", {}), date);
    }

    // With every category deleted, the category list keys must still be written, as empty strings.
    // The "x" default would show if a key were missing, and the key count stays 40.
    void bookWithoutCategoriesWritesEmptyLists()
    {
        TestBook book;
        {
            // The inner block ends db and q before TAppData opens the same database file.
            DbConnection db;
            db.setDatabase(book.path("Database.FDB"));
            Query q(db);
            q.setSql("delete from CATEGORIES");
            q.exec();
        }
        TAppData data;
        QVERIFY(!StartupFailed);
        const TSettingsFile &f = *SettingsFile;
        QCOMPARE(f.readString("UMainForm", "TransSmrySelectedCat", "x"), QString());
        QCOMPARE(f.readString("UfrmCategorySelector", "SelectedCategoriesMS", "x"), QString());
        QCOMPARE(f.readString("UfrmCategorySelector", "SelectedCategories", "x"), QString());
        QCOMPARE(keysOf(SettingsFilePath).size(), 40);
    }

    // In demo mode both the settings and the connection must go to the Demo folder, and no
    // Settings.ini may appear beside the real book.
    void demoSettingsLeaveTheRealFileAlone()
    {
        TestBook book;
        DatabaseFileName = DemoDatabaseFileName;
        SettingsFilePath = book.path("Demo/Settings.ini");
        IsDemoDatabase = true;
        TAppData data;
        QVERIFY(!StartupFailed);
        QVERIFY(QFile::exists(book.path("Demo/Settings.ini")));
        QVERIFY(!QFile::exists(book.path("Settings.ini")));
        // canonicalFilePath resolves both paths, so differences in form don't matter. It returns
        // an empty string for a missing file, so both files must exist for the match to hold.
        QCOMPARE(QFileInfo(data.SQLConnection.database()).canonicalFilePath(),
                 QFileInfo(book.path("Demo/Database.FDB")).canonicalFilePath());
    }

    // A settings path in a folder that doesn't exist makes startup stop before connecting, with
    // exactly one Error message.
    void unwritableFolderFailsWithTheMessage()
    {
        TestBook book;
        SettingsFilePath = book.path("no such folder/Settings.ini");
        MessageRecorder messages;
        TAppData data;
        QVERIFY(StartupFailed);
        QVERIFY(!data.SQLConnection.connected());
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages[0].kind, MessageKind::Error);
        // Only the fixed opening of the message is compared; the text after the blank line is not
        // checked.
        QVERIFY(messages.messages[0].text.startsWith(
            "Failed to Read from \"Settings.ini\" File.\r\nPlease try moving the Application to another Location or "
            "contact us.\r\n\r\n"));
    }

    // The database is replaced by 16384 bytes of 'x'. Startup still writes the settings file up to
    // the sentinel, then fails to connect.
    void unreadableBookStillGetsAFileThenFailsToConnect()
    {
        TestBook book;
        writeFile(book.path("Database.FDB"), QByteArray(16384, 'x'));
        MessageRecorder messages;
        TAppData data;
        QVERIFY(StartupFailed);
        QCOMPARE(messages.messages.size(), 1);
        QVERIFY(messages.messages[0].text.startsWith("Failed to Connect to the Database.\r\n"));
        // The rebuild stopped at the first list, after the sentinel.
        QCOMPARE(SettingsFile->readInteger("INITestSection", "INITestValue", 0), 100);
        // The list keys need the database, so none of them was written.
        QVERIFY(!keysOf(SettingsFilePath).contains("TransSmrySelectedCat"));
    }

    // Writes reach the disk at once: a second TSettingsFile on the same path sees them without
    // flush. Id lists are joined with '|' and dates are stored as yyyy-MM-dd.
    void writesReachTheFileAtOnce()
    {
        TestBook book;
        TAppData data;
        QVERIFY(SettingsFile->writeIdList("UMainForm", "TransSmrySelectedCat", {3, 7, 12}));
        QVERIFY(SettingsFile->writeDate("UMainForm", "TransSmryToDate", QDate(2026, 1, 31)));
        TSettingsFile reread(SettingsFilePath);
        QCOMPARE(reread.readString("UMainForm", "TransSmrySelectedCat", {}), QStringLiteral("3|7|12"));
        QCOMPARE(reread.readString("UMainForm", "TransSmryToDate", {}), QStringLiteral("2026-01-31"));
        // Parsing an empty string gives an empty list, not a list holding 0.
        QCOMPARE(TSettingsFile::ParseIdList(QString()), QList<int>());
    }

    // The disk fills up between writes: the write fails, and the file and
    // the value stay as they were.
    void aFullDiskKeepsTheOldSettings()
    {
        // A 256 KiB filesystem, so it can be filled on purpose.
        SmallFilesystem disk(256 * 1024);
        QUORBEL_NEED_SMALL_FILESYSTEM(disk);
        const QString path = disk.folder() + QStringLiteral("Settings.ini");
        TSettingsFile settings(path);
        QVERIFY(settings.writeInteger("INITestSection", "INITestValue", 100));
        QVERIFY(settings.writeString("UfrmNewTransaction", "InvoiceNo", "Invoice_007"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        // Once the disk is full, the write and the flush must both report failure. The in-memory
        // value and the file bytes must stay unchanged, and the folder must hold only the filler
        // and Settings.ini, with no leftover temporary file.
        disk.fill();
        QVERIFY(!settings.writeString("UfrmNewTransaction", "InvoiceNo", "Invoice_008"));
        QVERIFY(!settings.flush());
        QCOMPARE(settings.readString("UfrmNewTransaction", "InvoiceNo", {}), QStringLiteral("Invoice_007"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QCOMPARE(QDir(disk.folder()).entryList(QDir::Files), QStringList({"filler", "Settings.ini"}));
    }
};

QUORBEL_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
