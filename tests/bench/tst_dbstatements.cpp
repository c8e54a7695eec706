/*
 * Checks that DbConnection's statement handling keeps SQL behaving as written, on a fresh TestBook
 * per test, using Firebird's monitoring tables to see what the server holds. The tests cover
 * repeated SQL being prepared once with a bounded number kept, reads running read-only while
 * writes commit at once, a dropped and re-created table, blobs shared across rows, and the same
 * SQL text running again after a failure.
 */
#include "Db.h"
#include "TestSupport.h"

// Statements are prepared once per connection and pure reads run in
// read-only transactions; neither may change what a statement does.
class TestDbStatements : public QObject
{
    Q_OBJECT

    static void openBook(DbConnection &db, const TestBook &book)
    {
        db.setDatabase(book.path("Database.FDB"));
        db.open();
    }

    // Counts the statements the server currently holds for this connection, read from
    // MON$STATEMENTS.
    static int preparedStatements(DbConnection &db)
    {
        Query q(db);
        q.setSql("select count(*) as N from MON$STATEMENTS where MON$ATTACHMENT_ID = current_connection");
        q.open();
        return q.value("N").toInt();
    }

private slots:
    void repeatedStatementsArePreparedOnce()
    {
        TestBook book;
        DbConnection db;
        openBook(db, book);
        QStringList seen;
        // Records each statement's SQL with its bound "NAME" value; the last comparison expects
        // exactly that key.
        db.statementObserver = [&seen](const QString &sql, const QHash<QString, QVariant> &values) {
            seen << sql + u'|' + values.value("NAME").toString();
        };
        // Runs with the observer installed, so seen gets 1 entry from this count plus 50 inserts
        // and 50 selects: 101 in all.
        const int before = preparedStatements(db);
        for (int i = 0; i < 50; ++i) {
            Query insert(db);
            insert.setSql("insert into CATEGORY_TYPES (TEXT) values (:Name)");
            insert.bind("Name", QStringLiteral("Type %1").arg(i));
            QCOMPARE(insert.exec(), 1);
            Query select(db);
            select.setSql("select TEXT from CATEGORY_TYPES where TEXT = :Name");
            select.bind("Name", QStringLiteral("Type %1").arg(i));
            select.open();
            QCOMPARE(select.text("TEXT"), QStringLiteral("Type %1").arg(i));
        }
        db.statementObserver = nullptr;
        QCOMPARE(seen.size(), 101);
        QCOMPARE(seen.last(), QStringLiteral("select TEXT from CATEGORY_TYPES where TEXT = :Name|Type 49"));
        // Despite 100 runs, at most the insert and the select may add prepared statements.
        QVERIFY2(preparedStatements(db) <= before + 2, qPrintable(QString::number(preparedStatements(db))));

        // Past the cache's size the oldest go; every statement still runs.
        for (int i = 0; i < 300; ++i) {
            Query q(db);
            q.setSql(QStringLiteral("select %1 as N from RDB$DATABASE").arg(i));
            q.open();
            QCOMPARE(q.value("N").toInt(), i);
        }
        QVERIFY(preparedStatements(db) < 200);
    }

    void readsAreReadOnlyAndWritesCommit()
    {
        TestBook book;
        DbConnection db;
        openBook(db, book);
        // MON$READ_ONLY of the current transaction: 1 for the implicit transaction of a plain
        // read, 0 inside an explicit Transaction.
        const QString mode =
            "select MON$READ_ONLY as RO from MON$TRANSACTIONS where MON$TRANSACTION_ID = current_transaction";
        Query q(db);
        q.setSql(mode);
        q.open();
        QCOMPARE(q.value("RO").toInt(), 1);
        {
            Transaction t(db);
            q.open();
            QCOMPARE(q.value("RO").toInt(), 0);
        }

        // A write seen for the first time, and again, outside a transaction.
        DbConnection other;
        openBook(other, book);
        // A second connection reads each new balance at once, so a write outside a Transaction is
        // committed by the time exec returns; exec returns 1 here as well, with a returning
        // clause.
        for (double balance : {7.5, 9.25}) {
            q.setSql("update ACCOUNTS set ACC_BALANCE = :Balance where ACC_ID = 1 returning ACC_BALANCE");
            q.bind("Balance", balance);
            QCOMPARE(q.exec(), 1);
            Query r(other);
            r.setSql("select ACC_BALANCE from ACCOUNTS where ACC_ID = 1");
            r.open();
            QCOMPARE(r.value("ACC_BALANCE").toDouble(), balance);
        }
    }

