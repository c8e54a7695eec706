/*
 * Drives the preferences dialog through its own widgets and checks which password and user changes
 * it accepts, the messages it shows, and what it writes to the settings file and the user store.
 * Every test builds a UsersBook and calls show() before reading any widget, because the dialog
 * loads its choices when it is shown. A MessageRecorder captures the messages in order. The login
 * check answers the modal login dialog from a callback registered before it opens. The logged-in
 * user globals, PreferencesChanged and the settings file are shared process state that the tests
 * set or read directly.
 */
#include "FrmLogin.h"
#include "FrmPreferences.h"
#include "ModalDriver.h"
#include "Passwords.h"
#include "SettingsFile.h"
#include "UserStore.h"
#include "UsersFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

namespace {

// Settings keys in the UMainForm section, listed in the same order as the boxes widgetBoxes
// returns; once every box is cleared and OK is pressed, each key must read "0".
const QStringList kWidgetKeys = {"wigAccBalance",   "wigVatAcc",    "wigDebCre",
                                 "wigChequesToDep", "wigLastTrans", "wigTransSmry"};

QList<QCheckBox *> widgetBoxes(TfrmPreferences &dialog)
{
    return {dialog.ChWigAccBalance,   dialog.ChWigVatAcc,    dialog.ChWigDebCre,
            dialog.ChWigChequesToDep, dialog.ChWigLastTrans, dialog.ChWigTransSmry};
}

// QFile::readAll on a file that failed to open yields an empty array, so a missing file still
// compares equal before and after.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Logs in through the login dialog as the user at the position.
bool logsIn(int position, const QString &typed)
{
    TfrmLogin login;
    // The callback runs once the login dialog is shown modally; after a refused password it clicks
    // Cancel so the dialog closes and Authenticate returns.
    WhenModalShown([&](QWidget *) {
        login.cbUserName->setCurrentIndex(position);
        login.ebPassword->setText(typed);
        login.btnLogin->click();
        if (!login.Authenticated)
            login.btnCancel->click();
    });
    // True only when the typed password was accepted for the name at that index of cbUserName.
    return login.Authenticate();
}

} // namespace

class TestPreferences : public QObject
{
    Q_OBJECT

private slots:
    void limitedUserManagesOnlyThemselves()
    {
        // boss is stored as a hash and clerk as the plain text "old"; after the change below,
        // clerk's entry must be a hash.
        UsersBook book;
        book.addUser("boss", HashPassword("top"), 0);
        book.addUser("clerk", "old", 1);
        // With user type 1 the dialog lists only the logged-in name, locks the list, hides the add
        // group and says so in its title.
        LoggedUserName = "clerk";
        LoggedUserType = 1;
        MessageRecorder messages;
        TfrmPreferences dialog;
        dialog.show();

        QCOMPARE(dialog.cbUserName->count(), 1);
        QCOMPARE(dialog.cbUserName->currentText(), QStringLiteral("clerk"));
        QVERIFY(!dialog.cbUserName->isEnabled());
        QVERIFY(dialog.groupAddUsers->isHidden());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Preferences - Limited Settings - You are not an Admin User"));

        dialog.ebPassword->setText("mine");
        dialog.ebConfirmPassword->setText("mine");
        dialog.btnChPass->click();
        QCOMPARE(messages.texts(), QStringList("Password Changed."));
        QVERIFY(dialog.ebPassword->text().isEmpty() && dialog.ebConfirmPassword->text().isEmpty());
        QVERIFY(IsPasswordHash(book.users().value("clerk").first));
        QVERIFY(PasswordMatches("mine", book.users().value("clerk").first));

        // Getting another name into the list does not get round the check.
        messages.clear();
        // The refusal is by the logged-in name, not by what the list holds; boss must keep the
        // password "top".
        dialog.cbUserName->addItem("boss");
        dialog.cbUserName->setCurrentIndex(1);
        dialog.ebPassword->setText("taken");
        dialog.ebConfirmPassword->setText("taken");
        dialog.btnChPass->click();
        QCOMPARE(messages.texts(), QStringList("You can change only your own Password."));
        QVERIFY(PasswordMatches("top", book.users().value("boss").first));

        // Nor does pressing the hidden Add button.
        messages.clear();
        dialog.edNewUser->setText("intruder");
        dialog.coUserType->setCurrentIndex(0);
        dialog.edNewUserPass->setText("x");
        dialog.edNewUserConPass->setText("x");
        dialog.btnAddUser->click();
        QCOMPARE(messages.texts(), QStringList("Only an Administrator can add Users."));
        // Still only boss and clerk.
        QCOMPARE(book.users().size(), 2);
    }

