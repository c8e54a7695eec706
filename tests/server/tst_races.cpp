#include "BookInvariants.h"
#include "Globals.h"
#include "ServedBook.h"

#include <QDateTime>

// Two desks, each a process of its own as on separate machines, working on
// the same rows of a served book at the same moment.
class TestRaces : public QObject
{
    Q_OBJECT

    PrivateServer server;

private slots:
    void initTestCase() { QUORBEL_NEED_PRIVATE_SERVER(server); }
    void cleanupTestCase() { server.stop(); }

    // Two desks in their own processes run a correction on the same rows at
    // the same moment, the second as the first commits: each operation acts
    // on the row as it stands when it runs, so the books hold after every
    // race, and no cheque is booked twice.
    void racingCorrectionsKeepTheBooks_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("firstRounds");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("secondRounds");
        QTest::newRow("amount against amount") << "amount" << 30 << "amount" << 30;
        QTest::newRow("undo against amount") << "undo" << 1 << "amount" << 2;
        QTest::newRow("undo against undo") << "undo" << 1 << "undo" << 1;
        QTest::newRow("date against amount") << "date" << 20 << "amount" << 20;
        QTest::newRow("raise against payment") << "raise" << 20 << "pay" << 20;
        QTest::newRow("cheque realized twice") << "realize" << 1 << "realize" << 1;
    }

    void racingCorrectionsKeepTheBooks()
    {
        QFETCH(QString, first);
        QFETCH(int, firstRounds);
        QFETCH(QString, second);
        QFETCH(int, secondRounds);
        auto b = OpenServed(server);
        const int sales = b->addAccount(QStringLiteral("Sales"), 0);
        const int tax = b->addAccount(QStringLiteral("VAT"), 4, 0, 0, 15);
        const int category = UncategorizedID(*b);
        const TDateTime today = Today();
        QList<int> ids;
        int debtor = 0;
        if (first == u"raise" || first == u"realize") {
            QVERIFY(b->engine->Add_Debtor_or_Creditor(QStringLiteral("Racing Debtor"), today, today + 30, today + 20,
                                                      1000, category, CashBookAccID, true));
            debtor = b->scalar(QStringLiteral("select max(DEB_CRE_ID) from DEBTORS_AND_CREDITORS")).toInt();
            ids << debtor;
        }
        if (first == u"realize") {
            ids.clear();
            for (int i = 0; i < 10; ++i) {
                QVERIFY(b->engine->Add_Pending_Cheque(today, today, 10, QStringLiteral("CHQ-%1").arg(i), QString(),
                                                      debtor));
                ids << b->scalar(QStringLiteral("select max(CHEQUE_ID_INT) from CHEQUES")).toInt();
            }
        }
        if (ids.isEmpty()) {
            // Entries with and without tax, on the accounts every desk posts to.
            const int entries = firstRounds > 1 ? 2 : 16;
            for (int i = 0; i < entries; ++i) {
                QVERIFY(b->engine->PostIncome(CashBookAccID, sales, category, 0, tax, 100 + i, today,
                                              QStringLiteral("R%1").arg(i), i % 2 == 0));
                ids << b->engine->CurrJournalID;
            }
        }
        const QStringList before = BookInvariants::Check(b->data->SQLConnection);
        QVERIFY2(before.isEmpty(), qPrintable(before.join(u'\n')));
        b->close();

        const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + 1500;
        QProcess *one = StartRacer(b->book, first, ids, firstRounds, startAt);
        QProcess *two = StartRacer(b->book, second, ids, secondRounds, startAt);
        const RaceRun a = FinishRacer(one);
        const RaceRun c = FinishRacer(two);
        qInfo().noquote() << first << "against" << second << "done" << a.done << c.done << "refused" << a.refused
                          << c.refused << "given up" << a.failed << c.failed << "conflicts retried" << a.retried
                          << c.retried;
        QVERIFY(a.done >= 0 && c.done >= 0 && a.done + c.done > 0);
        // A change that met a conflict on every try gives up whole, now and then.
        QVERIFY(a.failed + c.failed <= (a.done + c.done) / 10 + 1);

        auto db = OtherDesk(b->book);
        QUORBEL_VERIFY_BOOK(*db);
        Query q(*db);
        if (first == u"realize") {
            q.setSql(QStringLiteral("select count(*) as N from DEB_CRE_TRANSACTIONS where DEB_CRE_ID = :ID"));
            q.bind(QStringLiteral("ID"), debtor);
            q.open();
            QCOMPARE(q.value(QStringLiteral("N")).toInt(), ids.size());
        }
        // Each change of an amount starts from the amount the one before left.
        q.setSql(QStringLiteral("select JOURNAL_ID, BEFORE_TEXT, AFTER_TEXT from AUDIT_LOG "
                                "where OPERATION = 'Change Amount' order by JOURNAL_ID, AUDIT_ID"));
        q.open();
        int entry = 0;
        QString last;
        for (q.first(); !q.eof(); q.next()) {
            const int id = q.value(QStringLiteral("JOURNAL_ID")).toInt();
            if (id == entry)
                QCOMPARE(q.text(QStringLiteral("BEFORE_TEXT")), last);
            entry = id;
            last = q.text(QStringLiteral("AFTER_TEXT"));
        }
    }


    // The server is stopped and started again while a desk has the book
    // open: the change the desk makes meanwhile is reported as not saved,
    // the next one connects afresh and lands, and the desk hears another
    // desk's changes again, all without starting the desk again.
    void deskComesBackAfterTheServerRestarts()
    {
        auto b = OpenServed(server);
        const int sales = b->addAccount(QStringLiteral("Bench Sales"), 0);
        b->addAccount(QStringLiteral("Bench Supplies"), 1);
        const int category = UncategorizedID(*b);
        QVERIFY(b->engine->PostIncome(CashBookAccID, sales, category, 0, 0, 10, Today(), QStringLiteral("A"), false));

        QString why;
        QVERIFY2(server.restart(&why), qPrintable(why));
        QVERIFY(!b->engine->PostIncome(CashBookAccID, sales, category, 0, 0, 20, Today(), QStringLiteral("B"),
                                       false));
        QCOMPARE(b->engine->LastAccountingError.ErrorTitle, QStringLiteral("Server Not Answering"));
        QVERIFY(b->engine->LastAccountingError.ErrorMessage.startsWith(
            QStringLiteral("The server is not answering; reconnecting...")));
        QVERIFY(b->engine->PostIncome(CashBookAccID, sales, category, 0, 0, 30, Today(), QStringLiteral("C"), false));
        QCOMPARE(b->count(QStringLiteral("JOURNAL"), QStringLiteral("INVOICE_NO in ('A', 'B', 'C')")), 2);

        QTest::qWait(2 * BookEvents::CoalesceMs);
        b->events.reset();
        QCOMPARE(FinishDesk(StartDesk(b->book, QStringLiteral("back"), 1)).posted, 1);
        QTRY_VERIFY_WITH_TIMEOUT(b->events.dataChanged > 0, 2000);
        QUORBEL_VERIFY_BOOK(b->data->SQLConnection);
    }
};

QUORBEL_TEST_MAIN(TestRaces)
#include "tst_races.moc"
