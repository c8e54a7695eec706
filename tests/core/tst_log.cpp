/*
 * Exercises the program's log: InstallLog sends categorised messages to a file under the user data
 * folder, one timestamped line each, rotates that file by size, and writes to stderr only when
 * asked or when no file can be made. Other slots check that database failures are logged with the
 * engine's text and the statement, that passwords, hashes and the deployment file's contents never
 * appear, and that a deployment file open to others is narrowed to its owner with one warning.
 * init clears the log before each slot, so every slot reads only its own lines.
 */
#include "BookFixture.h"
#include "Db.h"
#include "Deployment.h"
#include "FrmLogin.h"
#include "FrmPreferences.h"
#include "Globals.h"
#include "Log.h"
#include "ModalDriver.h"
#include "Passwords.h"
#include "Platform.h"
#include "ServerConfig.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

QString logPath()
{
    return UserDataFolder() + u'/' + LogFileName;
}

QString fileText(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a check that a line is present fails and a
    // check that a secret is absent passes.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A text as the log writes it: one line.
QString asLogged(const QString &text)
{
    QString line = text;
    // Windows line ends are replaced first, so "a\r\nb" becomes "a | b" rather than "a\r | b".
    return line.replace(QStringLiteral("\r\n"), QStringLiteral(" | ")).replace(u'\n', QStringLiteral(" | "));
}

// Logs in through the dialog: first with a wrong password, then the right one.
bool logInAfterAMistake(const QString &wrong, const QString &right)
{
    TfrmLogin login;
    // The callback runs once the modal login dialog is up; the first click must be refused and the
    // second must authenticate. Cancel closes the dialog if it did not, so Authenticate returns
    // instead of waiting on an open window.
    WhenModalShown([&](QWidget *) {
        login.cbUserName->setCurrentIndex(0);
        login.ebPassword->setText(wrong);
        login.btnLogin->click();
        login.ebPassword->setText(right);
        login.btnLogin->click();
        if (!login.Authenticated)
            login.btnCancel->click();
    });
    return login.Authenticate();
}

} // namespace

class TestLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void linesGoToTheUserFolder();
    void rotationKeepsTheSizeBounded();
    void stderrOnlyWhenAskedOrWithoutAFile_data();
    void stderrOnlyWhenAskedOrWithoutAFile();
    void failuresCarryTheDatabaseText();
    void secretsNeverReachTheLog();
    void aDeploymentFileOpenToOthersIsMadePrivate_data();
    void aDeploymentFileOpenToOthersIsMadePrivate();
};

// Run as a child by stderrOnlyWhenAskedOrWithoutAFile: log one line as the
// program does, and end.
void TestLog::initTestCase()
{
    // The same binary is started as a child with this variable set; it then logs one warning and
    // leaves through std::exit before any other slot runs.
    if (!qEnvironmentVariableIsSet("QUORBEL_LOG_CHILD"))
        return;
    InstallLog();
    qCWarning(lcDb) << "a line from the child";
    // Exit code 3 means InstallLog found no file to write to, 0 that it did; the parent checks
    // these codes for each row.
    std::exit(LogFilePath().isEmpty() ? 3 : 0);
}

void TestLog::init()
{
    // The current log and up to four rotated copies are removed, then logging starts afresh for
    // the slot.
    for (const char *suffix : {"", ".1", ".2", ".3", ".4"})
        QFile::remove(logPath() + suffix);
    InstallLog();
}