    // Rows follow the order of the checks. With no user to pick, even a valid password gets the
    // username message. Blanks alone count as empty. Next the confirmation must match. The last
    // row shows both fields are trimmed before comparing, so "  pw  " against "pw" is accepted.
    void changePasswordChecksInOrder_data()
    {
        QTest::addColumn<bool>("withUsers");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        QTest::newRow("no user to choose") << false << "pw"
                                           << "pw"
                                           << "Please enter the Username and the new Password.";
        QTest::newRow("blank password") << true << "   "
                                        << "   "
                                        << "Please enter the Username and the new Password.";
        QTest::newRow("confirm differs") << true << "pw"
                                         << "pw2"
                                         << "Confirm password dose not match.";
        QTest::newRow("blanks around") << true << "  pw  "
                                       << "pw"
                                       << "Password Changed.";
    }

    void changePasswordChecksInOrder()
    {
        QFETCH(bool, withUsers);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        UsersBook book;
        if (withUsers)
            book.addUser("anna", "old", 0);
        MessageRecorder messages;
        TfrmPreferences dialog;
        dialog.show();

        dialog.ebPassword->setText(password);
        dialog.ebConfirmPassword->setText(confirm);
        dialog.btnChPass->click();

        QCOMPARE(messages.texts(), QStringList(message));
        // anna's password matches "pw" only in the row that reports a change; in the others it is
        // still "old".
        if (withUsers)
            QCOMPARE(PasswordMatches("pw", book.users().value("anna").first), message == "Password Changed.");
    }

