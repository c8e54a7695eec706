#include "BookInvariants.h"
#include "Globals.h"
#include "ServedBook.h"

#include <QDateTime>

#include <utility>

// Two desks, each a process of its own as on separate machines, adding the
// same names to a served book at the same moment.
class TestRacingNames : public QObject
{
    Q_OBJECT

    PrivateServer server;

private slots:
    void initTestCase() { QUORBEL_NEED_PRIVATE_SERVER(server); }
    void cleanupTestCase() { server.stop(); }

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
        auto b = OpenServed(server);
        const TDateTime today = Today();
        QVERIFY(b->engine->Add_Debtor_or_Creditor(QStringLiteral("Cheque Writer"), today, today + 30, today + 20, 50,
                                                  UncategorizedID(*b), CashBookAccID, true));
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

QUORBEL_TEST_MAIN(TestRacingNames)
#include "tst_racing_names.moc"
