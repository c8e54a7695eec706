/*
 * Tests the accounts manager window and its new account dialog through their widgets, on a freshly
 * opened book. Each test creates an OpenBook first and adds any accounts it needs, so the
 * manager's grid loads them when the Manager is built after it. Grid cells, button captions and
 * enabled states are compared with the FLAGS, ACC_TYPE and VAT_DATA rows read back from the book.
 * For modal dialogs, a callback given to WhenModalShown fills and closes the dialog, and it is set
 * up before the click or call that opens it. MessageRecorder collects the message texts shown
 * meanwhile.
 */
#include "AccountsManager.h"
#include "BookFixture.h"
#include "ModalDriver.h"
#include "TestSupport.h"
#include "NewAccount.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

namespace {

// The manager and its new account dialog, created as start-up does.
struct Manager
{
    // The global frmNewAccount is pointed at this dialog before the window is shown, and cleared
    // in the destructor before either member is destroyed.
    Manager()
    {
        frmNewAccount = &newAccount;
        m.show();
    }
    ~Manager()
    {
        if (m.isVisible())
            m.reject();
        frmNewAccount = nullptr;
    }
    TfrmAccountsManager m;
    TfrmNewAccount newAccount;

    // Each accessor looks the widget up by object name on every call.
    QTableView *grid() { return Child<QTableView>(&m, "AccManagerGrid"); }
    QPushButton *showHide() { return Child<QPushButton>(&m, "btnShowHide"); }
    QPushButton *actDeAct() { return Child<QPushButton>(&m, "btnActDeAct"); }

    // Scans column 0 from the top and returns the first row whose text equals the name, or -1 when
    // none does.
    int rowOf(const QString &name)
    {
        QAbstractItemModel *model = grid()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data().toString() == name)
                return r;
        return -1;
    }
    // For an unknown name the row is -1, the index is invalid and the text is empty.
    QString cell(const QString &name, int column)
    {
        return grid()->model()->index(rowOf(name), column).data().toString();
    }
    // QVERIFY2 here leaves only this helper on failure, and the calling test goes on. Setting the
    // current index is what makes the window take up the account.
    void focus(const QString &name)
    {
        const int row = rowOf(name);
        QVERIFY2(row >= 0, qPrintable(name));
        grid()->setCurrentIndex(grid()->model()->index(row, 0));
    }
    // Gives the caption of each enabled button, or "-" for a disabled one. For example, {"&Hide",
    // "&Activate"} means both buttons are enabled.
    QStringList buttons()
    {
        return {showHide()->isEnabled() ? showHide()->text() : QStringLiteral("-"),
                actDeAct()->isEnabled() ? actDeAct()->text() : QStringLiteral("-")};
    }
};

// A shorter spelling of Child for the dialogs handed to the WhenModalShown callbacks.
template <typename T>
T *c(QWidget *dialog, const char *name)
{
    return Child<T>(dialog, name);
}

} // namespace

