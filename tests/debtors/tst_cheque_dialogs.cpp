/*
 * Drives the new-cheque and update-cheque dialogs through their widgets on a DebtorsBook. It
 * checks the messages caught by MessageRecorder and what is left in CHEQUES, DEB_CRE_TRANSACTIONS
 * and the account balances. Each slot builds its own book. Setting DebCreGridFilters.IsDebtor
 * before show() picks debtor or creditor mode, because the dialogs read the mode when shown.
 * Calling show() again reloads the lists and clears the inputs, which several tests use to observe
 * the effect of an earlier action.
 */
#include "DebtorsFixture.h"
#include "NewCheque.h"
#include "UpdateCheque.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

class TestChequeDialogs : public QObject
{
    Q_OBJECT

    static QString chequeText(DebtorsBook &book, const QString &column, const QString &number)
    {
        // The column name is built into the SQL text, while the cheque number is bound as :N. The
        // tests compare dates in the yyyy-MM-dd text form this returns.
        return book
            .scalar(QStringLiteral("select ") + column + QStringLiteral(" from CHEQUES where CHEQUE_ID = :N"),
                    {{"N", number}})
            .toString();
    }

private slots:
    // One row per mode, each with the label and the refusal message that mode must show.
    void newChequeWithNoOneOwing_data()
    {
        QTest::addColumn<bool>("isDebtor");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("message");
        QTest::newRow("debtors") << true << "Debtor Name:"
                                 << "Please Select a Debtor.";
        QTest::newRow("creditors") << false << "Creditor Name:"
                                   << "Please Select a Creditor.";
    }
    // A debtor paid down to zero and a person of the other kind leave the name list empty. Add is
    // then refused with the mode's message, and no cheque is stored.
    void newChequeWithNoOneOwing()
    {
        QFETCH(bool, isDebtor);
        QFETCH(QString, label);
        QFETCH(QString, message);
        DebtorsBook book;
        MessageRecorder rec;
        book.pay(book.addDebCre(QStringLiteral("Paid Up"), 100, isDebtor), 100);
        book.addDebCre(QStringLiteral("Other Kind"), 100, !isDebtor);
        DebCreGridFilters.IsDebtor = isDebtor;

        TfrmNewCheque dlg;
        dlg.show();
        QCOMPARE(dlg.lblDebCreName->text(), label);
        QCOMPARE(dlg.coDebCreName->count(), 0);
        dlg.edAmount->setValue(50);
        dlg.edChqNo->setText(QStringLiteral("CH-1"));
        dlg.btnAdd->click();
        QCOMPARE(rec.texts(), QStringList{message});
        QCOMPARE(book.count(QStringLiteral("CHEQUES")), 0);
    }