    void metadataChangesAfterKeptStatements()
    {
        TestBook book;
        DbConnection db;
        openBook(db, book);
        Query q(db);
        q.setSql("create table BENCH_T (A integer)");
        q.exec();
        q.setSql("insert into BENCH_T (A) values (:A)");
        q.bind("A", 5);
        q.exec();
        q.setSql("select sum(A) as S from BENCH_T");
        q.open();
        QCOMPARE(q.value("S").toInt(), 5);

        // The kept statements would hold the table.
        q.setSql("drop table BENCH_T");
        q.exec();
        q.setSql("select sum(A) as S from BENCH_T");
        // After the drop, the same select text must fail rather than reuse a kept statement bound
        // to the dropped table.
        QVERIFY_THROWS_EXCEPTION(DbError, q.open());

        // A re-created table of the same name starts empty and can be queried.
        q.setSql("create table BENCH_T (A integer)");
        q.exec();
        q.setSql("select count(*) as S from BENCH_T");
        q.open();
        QCOMPARE(q.value("S").toInt(), 0);
    }

    void rowsSharingABlobGetItsBytes()
    {
        TestBook book;
        DbConnection db;
        openBook(db, book);
        Query q(db);
        QList<int> types;
        // Two icons of different sizes, so a mix-up between them would show in the comparison.
        for (const QByteArray &icon : {QByteArray(5000, 'a'), QByteArray(3000, 'b')}) {
            q.setSql("insert into CATEGORY_TYPES (TEXT, ICON) values (:Text, :Icon) returning CATEGORY_TYPE_ID");
            q.bind("Text", QStringLiteral("T %1").arg(types.size()));
            q.bind("Icon", icon);
            q.exec();
            types << q.value("CATEGORY_TYPE_ID").toInt();
        }
        // Six categories alternate between the two types, so three rows share each icon blob.
        for (int i = 0; i < 6; ++i) {
            q.setSql("insert into CATEGORIES (CATEGORY_TEXT, CATEGORY_TYPE_ID) values (:Text, :Type)");
            q.bind("Text", QStringLiteral("Blob %1").arg(i));
            q.bind("Type", types[i % 2]);
            q.exec();
        }
        // NOTE casts TEXT to a text blob, giving each row a second blob column to read.
        q.setSql(
            "select T.CATEGORY_TYPE_ID, T.ICON, cast(T.TEXT as blob sub_type text) as NOTE from CATEGORIES C "
            "join CATEGORY_TYPES T on T.CATEGORY_TYPE_ID = C.CATEGORY_TYPE_ID where C.CATEGORY_TEXT starting with "
            "'Blob '");
        q.open();
        QCOMPARE(q.recordCount(), 6);
        for (q.first(); !q.eof(); q.next()) {
            // Each row's bytes and text must match its own type, not the previous row's.
            const bool first = q.value("CATEGORY_TYPE_ID").toInt() == types[0];
            QCOMPARE(q.value("ICON").toByteArray(), first ? QByteArray(5000, 'a') : QByteArray(3000, 'b'));
            QCOMPARE(q.value("NOTE").toString(), first ? QStringLiteral("T 0") : QStringLiteral("T 1"));
        }
    }

    void failedStatementRunsAgain()
    {
        TestBook book;
        DbConnection db;
        openBook(db, book);
        Query q(db);
        q.setSql("insert into POSTINGS (ACC_ID, JOURNAL_ID, AMOUNT) values (:Acc, :Journal, 1)");
        q.bind("Acc", 1);
        q.bind("Journal", 999);
        // This insert must fail; the test requires a DbError before it runs the same SQL text
        // again.
        QVERIFY_THROWS_EXCEPTION(DbError, q.exec());
        q.setSql("insert into JOURNAL (TRANSACTION_TYPE, JOURNAL_DATE) values (0, current_date) returning JOURNAL_ID");
        q.exec();
        const int journal = q.value("JOURNAL_ID").toInt();
        q.setSql("insert into POSTINGS (ACC_ID, JOURNAL_ID, AMOUNT) values (:Acc, :Journal, 1)");
        q.bind("Acc", 1);
        q.bind("Journal", journal);
        // The same SQL text that failed now succeeds with a real journal id, so a failed statement
        // stays usable.
        QCOMPARE(q.exec(), 1);
    }
};

QUORBEL_TEST_MAIN(TestDbStatements)
#include "tst_dbstatements.moc"