class TestAccountsManager : public QObject
{
    Q_OBJECT

private slots:
    void gridShowsStatusAndTypeTexts()
    {
        OpenBook book;
        book.addAccount(QStringLiteral("Main Bank"), 2, 0, 1250.5);
        book.addAccount(QStringLiteral("VAT"), 4, 1, 0, 15);
        book.addAccount(QStringLiteral("Odd"), 7, 6);
        Manager mgr;
        QCOMPARE(mgr.m.windowTitle(), QStringLiteral("Accounts Manager"));
        // The four accounts of the template book plus the three added here.
        QCOMPARE(mgr.grid()->model()->rowCount(), 7);
        QCOMPARE(mgr.cell("Main Bank", 1), QStringLiteral("Active"));
        QCOMPARE(mgr.cell("Main Bank", 2), QStringLiteral("Bank"));
        // The balance is shown with a thousands separator and two decimals, so 1250.5 appears as
        // "1,250.50".
        QCOMPARE(mgr.cell("Main Bank", 3), QStringLiteral("1,250.50"));
        // Flags 1 reads as Deactivated and type 4 as Tax. Flags 6 and type 7 both read as Unknown.
        QCOMPARE(mgr.cell("VAT", 1), QStringLiteral("Deactivated"));
        QCOMPARE(mgr.cell("VAT", 2), QStringLiteral("Tax"));
        QCOMPARE(mgr.cell("Odd", 1), QStringLiteral("Unknown"));
        QCOMPARE(mgr.cell("Odd", 2), QStringLiteral("Unknown"));
        QCOMPARE(mgr.cell("Debtors", 2), QStringLiteral("Income"));
        QCOMPARE(mgr.cell("Creditors", 2), QStringLiteral("Expenses"));
        QCOMPARE(mgr.cell("Cash Book", 2), QStringLiteral("Cash"));
        // Columns 4 and 5 are hidden, while the balance column 3 stays in view.
        QVERIFY(mgr.grid()->isColumnHidden(4));
        QVERIFY(mgr.grid()->isColumnHidden(5));
        QVERIFY(!mgr.grid()->isColumnHidden(3));

        // Opening focuses the first row, which is a mandatory account.
        QCOMPARE(mgr.grid()->currentIndex().row(), 0);
        // While the first, mandatory row is focused, the window holds -1 as the selected flags.
        QCOMPARE(mgr.m.SelectedAccFlag, -1);
        QCOMPARE(mgr.buttons(), (QStringList{"-", "-"}));

        // An unknown state can be neither switched nor shown on a button.
        mgr.focus(QStringLiteral("Odd"));
        // The Odd account has flags 6, which matches none of the four known states, so both
        // buttons stay disabled.
        QCOMPARE(mgr.buttons(), (QStringList{"-", "-"}));
    }