    void newChequeTakesBalanceAndRecords()
    {
        DebtorsBook book;
        MessageRecorder rec;
        book.addDebCre(QStringLiteral("Dan"), 500, true);
        const int eve = book.addDebCre(QStringLiteral("Eve"), 200, true);

        TfrmNewCheque dlg;
        dlg.show();
        QCOMPARE(ComboTexts(dlg.coDebCreName), (QStringList{QStringLiteral("Dan"), QStringLiteral("Eve")}));
        QCOMPARE(dlg.coDebCreName->currentIndex(), 0);
        // The amount defaults to the chosen person's balance: 500 for Dan, and 200 after switching
        // to Eve.
        QCOMPARE(dlg.edAmount->value(), 500.0);
        QCOMPARE(dlg.clnRecDate->date(), QDate::currentDate());
        QCOMPARE(dlg.clnDepDate->date(), QDate::currentDate().addDays(7));
        dlg.coDebCreName->setCurrentIndex(1);
        QCOMPARE(dlg.edAmount->value(), 200.0);

        // Amount is checked before the number, and a number made only of blanks counts as empty,
        // so the two clicks give two messages in that order.
        dlg.edAmount->setValue(0);
        dlg.btnAdd->click();
        dlg.edAmount->setValue(150);
        dlg.edChqNo->setText(QStringLiteral("   "));
        dlg.btnAdd->click();
        QCOMPARE(rec.texts(),
                 (QStringList{QStringLiteral("Please Enter the Amount."),
                              QStringLiteral("Please Enter the Cheque Number.")}));

        rec.clear();
        // The number is trimmed to CH-1. The Return typed in the remarks is stored as a CRLF line
        // break, and the trailing space is kept.
        dlg.edChqNo->setText(QStringLiteral(" CH-1 "));
        dlg.clnRecDate->setDate(QDate(2024, 2, 1));
        dlg.clnDepDate->setDate(QDate(2024, 2, 9));
        QTest::keyClicks(dlg.memRemarks, QStringLiteral("first line"));
        QTest::keyClick(dlg.memRemarks, Qt::Key_Return);
        QTest::keyClicks(dlg.memRemarks, QStringLiteral("second line "));
        dlg.btnAdd->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("New Cheque is Added.")});
        QVERIFY(!dlg.isVisible());
        QCOMPARE(chequeText(book, QStringLiteral("REMARKS"), QStringLiteral("CH-1")),
                 QStringLiteral("first line\r\nsecond line "));
        QCOMPARE(chequeText(book, QStringLiteral("DEB_CRE_ID"), QStringLiteral("CH-1")).toInt(), eve);
        QCOMPARE(chequeText(book, QStringLiteral("STATUS"), QStringLiteral("CH-1")).toInt(), 0);
        QCOMPARE(chequeText(book, QStringLiteral("AMOUNT"), QStringLiteral("CH-1")).toDouble(), 150.0);
        QCOMPARE(chequeText(book, QStringLiteral("RECEIVED_DATE"), QStringLiteral("CH-1")),
                 QStringLiteral("2024-02-01"));
        QCOMPARE(chequeText(book, QStringLiteral("DEPOSIT_DATE"), QStringLiteral("CH-1")),
                 QStringLiteral("2024-02-09"));

        // The show step starts afresh; a number in use is refused by the engine.
        rec.clear();
        // Showing the dialog again clears the number and the remarks. The repeated number is
        // refused by the engine, the dialog stays open and the count stays 1.
        dlg.show();
        QCOMPARE(dlg.edChqNo->text(), QString());
        QCOMPARE(dlg.memRemarks->toPlainText(), QString());
        dlg.edChqNo->setText(QStringLiteral("CH-1"));
        dlg.btnAdd->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("This cheque ID is already Exist.")});
        QVERIFY(dlg.isVisible());
        QCOMPARE(book.count(QStringLiteral("CHEQUES")), 1);
    }

    // Only unrealized cheques of the current mode are listed. CH-DONE is moved to status 2, the
    // index of Realized in the status list. CH-EVE is set to status 4 directly, and CH-CORA
    // belongs to a creditor.
    void updateListsUnrealizedChequesOfTheMode()
    {
        DebtorsBook book;
        MessageRecorder rec;
        const int bank = book.addAccount(QStringLiteral("Bank"), 2);
        const int dan = book.addDebCre(QStringLiteral("Dan"), 500, true);
        const int eve = book.addDebCre(QStringLiteral("Eve"), 300, true, bank);
        const int cora = book.addDebCre(QStringLiteral("Cora"), 400, false);
        book.addCheque(QStringLiteral("CH-DONE"), dan, 100);
        QVERIFY(Accounting->Update_Cheque(Today(), Today(), Today(), 100, QStringLiteral("CH-DONE"),
                                          QStringLiteral("CH-DONE"), QString(), dan, 2, 1));
        book.addCheque(QStringLiteral("CH-EVE"), eve, 75, QStringLiteral("one\r\ntwo"));
        book.exec(QStringLiteral("update CHEQUES set STATUS = 4 where CHEQUE_ID = 'CH-EVE'"));
        book.addCheque(QStringLiteral("CH-CORA"), cora, 90);

        TfrmUpdateCheque dlg;
        dlg.show();
        QCOMPARE(dlg.lblDebCreName->text(), QStringLiteral("Debtor Name"));
        QCOMPARE(dlg.lblAccDisc->text(), QStringLiteral("(When realize, Deposit money to this account)"));
        QCOMPARE(ComboTexts(dlg.coChqNo), QStringList{QStringLiteral("CH-EVE")});
        // The names list holds only the debtors Dan and Eve; Cora is a creditor.
        QCOMPARE(ComboTexts(dlg.coDebCreName), (QStringList{QStringLiteral("Dan"), QStringLiteral("Eve")}));
        QCOMPARE(ComboTexts(dlg.coStatus),
                 (QStringList{QStringLiteral("On Hand"), QStringLiteral("Deposited"), QStringLiteral("Realized"),
                              QStringLiteral("No Balance"), QStringLiteral("Pending"), QStringLiteral("Ignore")}));
        // The first cheque fills the fields.
        QCOMPARE(dlg.coDebCreName->currentText(), QStringLiteral("Eve"));
        QCOMPARE(dlg.coStatus->currentText(), QStringLiteral("Pending"));
        QCOMPARE(dlg.edAmount->value(), 75.0);
        // The account follows Eve's own account, Bank, rather than the first one in the list.
        QCOMPARE(dlg.coAccount->currentText(), QStringLiteral("Bank"));
        QCOMPARE(dlg.edNewChqNo->text(), QStringLiteral("CH-EVE"));
        // The stored CRLF shows as a single newline in the text edit.
        QCOMPARE(dlg.memRemarks->toPlainText(), QStringLiteral("one\ntwo"));
        QCOMPARE(dlg.clnRecDate->date(), QDate::currentDate());
        QCOMPARE(dlg.clnDepDate->date(), QDate::currentDate().addDays(7));
        // The realized date is editable only while status index 2, Realized, is chosen.
        QVERIFY(!dlg.clnRealized->isEnabled());
        dlg.coStatus->setCurrentIndex(2);
        QVERIFY(dlg.clnRealized->isEnabled());
        dlg.coStatus->setCurrentIndex(5);
        QVERIFY(!dlg.clnRealized->isEnabled());
        dlg.close();

        // Switching to creditor mode and showing again lists only Cora's cheque, with its status
        // On Hand.
        DebCreGridFilters.IsDebtor = false;
        dlg.show();
        QCOMPARE(dlg.lblDebCreName->text(), QStringLiteral("Creditor Name"));
        QCOMPARE(dlg.lblAccDisc->text(), QStringLiteral("(When realize, Deduct money from this account)"));
        QCOMPARE(ComboTexts(dlg.coChqNo), QStringList{QStringLiteral("CH-CORA")});
        QCOMPARE(dlg.coStatus->currentText(), QStringLiteral("On Hand"));
        QVERIFY(rec.messages.isEmpty());
    }

    // With no cheques, Update asks for a cheque first. After one is added, each click fixes the
    // previous field and breaks the next, which shows the order of checks: new number, debtor,
    // status, amount, account.
    void updateChecks()
    {
        DebtorsBook book;
        MessageRecorder rec;
        TfrmUpdateCheque dlg;
        dlg.show();
        QCOMPARE(dlg.coChqNo->count(), 0);
        QCOMPARE(dlg.coStatus->currentText(), QStringLiteral("On Hand"));
        dlg.btnUpdate->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Please Select a Cheque to Update.")});
        dlg.close();

        const int dan = book.addDebCre(QStringLiteral("Dan"), 500, true);
        book.addCheque(QStringLiteral("CH-1"), dan, 100);
        rec.clear();
        dlg.show();
        dlg.edNewChqNo->setText(QStringLiteral("  "));
        dlg.btnUpdate->click();
        dlg.edNewChqNo->setText(QStringLiteral("CH-1"));
        dlg.coDebCreName->setCurrentIndex(-1);
        dlg.btnUpdate->click();
        dlg.coDebCreName->setCurrentIndex(0);
        dlg.coStatus->setCurrentIndex(-1);
        dlg.btnUpdate->click();
        dlg.coStatus->setCurrentIndex(1);
        dlg.edAmount->setValue(0);
        dlg.btnUpdate->click();
        dlg.edAmount->setValue(10);
        dlg.coAccount->setCurrentIndex(-1);
        dlg.btnUpdate->click();
        QCOMPARE(
            rec.texts(),
            (QStringList{QStringLiteral("Please enter the New Cheque Number."),
                         QStringLiteral("Please select a Debtor."), QStringLiteral("Please Select the Status."),
                         QStringLiteral("Please Enter the Amount."), QStringLiteral("Please Select an Account.")}));
        // None of the refused clicks changed the cheque.
        QCOMPARE(chequeText(book, QStringLiteral("STATUS"), QStringLiteral("CH-1")).toInt(), 0);
    }

    // The new number is kept as it is, kept with blanks around it, renamed, or set to the number
    // of another cheque.
    void numberChanges_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("unchanged") << "CH-1"
                                   << "Cheque is Updated." << QStringList{"CH-1", "CH-2"};
        QTest::newRow("unchanged with blanks") << "  CH-1 "
                                               << "Cheque is Updated." << QStringList{"CH-1", "CH-2"};
        QTest::newRow("renamed") << "CH-9"
                                 << "Cheque is Updated." << QStringList{"CH-9", "CH-2"};
        QTest::newRow("taken by another") << "CH-2"
                                          << "This New Cheque ID is already in use." << QStringList{"CH-1", "CH-2"};
    }
    // Updates CH-1 with amount 110 and status index 1. Stored numbers are listed by CHEQUE_ID_INT,
    // so after a rename CH-9 still comes before CH-2.
    void numberChanges()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QStringList, numbers);
        DebtorsBook book;
        MessageRecorder rec;
        const int dan = book.addDebCre(QStringLiteral("Dan"), 500, true);
        book.addCheque(QStringLiteral("CH-1"), dan, 100);
        book.addCheque(QStringLiteral("CH-2"), dan, 200);

        TfrmUpdateCheque dlg;
        dlg.show();
        QCOMPARE(dlg.coChqNo->currentText(), QStringLiteral("CH-1"));
        dlg.edNewChqNo->setText(typed);
        dlg.edAmount->setValue(110);
        dlg.coStatus->setCurrentIndex(1);
        dlg.btnUpdate->click();

        QCOMPARE(rec.texts(), QStringList{message});
        // An Information message marks success; on success the dialog closes, and on refusal it
        // stays open.
        const bool updated = rec.messages.first().kind == MessageKind::Information;
        QCOMPARE(dlg.isVisible(), !updated);
        QStringList stored;
        auto q = AppData->CreateQuery();
        q->setSql(QStringLiteral("select CHEQUE_ID from CHEQUES order by CHEQUE_ID_INT"));
        q->open();
        for (q->first(); !q->eof(); q->next())
            stored << q->text(QStringLiteral("CHEQUE_ID"));
        QCOMPARE(stored, numbers);
        // The amount changes only when the update succeeded, and status 1 books no debtor
        // transaction.
        QCOMPARE(book.scalar(QStringLiteral("select AMOUNT from CHEQUES where CHEQUE_ID_INT = 1")).toDouble(),
                 updated ? 110.0 : 100.0);
        QCOMPARE(book.count(QStringLiteral("DEB_CRE_TRANSACTIONS")), 0);
    }

    // Another desk renamed the chosen cheque while the dialog was open: the
    // update is refused rather than landing elsewhere, and nothing changes.
    void aChequeRenamedMeanwhileIsNotUpdated()
    {
        DebtorsBook book;
        MessageRecorder rec;
        const int dan = book.addDebCre(QStringLiteral("Dan"), 500, true);
        book.addCheque(QStringLiteral("CH-1"), dan, 100);
        TfrmUpdateCheque dlg;
        dlg.show();
        QCOMPARE(dlg.coChqNo->currentText(), QStringLiteral("CH-1"));

        // The engine renames CH-1 to CH-5 while the dialog still holds CH-1.
        QVERIFY(Accounting->Update_Cheque(Today() + 7, Today(), Today(), 100, QStringLiteral("CH-1"),
                                          QStringLiteral("CH-5"), QString(), dan, 0, 1));
        dlg.edAmount->setValue(110);
        dlg.btnUpdate->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("This cheque ID not found.")});
        QVERIFY(dlg.isVisible());
        QCOMPARE(chequeText(book, QStringLiteral("AMOUNT"), QStringLiteral("CH-5")).toDouble(), 100.0);
    }

    // A creditor's cheque is realized into Second Bank on a chosen date.
    void realizingBooksThePaymentOnce()
    {
        DebtorsBook book;
        MessageRecorder rec;
        const int second = book.addAccount(QStringLiteral("Second Bank"), 2);
        const int cora = book.addDebCre(QStringLiteral("Cora"), 500, false);
        book.addCheque(QStringLiteral("CH-7"), cora, 200);
        DebCreGridFilters.IsDebtor = false;
        // Cash Book's balance is kept to show that the chosen account, not the default, took the
        // payment.
        const double cashBefore = book.balance(1);

        TfrmUpdateCheque dlg;
        dlg.show();
        QCOMPARE(dlg.coAccount->currentText(), QStringLiteral("Cash Book"));
        dlg.coStatus->setCurrentIndex(2);
        dlg.clnRealized->setDate(QDate(2024, 7, 15));
        dlg.coAccount->setCurrentIndex(dlg.coAccount->findText(QStringLiteral("Second Bank")));
        dlg.btnUpdate->click();

        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Cheque is Updated.")});
        // Money is deducted for a creditor: Second Bank goes to -200, and Cora's balance drops
        // from 500 to 300.
        QCOMPARE(book.balance(second), -200.0);
        QCOMPARE(book.balance(1), cashBefore);
        QCOMPARE(book.scalar(QStringLiteral("select BALANCE from DEBTORS_AND_CREDITORS where DEB_CRE_ID = :Id"),
                             {{"Id", cora}})
                     .toDouble(),
                 300.0);
        QCOMPARE(book.count(QStringLiteral("DEB_CRE_TRANSACTIONS")), 1);
        // The single journal entry carries the realized date picked in the dialog, not today's
        // date.
        QCOMPARE(book.scalar(QStringLiteral("select J.JOURNAL_DATE from JOURNAL J join DEB_CRE_TRANSACTIONS T "
                                            "on T.JOURNAL_ID = J.JOURNAL_ID"))
                     .toDate(),
                 QDate(2024, 7, 15));

        // Once realized, the cheque is offered no more.
        rec.clear();
        // A realized cheque drops out of the list, so Update refuses and books nothing more.
        dlg.show();
        QCOMPARE(dlg.coChqNo->count(), 0);
        dlg.btnUpdate->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Please Select a Cheque to Update.")});
        QCOMPARE(book.count(QStringLiteral("DEB_CRE_TRANSACTIONS")), 1);
        QCOMPARE(book.balance(second), -200.0);
    }
};

QUORBEL_TEST_MAIN(TestChequeDialogs)
#include "tst_cheque_dialogs.moc"