    // " Alice " is trimmed and matches the stored Alice, while "alice" is taken as a new name, so
    // names are compared with their letter case.
    void addUserChecksInOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << "  "
                                 << "pw"
                                 << "pw"
                                 << "Please enter the Username and the Password.";
        QTest::newRow("no password") << "Zed"
                                     << " "
                                     << " "
                                     << "Please enter the Username and the Password.";
        QTest::newRow("confirm differs") << "Zed"
                                         << "pw"
                                         << "pw2"
                                         << "Confirm password dose not match.";
        QTest::newRow("existing name") << " Alice "
                                       << "pw"
                                       << "pw"
                                       << "This User already Exists.";
        QTest::newRow("letter case differs") << "alice"
                                             << "pw"
                                             << "pw"
                                             << "New User Added.";
    }

    void addUserChecksInOrder()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        UsersBook book;
        book.addUser("Alice", "a", 0);
        MessageRecorder messages;
        TfrmPreferences dialog;
        dialog.show();

        dialog.edNewUser->setText(name);
        dialog.edNewUserPass->setText(password);
        dialog.edNewUserConPass->setText(confirm);
        dialog.btnAddUser->click();

        QCOMPARE(messages.texts(), QStringList(message));
        const bool added = message == "New User Added.";
        QCOMPARE(book.users().size(), added ? 2 : 1);
        // Alice's stored password "a" is untouched by every row, including the one that adds
        // alice.
        QCOMPARE(book.users().value("Alice").first, QStringLiteral("a"));
        // A refused addition leaves the typed name in the field.
        if (!added)
            QCOMPARE(dialog.edNewUser->text(), name);
    }

    // Only outer blanks are dropped when the password is stored: "pw 1" with its inner blank logs
    // in, while the text as typed does not.
    void newUserPasswordIsStoredTrimmed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("without the blanks") << "pw 1" << true;
        QTest::newRow("with the blanks") << "  pw 1 " << false;
    }

    void newUserPasswordIsStoredTrimmed()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        UsersBook book;
        book.addUser("Alice", "a", 0);
        MessageRecorder messages;
        TfrmPreferences dialog;
        dialog.show();
        // Unchecked but never saved, so the reload that follows an addition must check it again
        // from the stored setting.
        dialog.chMinimizeToTray->setChecked(false);

        // The name is stored as Dave, and the confirmation differs from the password only by outer
        // blanks.
        dialog.edNewUser->setText("  Dave ");
        dialog.coUserType->setCurrentIndex(1);
        dialog.edNewUserPass->setText("  pw 1 ");
        dialog.edNewUserConPass->setText("pw 1");
        dialog.btnAddUser->click();

        QCOMPARE(messages.texts(), QStringList("New User Added."));
        // The users map gives the stored password as first and the user type as second; type 1
        // comes from index 1 of coUserType.
        const auto stored = book.users().value("Dave");
        QVERIFY(IsPasswordHash(stored.first));
        QCOMPARE(stored.second, 1);
        // The dialog is reloaded: list refilled, edits cleared, unsaved choices dropped.
        QCOMPARE(dialog.cbUserName->count(), 2);
        QCOMPARE(dialog.cbUserName->itemText(1), QStringLiteral("Dave"));
        QVERIFY(dialog.edNewUser->text().isEmpty() && dialog.edNewUserPass->text().isEmpty());
        QCOMPARE(dialog.coUserType->currentIndex(), 0);
        QVERIFY(dialog.chMinimizeToTray->isChecked());

        // Dave is second in the refilled list, after Alice, hence position 1.
        QCOMPARE(logsIn(1, typed), accepted);
        if (accepted)
            QCOMPARE(LoggedUserName, QStringLiteral("Dave"));
    }

    void okWritesEveryChoice()
    {
        UsersBook book;
        // Stored as 0 before the dialog exists, so the demo check box must start unchecked.
        OpenUserStore()->setValue(ShowDemoDBMegKey, 0);
        TfrmPreferences dialog;
        dialog.show();
        QVERIFY(!dialog.chAskForDemoDB->isChecked());
        // All six boxes start checked; each is cleared so that OK has a change to write.
        for (QCheckBox *box : widgetBoxes(dialog)) {
            QVERIFY(box->isChecked());
            box->setChecked(false);
        }
        dialog.chAutoUpdate->setChecked(false);
        dialog.chAskForDemoDB->setChecked(true);

        dialog.btnOK->click();

        QVERIFY(!dialog.isVisible());
        QVERIFY(PreferencesChanged);
        // A separate reader of the file proves OK wrote to disk and not only into memory.
        const TSettingsFile onDisk(SettingsFilePath);
        for (const QString &key : kWidgetKeys)
            QCOMPARE(onDisk.readString("UMainForm", key, "missing"), QStringLiteral("0"));
        QCOMPARE(onDisk.readString("UMainForm", "AutoUpdate", "missing"), QStringLiteral("0"));
        // Choices left alone are written too, as "1".
        QCOMPARE(onDisk.readString("UMainForm", "MinimizeToTray", "missing"), QStringLiteral("1"));
        QCOMPARE(onDisk.readString("UMainForm", "ConfirmOnClose", "missing"), QStringLiteral("1"));
        QCOMPARE(OpenUserStore()->value(ShowDemoDBMegKey).toInt(), 1);

        // The next showing reads what was stored.
        dialog.show();
        for (QCheckBox *box : widgetBoxes(dialog))
            QVERIFY(!box->isChecked());
        QVERIFY(dialog.chAskForDemoDB->isChecked());
    }

    void cancelKeepsEverything()
    {
        UsersBook book;
        // Taken before the dialog opens; Cancel must leave the file byte for byte the same.
        const QByteArray before = fileBytes(SettingsFilePath);
        TfrmPreferences dialog;
        dialog.show();
        for (QCheckBox *box : widgetBoxes(dialog))
            box->setChecked(false);
        dialog.chConfirmOnCLose->setChecked(false);

        dialog.btnCancel->click();

        QVERIFY(!dialog.isVisible());
        QVERIFY(!PreferencesChanged);
        QCOMPARE(fileBytes(SettingsFilePath), before);
        // Showing again reloads the stored choices, so the boxes cleared before Cancel come back
        // checked.
        dialog.show();
        for (QCheckBox *box : widgetBoxes(dialog))
            QVERIFY(box->isChecked());
    }

    void treeChoosesThePage()
    {
        UsersBook book;
        TfrmPreferences dialog;
        dialog.show();
        QTreeWidgetItem *root = dialog.treePreferences->topLevelItem(0);
        QVERIFY(root->isExpanded());
        QCOMPARE(dialog.tbctrlPreferences->currentWidget(), dialog.tabGeneral);

        // Child 2 of the first top-level item opens the users page and child 1 the widget page.
        dialog.treePreferences->setCurrentItem(root->child(2));
        QCOMPARE(dialog.tbctrlPreferences->currentWidget(), dialog.tabUsers);
        // Choosing the top item itself leaves the page that was already showing.
        dialog.treePreferences->setCurrentItem(root);
        QCOMPARE(dialog.tbctrlPreferences->currentWidget(), dialog.tabUsers);
        dialog.treePreferences->setCurrentItem(root->child(1));
        QCOMPARE(dialog.tbctrlPreferences->currentWidget(), dialog.tabWidget);
    }
};

QUORBEL_TEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
