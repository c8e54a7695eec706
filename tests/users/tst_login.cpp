/*
 * Drives the login dialog against a fresh book whose users are inserted directly. Authenticate
 * logs in as Administrator without showing the dialog when no user has a password of their own;
 * otherwise it shows the dialog modally. The tests answer it through WhenModalShown actions, which
 * run inside Authenticate's event loop, only gather what they see into locals and then close the
 * dialog, so every check runs after Authenticate returns. ShowWatcher proves the dialog never
 * appeared in the cases that skip it.
 */
#include "FrmLogin.h"
#include "ModalDriver.h"
#include "Passwords.h"
#include "SettingsFile.h"
#include "UsersFixture.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

namespace {

// Notes whether the dialog was shown, and closes it at once if it was.
class ShowWatcher : public QObject
{
public:
    explicit ShowWatcher(QDialog *dialog)
        : m_dialog(dialog)
    {
        dialog->installEventFilter(this);
    }
    bool shown = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The reject is posted with a zero delay so the dialog closes from its own exec() loop,
        // not during its show event; returning false lets the event through.
        if (watched == m_dialog && event->type() == QEvent::Show) {
            shown = true;
            QTimer::singleShot(0, m_dialog, &QDialog::reject);
        }
        return false;
    }

private:
    QDialog *m_dialog;
};

} // namespace

