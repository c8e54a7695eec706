#include "BookInvariants.h"
#include "Globals.h"
#include "ServedBook.h"

#include <QDateTime>

#include <utility>

// Two desks, each a process of its own as on separate machines, working on
// the same rows of a served book at the same moment.
class TestRaces : public QObject
{
    Q_OBJECT

    PrivateServer server;

    std::unique_ptr<OpenBook> openServed()
    {
        auto book = std::make_unique<OpenBook>([this](TestBook &b) { ServeFrom(b, server, server.sysdbaPassword()); });
        if (!book->data->SQLConnection.connected())
            qFatal("the served book did not open");
        return book;
    }

    static int uncategorized(OpenBook &b)
    {
        return b.scalar(QStringLiteral("select CATEGORY_ID from CATEGORIES where PARENT_CATEGORY is null")).toInt();
    }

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
        auto b = openServed();
        const int sales = b->addAccount(QStringLiteral("Sales"), 0);
        const int tax = b->addAccount(QStringLiteral("VAT"), 4, 0, 0, 15);
        const int category = uncategorized(*b);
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


    // Two desks add the same names within a moment of each other: each name
    // is stored once, the other desk told it is in use. A book that already
    // holds a name twice has no unique index for it, opens as before and
    // keeps the new names single by a lock the adding desks share.
    void racingAddsKeepNamesSingle_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("index");
        QTest::addColumn<bool>("holdsTwice");
        QTest::newRow("accounts") << "add-account" << "ACCOUNTS" << "ACC_NAME" << "UQ_ACCOUNTS_NAME" << false;
        QTest::newRow("categories") << "add-category" << "CATEGORIES" << "CATEGORY_TEXT" << "UQ_CATEGORIES_SIBLING"
                                    << false;
        QTest::newRow("category types") << "add-type" << "CATEGORY_TYPES" << "TEXT" << "UQ_CATEGORY_TYPES_TEXT"
                                        << false;
        QTest::newRow("debtors") << "add-debtor" << "DEBTORS_AND_CREDITORS" << "NAME" << "UQ_DEB_CRE_NAME" << false;
        QTest::newRow("cheques") << "add-cheque" << "CHEQUES" << "CHEQUE_ID" << "UQ_CHEQUES_CHEQUE_ID" << false;
        QTest::newRow("users") << "add-user" << "MULTIUSER" << "USERNAME" << "UQ_MULTIUSER_NAME" << false;
        QTest::newRow("accounts, a book with two alike") << "add-account" << "ACCOUNTS" << "ACC_NAME"
                                                         << "UQ_ACCOUNTS_NAME" << true;
        QTest::newRow("debtors, a book with two alike") << "add-debtor" << "DEBTORS_AND_CREDITORS" << "NAME"
                                                        << "UQ_DEB_CRE_NAME" << true;
    }

    void racingAddsKeepNamesSingle()
    {
        QFETCH(QString, op);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, index);
        QFETCH(bool, holdsTwice);
        auto b = openServed();
        const TDateTime today = Today();
        QVERIFY(b->engine->Add_Debtor_or_Creditor(QStringLiteral("Cheque Writer"), today, today + 30, today + 20, 50,
                                                  uncategorized(*b), CashBookAccID, true));
        const QString twice = QStringLiteral("select count(*) as N from %1 where %2 = :Name").arg(table, column);
        const QString indexed = QStringLiteral("select count(*) as N from RDB$INDICES where RDB$INDEX_NAME = :Index");
        QCOMPARE(b->scalar(indexed, {{"Index", index}}).toInt(), 1);
        if (holdsTwice) {
            // An older book: no index, and a name stored twice before.
            b->exec(QStringLiteral("drop index %1").arg(index));
            for (int i = 0; i < 2; ++i)
                b->exec(table == u"ACCOUNTS"
                            ? QStringLiteral("insert into ACCOUNTS (ACC_NAME, ACC_TYPE) values ('Twice', 2)")
                            : QStringLiteral("insert into DEBTORS_AND_CREDITORS (NAME, IS_DEBTOR) values ('Twice', 1)"));
        }
        b->close();

        QList<int> ids;
        for (int i = 1; i <= 6; ++i)
            ids << i;
        const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + 1500;
        QProcess *one = StartRacer(b->book, op, ids, 1, startAt);
        QProcess *two = StartRacer(b->book, op, ids, 1, startAt);
        const RaceRun a = FinishRacer(one);
        const RaceRun c = FinishRacer(two);
        qInfo().noquote() << op << "added" << a.done << c.done << "refused" << a.refused << c.refused << "given up"
                          << a.failed << c.failed << "conflicts retried" << a.retried << c.retried;
        QCOMPARE(a.failed + c.failed, 0);
        QCOMPARE(a.done + c.done, ids.size());
        QCOMPARE(a.refused + c.refused, ids.size());

        auto db = OtherDesk(b->book);
        Query q(*db);
        auto count = [&q](const QString &sql, const QString &key, const QString &value) {
            q.setSql(sql);
            q.bind(key, value);
            q.open();
            return q.value(QStringLiteral("N")).toInt();
        };
        for (int id : std::as_const(ids))
            QCOMPARE(count(twice, QStringLiteral("Name"), QStringLiteral("Race %1").arg(id)), 1);
        QCOMPARE(count(indexed, QStringLiteral("Index"), index), holdsTwice ? 0 : 1);
        if (holdsTwice)
            QCOMPARE(count(twice, QStringLiteral("Name"), QStringLiteral("Twice")), 2);
        QUORBEL_VERIFY_BOOK(*db);
    }
};

QUORBEL_TEST_MAIN(TestRaces)
#include "tst_races.moc"