void TestLog::linesGoToTheUserFolder()
{
    QCOMPARE(LogFilePath(), logPath());
    QVERIFY(logPath().startsWith(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Quorbel/")));

    qCInfo(lcApp) << "started";
    qCWarning(lcDb).noquote() << "first line\r\nsecond line\nthird";
    qCDebug(lcEngine) << "not by default";
    qCCritical(lcFiles) << "disk gone";

    const QStringList lines = fileText(logPath()).split(u'\n', Qt::SkipEmptyParts);
    // Four messages but three lines: debug output is not written by default, and the warning's
    // line breaks are joined by " | " into one line.
    QCOMPARE(lines.size(), 3);
    // Each line starts with an ISO 8601 time to the millisecond, with Z or an offset, then a
    // space, as in "2026-12-15T09:30:00.123+01:00 ".
    const QRegularExpression stamp(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d) )"));
    for (const QString &line : lines)
        QVERIFY2(stamp.match(line).hasMatch(), qPrintable(line));
    QVERIFY(lines[0].endsWith(QStringLiteral(" info quorbel.app: started")));
    QVERIFY(lines[1].endsWith(QStringLiteral(" warning quorbel.db: first line | second line | third")));
    QVERIFY(lines[2].endsWith(QStringLiteral(" critical quorbel.files: disk gone")));
    // Qt adds the User flags for the current user, so they are masked off; what remains must be
    // owner read and write alone, mode 0600.
    QCOMPARE(QFile::permissions(logPath()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestLog::rotationKeepsTheSizeBounded()
{
    // No file may exceed 1000 bytes, and two older files are kept, named .1 and .2.
    InstallLog({.rotateAt = 1000, .keptFiles = 2});
    // A hundred timestamped lines come to several kilobytes, enough to rotate a number of times.
    for (int i = 0; i < 100; ++i)
        qCInfo(lcApp).noquote() << QStringLiteral("line %1").arg(i, 3, 10, QChar(u'0'));

    for (const char *suffix : {"", ".1", ".2"}) {
        QVERIFY2(QFile::exists(logPath() + suffix), suffix);
        QVERIFY(QFileInfo(logPath() + suffix).size() <= 1000);
    }
    QVERIFY(!QFile::exists(logPath() + QStringLiteral(".3")));
    // The newest lines in the file, the ones before in the older files.
    const QStringList current = fileText(logPath()).split(u'\n', Qt::SkipEmptyParts);
    const QStringList older = fileText(logPath() + QStringLiteral(".1")).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(current.last().endsWith(QStringLiteral("line 099")));
    const int first = current.first().right(3).toInt();
    QVERIFY(older.last().endsWith(QStringLiteral("line %1").arg(first - 1, 3, 10, QChar(u'0'))));

    // A log left over the size by an earlier run is moved aside too.
    InstallLog({.rotateAt = 100, .keptFiles = 2});
    qCInfo(lcApp) << "after the restart";
    // A single newline shows the oversized file was moved aside when logging was installed, not
    // appended to.
    QCOMPARE(fileText(logPath()).count(u'\n'), 1);
}

void TestLog::stderrOnlyWhenAskedOrWithoutAFile_data()
{
    QTest::addColumn<bool>("tool");
    QTest::addColumn<QString>("askStderr");
    QTest::addColumn<bool>("usableFolder");
    QTest::addColumn<bool>("onStderr");
    QTest::addColumn<bool>("inFile");
    // "0" counts as not asked; with no usable folder the program falls back to stderr; the report
    // tool writes no log file in either of its rows.
    QTest::newRow("program") << false << "" << true << false << true;
    QTest::newRow("program, asked") << false << "1" << true << true << true;
    QTest::newRow("program, asked with 0") << false << "0" << true << false << true;
    QTest::newRow("program, no folder") << false << "" << false << true << false;
    QTest::newRow("report tool") << true << "" << true << false << false;
    QTest::newRow("report tool, asked") << true << "1" << true << true << false;
}

void TestLog::stderrOnlyWhenAskedOrWithoutAFile()
{
    QFETCH(bool, tool);
    QFETCH(QString, askStderr);
    QFETCH(bool, usableFolder);
    QFETCH(bool, onStderr);
    QFETCH(bool, inFile);

    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QUORBEL_LOG_STDERR"));
    if (!askStderr.isEmpty())
        env.insert(QStringLiteral("QUORBEL_LOG_STDERR"), askStderr);
    // Under a plain file no folder can be made.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // "file/share" lies under the plain file made above, so the data folder cannot be created.
    const QString dataHome = dir.filePath(usableFolder ? QStringLiteral("share") : QStringLiteral("file/share"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);

    QProcess process;
    process.setProcessEnvironment(env);
    if (tool) {
        // A book that is no database: the connection fails and says so.
        QFile book(dir.filePath(QStringLiteral("Database.FDB")));
        QVERIFY(book.open(QIODevice::WriteOnly));
        book.write("not a database");
        book.close();
        // The program folder holds the fake Database.FDB written above, so the report cannot open
        // its book and exits with code 1.
        process.start(QStringLiteral(QUORBEL_REPORT_TOOL),
                      {QStringLiteral("--report"), QStringLiteral("accounts"), QStringLiteral("--output"),
                       dir.filePath(QStringLiteral("out.pdf")), QStringLiteral("--program-folder"), dir.path()});
    } else {
        env.insert(QStringLiteral("QUORBEL_LOG_CHILD"), QStringLiteral("1"));
        // The environment is set again because setProcessEnvironment kept a copy made before the
        // child flag was added.
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationFilePath(), {});
    }
    QVERIFY(process.waitForFinished(30000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    const QString logged = fileText(dataHome + QStringLiteral("/Quorbel/") + LogFileName);
    const QString line = tool ? QStringLiteral("warning quorbel.db: Cannot open the database")
                              : QStringLiteral("warning quorbel.db: a line from the child");

    QCOMPARE(process.exitCode(), tool ? 1 : (inFile ? 0 : 3));
    QVERIFY2(err.contains(line) == onStderr, qPrintable(err));
    // Each check requires presence when expected and absence otherwise, printing the captured text
    // on failure.
    QVERIFY2(logged.contains(line) == inFile, qPrintable(logged));
}

void TestLog::failuresCarryTheDatabaseText()
{
    OpenBook book;
    // A marker bound only as a parameter, searched for at the end to show bound values stay out of
    // the log.
    const QString value = QStringLiteral("value-never-logged-4711");
    QString engineText;
    try {
        // NO_SUCH_COLUMN makes the engine reject the statement; the DbError thrown carries the
        // engine's text.
        book.exec(QStringLiteral("update ACCOUNTS set NO_SUCH_COLUMN = :Value where ACC_NAME = :Name"),
                  {{"Value", value}, {"Name", value}});
        QFAIL("the statement ran");
    } catch (const DbError &e) {
        engineText = e.text();
    }
    QVERIFY(engineText.contains(QStringLiteral("NO_SUCH_COLUMN")));

    // This posting is expected to return false and leave the database's message in
    // LastAccountingError.
    QVERIFY(!book.engine->PostIncome(CashBookAccID, 999999, 1, 0, 0, 10, Today(), QStringLiteral("INV-9"), false));
    const QString operationText = book.engine->LastAccountingError.DatabaseMessage;
    QVERIFY(!operationText.isEmpty());

    const QString log = fileText(logPath());
    // A failed statement is logged as the flattened engine text, then " | SQL: " and the statement
    // with its placeholders, not their values.
    QVERIFY2(log.contains(QStringLiteral("warning quorbel.db: Statement failed: ") + asLogged(engineText)
                          + QStringLiteral(" | SQL: update ACCOUNTS set NO_SUCH_COLUMN = :Value")),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("warning quorbel.engine: TAccounting::postIncomeOrExpense failed: ")
                          + asLogged(operationText)),
             qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("info quorbel.db: Opened the database ") + book.book.path("Database.FDB")));
    QVERIFY(!log.contains(value));
}

// A real session on a book: log in after a wrong password, add a user,
// change a password, and fail to change one with a hash bound to the
// statement. Nothing secret may be in the log afterwards.
void TestLog::secretsNeverReachTheLog()
{
    const QString bossPassword = QStringLiteral("Boss-Secret-7731");
    const QString wrongPassword = QStringLiteral("Wrong-Typed-5520");
    const QString clerkPassword = QStringLiteral("Clerk-First-9147");
    const QString clerkNewPassword = QStringLiteral("Clerk-Second-3308");
    const QString frozenPassword = QStringLiteral("Frozen-Attempt-6604");

    QString deploymentText;
    // The fixture's callback captures the deployment file's full text, so the log can later be
    // searched for it.
    OpenBook book([&](TestBook &files) { deploymentText = fileText(files.path(DeploymentFileName)); });
    const QString databasePassword = QSettings(book.book.path(DeploymentFileName), QSettings::IniFormat)
                                         .value("Deployment/DatabasePassword")
                                         .toString();
    // At least eight characters, so a match in the log could not come from a short common string.
    QVERIFY(databasePassword.size() >= 8);
    QVERIFY(deploymentText.contains(databasePassword));

    // boss is stored with a hash only; its password is typed through the login dialog.
    book.exec(QStringLiteral("insert into MULTIUSER (USERNAME, USERPASS, USERTYPE) values (:Name, :Pass, 0)"),
              {{"Name", "boss"}, {"Pass", HashPassword(bossPassword)}});
    LoggedUserName.clear();
    // Records the message boxes' texts, read back after the dialog closes.
    MessageRecorder messages;
    QVERIFY(logInAfterAMistake(wrongPassword, bossPassword));
    QCOMPARE(LoggedUserName, QStringLiteral("boss"));

    QStringList hashes;
    // Each stored hash is kept, so the log can be searched for all of them at the end.
    const auto storedHash = [&](const QString &name) {
        const QString hash = book.scalar(QStringLiteral("select USERPASS from MULTIUSER where USERNAME = :Name"),
                                         {{"Name", name}})
                                 .toString();
        hashes << hash;
        return hash;
    };
    storedHash(QStringLiteral("boss"));
    {
        TfrmPreferences dialog;
        dialog.show();
        dialog.edNewUser->setText(QStringLiteral("clerk"));
        dialog.coUserType->setCurrentIndex(1);
        dialog.edNewUserPass->setText(clerkPassword);
        dialog.edNewUserConPass->setText(clerkPassword);
        dialog.btnAddUser->click();
        const QString first = storedHash(QStringLiteral("clerk"));

        dialog.cbUserName->setCurrentIndex(dialog.cbUserName->findText(QStringLiteral("clerk")));
        dialog.ebPassword->setText(clerkNewPassword);
        dialog.ebConfirmPassword->setText(clerkNewPassword);
        dialog.btnChPass->click();
        QVERIFY(storedHash(QStringLiteral("clerk")) != first);

        // The engine refuses the next change, with its own text.
        book.exec(QStringLiteral("create exception E_PASSWORDS_FROZEN 'Passwords are frozen'"));
        book.exec(
            QStringLiteral("create trigger MULTIUSER_FROZEN for MULTIUSER before update as "
                           "begin exception E_PASSWORDS_FROZEN; end"));
        dialog.cbUserName->setCurrentIndex(dialog.cbUserName->findText(QStringLiteral("boss")));
        dialog.ebPassword->setText(frozenPassword);
        dialog.ebConfirmPassword->setText(frozenPassword);
        dialog.btnChPass->click();
    }
    // Three messages: two confirmations, then the refusal carrying the exception's text.
    QCOMPARE(messages.texts().mid(0, 2), (QStringList{"New User Added.", "Password Changed."}));
    QCOMPARE(messages.texts().size(), 3);
    QVERIFY(messages.texts().last().contains(QStringLiteral("Passwords are frozen")));

    const QString log = fileText(logPath());
    // The session left its lines...
    for (const QString &line :
         {QStringLiteral("info quorbel.ui: Login refused for boss"), QStringLiteral("info quorbel.ui: Logged in: boss"),
          QStringLiteral("info quorbel.ui: User added: clerk"),
          QStringLiteral("info quorbel.ui: Password changed for clerk"),
          QStringLiteral("warning quorbel.ui: The password of boss was not changed:"),
          QStringLiteral("SQL: update MULTIUSER set USERPASS = :Pass where USERNAME = :Name")})
        QVERIFY2(log.contains(line), qPrintable(line + QStringLiteral("\n\n") + log));
    // ...and none of its secrets.
    for (const QString &secret : {bossPassword, wrongPassword, clerkPassword, clerkNewPassword, frozenPassword,
                                  databasePassword, QStringLiteral("DatabasePassword"), deploymentText.trimmed()})
        QVERIFY2(!log.contains(secret), qPrintable(secret));
    for (const QString &hash : std::as_const(hashes)) {
        QVERIFY(IsPasswordHash(hash));
        QVERIFY2(!log.contains(hash), qPrintable(hash));
    }
    // No Argon2 encoded hash of any kind may appear, which also covers hashes not collected above.
    QVERIFY(!log.contains(QStringLiteral("$argon2")));
}

void TestLog::aDeploymentFileOpenToOthersIsMadePrivate_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("logged");
    const int owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Any group or other bit, read or write, must be removed; a file already at 0600 is left alone
    // with no log line.
    QTest::newRow("readable by all") << (owner | QFileDevice::ReadGroup | QFileDevice::ReadOther) << true;
    QTest::newRow("readable by the group") << (owner | QFileDevice::ReadGroup) << true;
    QTest::newRow("writable by others") << (owner | QFileDevice::WriteOther) << true;
    QTest::newRow("already the owner's only") << owner << false;
}

// The file holds the database password: whoever reads it first (the
// program, a tool, the served desk's settings) closes it to others and
// says so, never what it holds.
void TestLog::aDeploymentFileOpenToOthersIsMadePrivate()
{
    QFETCH(int, mode);
    QFETCH(bool, logged);
    QTemporaryDir folder;
    const QString path = folder.filePath(DeploymentFileName);
    const QString password = QStringLiteral("deployed-secret-5817");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Deployment]\nDatabasePassword=" + password.toUtf8() + "\n");
    }
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions::fromInt(mode)));

    // The password still reads back, and this first reading has narrowed the mode to 0600.
    QCOMPARE(ReadDeployment(folder.path()).DatabasePassword, password);
    QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Later readers find the file private already, so the warning must appear exactly once for an
    // open file and never for one that was private from the start.
    ReadServerSettings(folder.path());
    ReadDeployment(folder.path());

    const QString log = fileText(logPath());
    const QString line = QStringLiteral("warning quorbel.files: ") + path
        + QStringLiteral(" was open to other users; it is now readable by its owner only");
    QCOMPARE(log.count(line), logged ? 1 : 0);
    QVERIFY(!log.contains(password));
}

QUORBEL_TEST_MAIN(TestLog)
#include "tst_log.moc"