    void mandatoryAccountsLockTheButtons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("locked");
        QTest::newRow("Cash Book") << "Cash Book" << true;
        QTest::newRow("Petty Cash") << "Petty Cash" << true;
        QTest::newRow("Debtors") << "Debtors" << true;
        QTest::newRow("Creditors") << "Creditors" << true;
        // The lock compares names case-sensitively, so an ordinary account named "debtors" can
        // still be switched.
        QTest::newRow("other letter case") << "debtors" << false;
        QTest::newRow("ordinary") << "Main Bank" << false;
    }

    void mandatoryAccountsLockTheButtons()
    {
        QFETCH(QString, name);
        QFETCH(bool, locked);
        OpenBook book;
        book.addAccount(QStringLiteral("Main Bank"), 2);
        book.addAccount(QStringLiteral("debtors"), 2);
        Manager mgr;
        // Focusing Main Bank first makes the next focus a real change of row, even when the
        // account under test is row 0, which is already current.
        mgr.focus(QStringLiteral("Main Bank"));
        mgr.focus(name);
        QCOMPARE(mgr.m.AccountName, name);
        QCOMPARE(mgr.m.SelectedAccID, book.accountId(name));
        QCOMPARE(mgr.showHide()->isEnabled(), !locked);
        QCOMPARE(mgr.actDeAct()->isEnabled(), !locked);

        // A locked account ignores the buttons even when pressed another way.
        if (locked) {
            // The slots are called directly, bypassing the disabled buttons. FLAGS must stay 0.
            mgr.m.btnShowHideClick();
            mgr.m.btnActDeActClick();
            QCOMPARE(
                book.scalar(QStringLiteral("select FLAGS from ACCOUNTS where ACC_NAME = :N"), {{"N", name}}).toInt(),
                0);
        }
    }

    void hideAndDeactivateCycleThroughAllStates()
    {
        OpenBook book;
        const int id = book.addAccount(QStringLiteral("Main Bank"), 2);
        book.addAccount(QStringLiteral("Savings"), 2);
        Manager mgr;
        mgr.focus(QStringLiteral("Main Bank"));
        // Each caption names the action a press will take, not the current state.
        QCOMPARE(mgr.buttons(), (QStringList{"&Hide", "&Deactivate"}));

        struct Step
        {
            QPushButton *button;
            int flags;
            const char *status;
            QStringList captions;
        };
        // Show/Hide toggles the value 2 in FLAGS and Activate/Deactivate toggles 1. From 0 the
        // presses give 2, then 3, then 1, and finally 0 again.
        const Step steps[] = {
            {mgr.showHide(), 2, "Hidden", {"&Show", "&Deactivate"}},
            {mgr.actDeAct(), 3, "Hidden & Deactivated", {"&Show", "&Activate"}},
            {mgr.showHide(), 1, "Deactivated", {"&Hide", "&Activate"}},
            {mgr.actDeAct(), 0, "Active", {"&Hide", "&Deactivate"}},
        };
        for (const Step &step : steps) {
            step.button->click();
            QCOMPARE(book.scalar(QStringLiteral("select FLAGS from ACCOUNTS where ACC_ID = :Id"), {{"Id", id}}).toInt(),
                     step.flags);
            // The reloaded grid keeps the same account focused.
            QCOMPARE(mgr.m.SelectedAccID, id);
            QCOMPARE(mgr.m.SelectedAccFlag, step.flags);
            QCOMPARE(mgr.cell("Main Bank", 1), QString::fromLatin1(step.status));
            QCOMPARE(mgr.buttons(), step.captions);
        }
        // Only the focused account is written; the other bank account keeps flags 0.
        QCOMPARE(book.scalar(QStringLiteral("select FLAGS from ACCOUNTS where ACC_NAME = 'Savings'")).toInt(), 0);

        // Closing forgets the focus: the next opening starts on the first row.
        mgr.m.reject();
        // Showing again after reject puts the focus back on row 0.
        mgr.m.show();
        QCOMPARE(mgr.grid()->currentIndex().row(), 0);
        QCOMPARE(mgr.m.SelectedAccFlag, -1);
    }

    // Another desk deactivated the account after this window showed it:
    // Hide is refused instead of writing the flags the window computed,
    // which would make the account active again; a gone account likewise.
    void flagsChangedMeanwhileAreNotOverwritten()
    {
        OpenBook book;
        const int id = book.addAccount(QStringLiteral("Main Bank"), 2);
        MessageRecorder messages;
        Manager mgr;
        mgr.focus(QStringLiteral("Main Bank"));
        // The window still holds flags 0 for this account, so it would compute 2 for Hide.
        book.exec(QStringLiteral("update ACCOUNTS set FLAGS = 1 where ACC_ID = :Id"), {{"Id", id}});
        mgr.showHide()->click();
        // The book keeps flags 1, and exactly one message names the account id.
        QCOMPARE(book.scalar(QStringLiteral("select FLAGS from ACCOUNTS where ACC_ID = :Id"), {{"Id", id}}).toInt(), 1);
        QCOMPARE(messages.texts().size(), 1);
        QVERIFY2(messages.texts().constFirst().contains(QStringLiteral("Account %1 was changed or removed").arg(id)),
                 qPrintable(messages.texts().join('|')));
        // The reload shows what the book holds now.
        QCOMPARE(mgr.m.SelectedAccFlag, 1);
        // After the reload the account reads as deactivated and not hidden, so the captions offer
        // Hide and Activate.
        QCOMPARE(mgr.buttons(), (QStringList{"&Hide", "&Activate"}));

        // Once the row is deleted, both forms of the call report failure.
        book.exec(QStringLiteral("delete from ACCOUNTS where ACC_ID = :Id"), {{"Id", id}});
        QVERIFY(!Accounting->SetAccountFlags(id, 3, 1));
        QVERIFY(!Accounting->SetAccountFlags(id, 3));
    }

    // The manager's Add button opens the dialog that the Manager stored in frmNewAccount.
    void newAccountWithBothBoxesIsHiddenAndDeactivated()
    {
        OpenBook book;
        MessageRecorder rec;
        Manager mgr;
        WhenModalShown([](QWidget *d) {
            // The tax percentage box starts hidden, and the bank kind is preselected.
            QVERIFY(!c<QDoubleSpinBox>(d, "edVATPercentage")->isVisible());
            QVERIFY(c<QRadioButton>(d, "rBtnBankAcc")->isChecked());
            c<QRadioButton>(d, "rBtnCash")->click();
            // The surrounding spaces are trimmed: the account is stored as "Till 2".
            c<QLineEdit>(d, "edAccountName")->setText(QStringLiteral("  Till 2  "));
            // A negative opening balance is accepted and stored unchanged.
            c<QDoubleSpinBox>(d, "edIniBalance")->setValue(-12.25);
            c<QCheckBox>(d, "ChIsHidden")->setChecked(true);
            c<QCheckBox>(d, "ChIsDisabled")->setChecked(true);
            c<QPushButton>(d, "btnAdd")->click();
        });
        Child<QPushButton>(&mgr.m, "btnAdd")->click();
        QCOMPARE(rec.texts(), QStringList{"New Account Added."});
        QVERIFY(mgr.newAccount.NewAccountAdded);
        const int id = book.accountId(QStringLiteral("Till 2"));
        QVERIFY(id > 0);
        // Both boxes checked give flags 3, the same value that reads as Hidden & Deactivated. The
        // cash kind is stored as type 3.
        QCOMPARE(book.scalar(QStringLiteral("select FLAGS from ACCOUNTS where ACC_ID = :Id"), {{"Id", id}}).toInt(), 3);
        QCOMPARE(book.scalar(QStringLiteral("select ACC_TYPE from ACCOUNTS where ACC_ID = :Id"), {{"Id", id}}).toInt(),
                 3);
        QCOMPARE(book.balance(id), -12.25);
        QCOMPARE(mgr.cell("Till 2", 1), QStringLiteral("Hidden & Deactivated"));
        QCOMPARE(mgr.cell("Till 2", 2), QStringLiteral("Cash"));
    }

    void kindCodesAndTaxPercentage_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("taxShown");
        QTest::addColumn<int>("vatRows");
        // Each row clicks the radio buttons in order and expects the ACC_TYPE code stored for the
        // last one. Only the tax kind shows the percentage box and stores a VAT_DATA row.
        QTest::newRow("bank") << QStringList{} << 2 << false << 0;
        QTest::newRow("income") << QStringList{"rBtnIncome"} << 0 << false << 0;
        QTest::newRow("expense") << QStringList{"rBtnExpence"} << 1 << false << 0;
        QTest::newRow("tax") << QStringList{"rBtnVAT"} << 4 << true << 1;
        // The percentage stays 5.5 after switching to cash, but a non-tax account stores no
        // VAT_DATA row.
        QTest::newRow("tax then cash") << QStringList{"rBtnVAT", "rBtnCash"} << 3 << false << 0;
    }

    void kindCodesAndTaxPercentage()
    {
        QFETCH(QStringList, clicks);
        QFETCH(int, type);
        QFETCH(bool, taxShown);
        QFETCH(int, vatRows);
        OpenBook book;
        MessageRecorder rec;
        TfrmNewAccount dlg;
        WhenModalShown([&](QWidget *d) {
            // The box is forced visible with a value before the bank kind is clicked, so the
            // visibility checked afterwards comes from the kind buttons and not from the opening
            // state.
            c<QDoubleSpinBox>(d, "edVATPercentage")->show();
            c<QDoubleSpinBox>(d, "edVATPercentage")->setValue(5.5);
            c<QRadioButton>(d, "rBtnBankAcc")->click();
            for (const QString &name : clicks)
                c<QRadioButton>(d, qPrintable(name))->click();
            QCOMPARE(c<QDoubleSpinBox>(d, "edVATPercentage")->isVisible(), taxShown);
            QCOMPARE(c<QLabel>(d, "lblVATPercentage")->isVisible(), taxShown);
            c<QLineEdit>(d, "edAccountName")->setText(QStringLiteral("New One"));
            c<QPushButton>(d, "btnAdd")->click();
        });
        QVERIFY(dlg.AddNewAccount());
        const int id = book.accountId(QStringLiteral("New One"));
        QCOMPARE(book.scalar(QStringLiteral("select ACC_TYPE from ACCOUNTS where ACC_ID = :Id"), {{"Id", id}}).toInt(),
                 type);
        QCOMPARE(book.scalar(QStringLiteral("select FLAGS from ACCOUNTS where ACC_ID = :Id"), {{"Id", id}}).toInt(), 0);
        // One VAT_DATA row holding the typed 5.5 is expected for the tax kind, and none for the
        // others.
        QCOMPARE(book.scalar(QStringLiteral("select count(*) from VAT_DATA where ACC_ID = :Id"), {{"Id", id}}).toInt(),
                 vatRows);
        if (vatRows)
            QCOMPARE(
                book.scalar(QStringLiteral("select VAT from VAT_DATA where ACC_ID = :Id"), {{"Id", id}}).toDouble(),
                5.5);
    }

    void refusedNamesKeepTheDialogOpen()
    {
        OpenBook book;
        book.addAccount(QStringLiteral("Main Bank"), 2);
        MessageRecorder rec;
        TfrmNewAccount dlg;
        const int before = book.count(QStringLiteral("ACCOUNTS"));
        WhenModalShown([&](QWidget *d) {
            auto *name = c<QLineEdit>(d, "edAccountName");
            // A name made only of spaces counts as empty.
            name->setText(QStringLiteral("   "));
            c<QPushButton>(d, "btnAdd")->click();
            // After trimming, this matches the existing account, so it is refused as a duplicate.
            name->setText(QStringLiteral(" Main Bank "));
            c<QDoubleSpinBox>(d, "edIniBalance")->setValue(30);
            c<QPushButton>(d, "btnAdd")->click();
            // After both refusals the dialog stays open and keeps the typed name and balance. Only
            // Cancel ends it, and then AddNewAccount returns false.
            QVERIFY(d->isVisible());
            QCOMPARE(name->text(), QStringLiteral(" Main Bank "));
            QCOMPARE(c<QDoubleSpinBox>(d, "edIniBalance")->value(), 30.0);
            c<QPushButton>(d, "btnCancel")->click();
        });
        QVERIFY(!dlg.AddNewAccount());
        QCOMPARE(rec.texts(), (QStringList{"Please enter the New Account name.", "This Account is already Exist."}));
        QCOMPARE(book.count(QStringLiteral("ACCOUNTS")), before);

        // The next opening starts clean.
        WhenModalShown([](QWidget *d) {
            // Opening again clears the name and the balance and preselects the bank kind.
            QCOMPARE(c<QLineEdit>(d, "edAccountName")->text(), QString());
            QCOMPARE(c<QDoubleSpinBox>(d, "edIniBalance")->value(), 0.0);
            QVERIFY(c<QRadioButton>(d, "rBtnBankAcc")->isChecked());
            d->close();
        });
        // Closing the window without Add also makes AddNewAccount return false.
        QVERIFY(!dlg.AddNewAccount());
    }

    void cancelledNewAccountLeavesTheListAsItWas()
    {
        OpenBook book;
        Manager mgr;
        mgr.focus(QStringLiteral("Creditors"));
        WhenModalShown([](QWidget *d) {
            c<QLineEdit>(d, "edAccountName")->setText(QStringLiteral("Never"));
            c<QPushButton>(d, "btnCancel")->click();
        });
        Child<QPushButton>(&mgr.m, "btnAdd")->click();
        // The template book's four accounts are all that is listed.
        QCOMPARE(mgr.grid()->model()->rowCount(), 4);
        QCOMPARE(mgr.rowOf(QStringLiteral("Never")), -1);
        // The focus stays on the account chosen before the dialog was opened.
        QCOMPARE(mgr.m.AccountName, QStringLiteral("Creditors"));
    }
};

QUORBEL_TEST_MAIN(TestAccountsManager)
#include "tst_accountsmanager.moc"