class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    void withoutOwnPasswordsTheRunIsAdministrator_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("no users") << QStringList();
        // Trailing blanks on a stored default still count as the default.
        QTest::newRow("two users on the default") << QStringList{"80426", "80426  "};
        // A hash of the default counts as the default too.
        QTest::newRow("default stored as a hash") << QStringList{"80426", HashPassword("80426")};
    }

    void withoutOwnPasswordsTheRunIsAdministrator()
    {
        QFETCH(QStringList, stored);
        UsersBook book;
        for (int i = 0; i < stored.size(); ++i)
            book.addUser(QStringLiteral("user%1").arg(i), stored.at(i), 1);
        MessageRecorder messages;
        TfrmLogin login;
        ShowWatcher watcher(&login);

        QVERIFY(login.Authenticate());
        QVERIFY(!watcher.shown);
        QVERIFY(login.Authenticated);
        QCOMPARE(LoggedUserName, QStringLiteral("Administrator"));
        QCOMPARE(LoggedUserType, 0);
        // Exactly one message: the warning to set a password.
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages.first().kind, MessageKind::Warning);
        QCOMPARE(messages.messages.first().text, QStringLiteral("Please add a Password to Quorbel in Settings."));
    }

    // Without DefaultUserPassword beside the program, the default is 80426:
    // users still on it start without a login.
    void defaultPasswordWithoutTheDeploymentKey_data()
    {
        QTest::addColumn<bool>("fileKept");
        QTest::newRow("key missing") << true;
        QTest::newRow("file missing") << false;
    }

    void defaultPasswordWithoutTheDeploymentKey()
    {
        QFETCH(bool, fileKept);
        // Runs on the copied files before the book opens: it reads the database password and
        // deletes Deployment.ini, and when fileKept writes a new one holding only that password,
        // so DefaultUserPassword is absent in both rows.
        UsersBook book([&](TestBook &files) {
            const QString path = files.path(QStringLiteral("Deployment.ini"));
            QSettings deployment(path, QSettings::IniFormat);
            const QString password = deployment.value(QStringLiteral("Deployment/DatabasePassword")).toString();
            QFile::remove(path);
            if (!fileKept)
                return;
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[Deployment]\nDatabasePassword=" + password.toUtf8() + "\n");
        });
        book.addUser(QStringLiteral("ann"), QStringLiteral("80426"), 1);
        book.addUser(QStringLiteral("ben"), HashPassword(QStringLiteral("80426")), 1);
        MessageRecorder messages;
        TfrmLogin login;
        ShowWatcher watcher(&login);

        QVERIFY(login.Authenticate());
        QVERIFY(!watcher.shown);
        QCOMPARE(LoggedUserName, QStringLiteral("Administrator"));
        QCOMPARE(login.lblDefaultPass->text(), QStringLiteral("Default Password: 80426"));
        QCOMPARE(messages.texts(), QStringList{"Please add a Password to Quorbel in Settings."});
    }

    void passwordIsCheckedAgainstTheStoredForm_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("type");
        // Sorted by name: Alice (hash of "secret"), Bob (plain "pw" stored
        // with trailing blanks), Carol (still on the default password).
        QTest::newRow("hash, right") << 0 << "secret" << true << 0;
        // A hashed password must match exactly: letter case and a trailing blank are both refused.
        QTest::newRow("hash, letter case") << 0 << "Secret" << false << 0;
        QTest::newRow("hash, trailing blank") << 0 << "secret " << false << 0;
        QTest::newRow("hash, default password") << 0 << "80426" << false << 0;
        // Bob is stored as "pw   ", yet a typed "pw" is accepted while a typed "pw " is not.
        QTest::newRow("plain, right") << 1 << "pw" << true << 1;
        QTest::newRow("plain, trailing blank") << 1 << "pw " << false << 1;
        QTest::newRow("plain, empty") << 1 << "" << false << 1;
        // Carol, still on the default, gets in with it and takes her stored type 1.
        QTest::newRow("default password") << 2 << "80426" << true << 1;
    }

    void passwordIsCheckedAgainstTheStoredForm()
    {
        QFETCH(int, position);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(int, type);
        UsersBook book;
        // Inserted out of order; the list shows them sorted, as the names check proves.
        book.addUser("Carol", "80426", 1);
        book.addUser("Alice", HashPassword("secret"), 0);
        book.addUser("Bob", "pw   ", 1);
        MessageRecorder messages;
        TfrmLogin login;
        // A marker to prove that a refused login leaves LoggedUserName alone.
        LoggedUserName = "nobody";

        // The action only gathers what it sees: a failed check inside it
        // would leave the dialog open.
        bool onTop = false;
        QString defaultText;
        QStringList names;
        bool stillOpenAfterWrongPassword = false;
        WhenModalShown([&](QWidget *dialog) {
            onTop = dialog->windowFlags() & Qt::WindowStaysOnTopHint;
            defaultText = login.lblDefaultPass->text();
            names = ComboTexts(login.cbUserName);
            login.cbUserName->setCurrentIndex(position);
            login.ebPassword->setText(typed);
            login.btnLogin->click();
            if (!accepted) {
                // After a wrong password the dialog stays open, shows its message, runs a 2.5 s
                // timer and selects the typed text for retyping.
                stillOpenAfterWrongPassword = dialog->isVisible() && login.lblMessage->isVisible()
                    && login.IncPassTimer->isActive() && login.IncPassTimer->interval() == 2500
                    && login.ebPassword->selectedText() == typed;
                // Calls the timer's handler directly instead of waiting 2.5 s; it must hide the
                // message.
                login.IncPassTimerTimer();
                stillOpenAfterWrongPassword = stillOpenAfterWrongPassword && !login.lblMessage->isVisible();
                // Cancel closes the dialog, so Authenticate returns false.
                login.btnCancel->click();
            }
        });
        const bool result = login.Authenticate();

        QVERIFY(onTop);
        QCOMPARE(defaultText, QStringLiteral("Default Password: 80426"));
        QCOMPARE(names, (QStringList{"Alice", "Bob", "Carol"}));
        QCOMPARE(result, accepted);
        QCOMPARE(login.Authenticated, accepted);
        QVERIFY(messages.messages.isEmpty());
        // After a success the setting holds the chosen position; after a refusal it reads 0.
        QCOMPARE(SettingsFile->readInteger("UfrmLogin", "usernameItmIndex", -1), accepted ? position : 0);
        if (accepted) {
            QCOMPARE(LoggedUserName, login.cbUserName->itemText(position));
            QCOMPARE(LoggedUserType, type);
        } else {
            QVERIFY(stillOpenAfterWrongPassword);
            QCOMPARE(LoggedUserName, QStringLiteral("nobody"));
        }
    }

    void rememberedPositionPreselectsAndEnterLogsIn()
    {
        UsersBook book;
        book.addUser("a", "1", 0);
        book.addUser("b", "2", 0);
        book.addUser("c", "3", 1);
        // Position 2 is "c" once the names are sorted.
        SettingsFile->writeInteger("UfrmLogin", "usernameItmIndex", 2);
        TfrmLogin login;

        int preselected = -1;
        bool focusedAndTimed = false;
        WhenModalShown([&](QWidget *) {
            preselected = login.cbUserName->currentIndex();
            // The password field has focus and BringToFrontTimer runs while the dialog is up.
            focusedAndTimed = login.focusWidget() == login.ebPassword && login.BringToFrontTimer->isActive();
            QTest::keyClicks(login.ebPassword, "3");
            QTest::keyClick(login.ebPassword, Qt::Key_Return);
            // Cancels only when Enter did not log in, so a failure ends Authenticate instead of
            // leaving the dialog open.
            if (!login.Authenticated)
                login.btnCancel->click();
        });
        QVERIFY(login.Authenticate());
        QCOMPARE(preselected, 2);
        QVERIFY(focusedAndTimed);
        QCOMPARE(LoggedUserName, QStringLiteral("c"));
        QVERIFY(!login.BringToFrontTimer->isActive());
        // A successful login stops the timer and clears the password field.
        QVERIFY(login.ebPassword->text().isEmpty());

        // Fewer users than the remembered position: nothing is selected and OK does nothing.
        SettingsFile->writeInteger("UfrmLogin", "usernameItmIndex", 3);
        bool stayedOpen = false;
        WhenModalShown([&](QWidget *dialog) {
            preselected = login.cbUserName->currentIndex();
            login.ebPassword->setText("1");
            login.btnLogin->click();
            stayedOpen = dialog->isVisible() && !login.lblMessage->isVisible();
            login.btnCancel->click();
        });
        // The remembered 3 lies past the three users, whose positions are 0 to 2.
        QVERIFY(!login.Authenticate());
        QCOMPARE(preselected, -1);
        QVERIFY(stayedOpen);
        QVERIFY(!login.Authenticated);
        // The setting is unchanged because nobody logged in.
        QCOMPARE(SettingsFile->readInteger("UfrmLogin", "usernameItmIndex", -1), 3);
    }
};

// QUORBEL_TEST_MAIN prepares the test home, message boxes and C locale before running the slots.
QUORBEL_TEST_MAIN(TestLogin)
#include "tst_login.moc"
