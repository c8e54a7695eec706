/*
 * Tests the database layer of DbConnection, Query with named parameters, Transaction scopes and
 * DbError on freshly made books. The checks cover the rows a new book starts with, commits and
 * returned ids, engine error text, all-or-nothing transactions including nested and refused
 * commits, whole blob round trips, and startup on a damaged file. They also cover the lock-folder
 * fallback of the embedded engine and program files that are made once and then kept. Each test
 * uses its own TestBook, and openBook points a connection at that book's main file and opens it.
 */
#include "AppData.h"
#include "BookFiles.h"
#include "BookFixture.h"
#include "DateTime.h"
#include "Db.h"
#include "Globals.h"
#include "Platform.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QProcess>

#include <unistd.h>

class TestDb : public QObject
{
    Q_OBJECT

    static void openBook(DbConnection &db, const TestBook &book)
    {
        db.setDatabase(book.path("Database.FDB"));
        db.open();
    }

private slots:
    void newBookHoldsTheExpectedRows()
    {
        TestBook book;
        DbConnection db;
        openBook(db, book);
        Query q(db);
        q.setSql("select ACC_NAME, ACC_TYPE, ACC_BALANCE, FLAGS from ACCOUNTS order by ACC_ID");
        q.open();
        QStringList names;
        for (q.first(); !q.eof(); q.next()) {
            // Field names match regardless of case; text() trims trailing spaces, as the "Bank  "
            // check below shows.
            names << q.text("acc_name");
            QCOMPARE(q.value("FLAGS").toInt(), 0);
            QCOMPARE(q.value("ACC_BALANCE").toDouble(), 0.0);
        }
        QCOMPARE(names, QStringList({"Cash Book", "Petty Cash", "Debtors", "Creditors"}));

        q.setSql("select CATEGORY_TEXT from CATEGORIES where PARENT_CATEGORY is null");
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.text("CATEGORY_TEXT"), QStringLiteral("Uncategorized"));

        q.setSql("select TEXT, ICON from CATEGORY_TYPES");
        q.open();
        QVERIFY(q.recordCount() >= 6);
        for (q.first(); !q.eof(); q.next()) {
            QImage icon;
            // Each stored icon must decode as a 32×32 BMP.
            QVERIFY2(icon.loadFromData(q.value("ICON").toByteArray(), "BMP"), qPrintable(q.text("TEXT")));
            QCOMPARE(icon.size(), QSize(32, 32));
        }

        for (const char *table : {"JOURNAL", "POSTINGS", "VAT_DATA", "VAT_PAID", "DEBTORS_AND_CREDITORS",
                                  "DEB_CRE_TRANSACTIONS", "CHEQUES", "MULTIUSER"}) {
            q.setSql(QStringLiteral("select count(*) as N from %1").arg(QString::fromLatin1(table)));
            q.open();
            QCOMPARE(q.value("N").toInt(), 0);
        }
    }

    void statementsCommitAndReturnIds()
    {
        TestBook book;
        DbConnection db;
        openBook(db, book);
        Query q(db);
        q.setSql(
            "insert into ACCOUNTS (ACC_NAME, ACC_TYPE, ACC_BALANCE, FLAGS) "
            "values (:Name, :Type, :Balance, 0) returning ACC_ID");
        // Parameter names also match regardless of case: "type" fills :Type and "BALANCE" fills
        // :Balance.
        q.bind("Name", QStringLiteral("Bank  "));
        q.bind("type", 2);
        q.bind("BALANCE", 12.5);
        // exec() reports the one returned row, whose ACC_ID can then be read like a selected
        // column.
        QCOMPARE(q.exec(), 1);
        const int id = q.value("ACC_ID").toInt();
        QVERIFY(id > 4);

        // Committed: a second attachment sees it at once.
        DbConnection other;
        openBook(other, book);
        Query r(other);
        // One bind fills every use of :Id; :Id - :Id + 2 is 2, the type just inserted.
        r.setSql("select ACC_NAME, ACC_BALANCE from ACCOUNTS where ACC_ID = :Id and ACC_TYPE = :Id - :Id + 2");
        r.bind("Id", id);
        r.open();
        QCOMPARE(r.recordCount(), 1);
        QCOMPARE(r.value("ACC_NAME").toString(), QStringLiteral("Bank  "));
        QCOMPARE(r.text("ACC_NAME"), QStringLiteral("Bank"));
        QCOMPARE(r.value("ACC_BALANCE").toDouble(), 12.5);

        // The ':Name' inside quotes is text, not a parameter, so it needs no bind.
        r.setSql("select ':Name' as T, cast(:D as date) as D, cast(null as integer) as N from RDB$DATABASE");
        r.bind("D", QDate(2026, 12, 15));
        r.open();
        QCOMPARE(r.value("T").toString(), QStringLiteral(":Name"));
        QCOMPARE(r.value("D").toDate(), QDate(2026, 12, 15));
        QVERIFY(r.value("N").isNull());

        // An update that matches nothing returns no row.
        q.setSql("update ACCOUNTS set FLAGS = 1 where ACC_ID = :Id returning ACC_ID");
        q.bind("Id", -5);
        QCOMPARE(q.exec(), 0);
        QCOMPARE(q.recordCount(), 0);
    }

    void errorsCarryTheEnginesText()
    {
        TestBook book;
        DbConnection db;
        openBook(db, book);
        Query q(db);
        q.setSql("select * from NO_SUCH_TABLE");
        try {
            q.open();
            QFAIL("no error");
        } catch (const DbError &e) {
            QVERIFY2(e.text().contains("NO_SUCH_TABLE"), qPrintable(e.text()));
        }
        // An unbound parameter fails on open, and so does reading an unknown column.
        q.setSql("select ACC_ID from ACCOUNTS where ACC_ID = :Missing");
        QVERIFY_THROWS_EXCEPTION(DbError, q.open());
        q.setSql("select ACC_ID from ACCOUNTS");
        q.open();
        QVERIFY_THROWS_EXCEPTION(DbError, q.value("NOPE"));
    }

    void transactionsAreAllOrNothing()
    {
        TestBook book;
        DbConnection db;
        openBook(db, book);
        Query q(db);
        auto count = [&] {
            Query c(db);
            c.setSql("select count(*) as N from CATEGORY_TYPES where TEXT starting with 'T-'");
            c.open();
            return c.value("N").toInt();
        };
        auto insert = [&](const QString &text) {
            q.setSql("insert into CATEGORY_TYPES (TEXT) values (:Text)");
            q.bind("Text", text);
            q.exec();
        };
        {
            Transaction t(db);
            insert("T-1");
            QCOMPARE(count(), 1); // the transaction's own reads see its work
        }
        QCOMPARE(count(), 0);
        {
            Transaction t(db);
            insert("T-2");
            t.commit();
        }
        QCOMPARE(count(), 1);
        {
            // The inner scope ends without a commit, so the outer commit must throw and neither
            // T-3 nor T-4 is saved.
            Transaction outer(db);
            insert("T-3");
            {
                Transaction inner(db);
                insert("T-4");
            }
            QVERIFY_THROWS_EXCEPTION(DbError, outer.commit());
        }
        QCOMPARE(count(), 1);
        {
            Transaction t(db);
            insert("T-5");
            // The failing insert throws inside the transaction, and the scope end discards T-5
            // with it.
            q.setSql("insert into POSTINGS (ACC_ID, JOURNAL_ID, AMOUNT) values (1, 999, 1)");
            QVERIFY_THROWS_EXCEPTION(DbError, q.exec());
        }
        QCOMPARE(count(), 1);
        // However they ended, the scopes above leave no transaction open.
        QVERIFY(!db.inTransaction());
    }

    // A commit the engine refuses (here a commit trigger; a full disk alike)
    // must end the transaction: the operation fails, and the next one is
    // really saved, not joined to the refused one.
    void aRefusedCommitLeavesNothingOpen()
    {
        OpenBook open;
        open.exec("create exception COMMIT_REFUSED 'commit refused'");
        auto trigger = open.data->CreateQuery();
        // The commit trigger raises the exception while any JOURNAL row has INVOICE_NO 'REFUSED',
        // so only the second posting below is refused.
        trigger->setSqlAsWritten(
            "create trigger REFUSE_COMMIT on transaction commit as begin "
            "if (exists(select 1 from JOURNAL where INVOICE_NO = 'REFUSED')) then "
            "exception COMMIT_REFUSED; end");
        trigger->exec();
        const int sales = open.addAccount("Sales", 0);

        QVERIFY(open.engine->PostIncome(CashBookAccID, sales, 1, 0, 0, 10, Today(), "A", false));
        QVERIFY(!open.engine->PostIncome(CashBookAccID, sales, 1, 0, 0, 20, Today(), "REFUSED", false));
        QVERIFY(!open.data->SQLConnection.inTransaction());
        QVERIFY(open.engine->PostIncome(CashBookAccID, sales, 1, 0, 0, 30, Today(), "C", false));

        open.data->SQLConnection.close();
        // Only the saved incomes count: two journal entries, and 10 + 30 = 40 in the cash book.
        QCOMPARE(open.count("JOURNAL"), 2);
        QCOMPARE(open.balance(CashBookAccID), 40.0);
    }

    // An unwritable home (here its cache folder is a file) must not stop the
    // embedded engine: its lock folder falls back to a private one in the
    // temporary folder.
    void lockFolderFallsBackWhenTheCacheCannotBeUsed()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + "/cache-is-a-file";
        QFile blocker(file);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString temp = dir.path() + "/tmp";
        QVERIFY(QDir().mkpath(temp));
        // The fallback folder's name includes the effective user id, so users sharing a temporary
        // folder do not share it.
        const QString fallback = temp + QStringLiteral("/quorbel-%1/firebird-lock").arg(::geteuid());

        // A usable cache folder gets the lock folder inside it.
        QCOMPARE(FirebirdLockFolderFor(dir.path() + "/cache", temp), dir.path() + "/cache/quorbel/firebird-lock");
        // A cache path that is a file, or an empty one, falls back to the temporary folder.
        QCOMPARE(FirebirdLockFolderFor(file, temp), fallback);
        QCOMPARE(FirebirdLockFolderFor(QString(), temp), fallback);
        // The ownership check needs root, since only root can give a folder to another id.
        if (::geteuid() == 0) {
            // Made by someone else in a shared folder: not used.
            const QString shared = dir.path() + "/shared";
            QVERIFY(QDir().mkpath(shared + "/quorbel-0"));
            QCOMPARE(::chown(QFile::encodeName(shared + "/quorbel-0").constData(), 65534, 65534), 0);
            // The shared folder already holds a same-named folder owned by another id, so no lock
            // folder is returned.
            QVERIFY(FirebirdLockFolderFor(file, shared).isEmpty());
        }

        // Runs the real tool with FIREBIRD_LOCK removed and the cache pointed at the file; it must
        // still make the book and create the fallback folder.
        QProcess makedb;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("FIREBIRD_LOCK");
        env.insert("XDG_CACHE_HOME", file);
        env.insert("TMPDIR", temp);
        makedb.setProcessEnvironment(env);
        makedb.start(QStringLiteral(QUORBEL_MAKEDB_TOOL), {dir.path() + "/books"});
        QVERIFY(makedb.waitForFinished(60000));
        QVERIFY2(makedb.exitCode() == 0, makedb.readAllStandardError().constData());
        QVERIFY(QFile::exists(dir.path() + "/books/Database.FDB"));
        QVERIFY(QFileInfo(fallback).isDir());
    }

    void blobsRoundTripWhole()
    {
        TestBook book;
        DbConnection db;
        openBook(db, book);
        QByteArray data;
        // 100000 bytes of i * 7, cut to char, give a long blob whose bytes vary, so a truncated or
        // misordered read fails the compare.
        for (int i = 0; i < 100000; ++i)
            data.append(static_cast<char>(i * 7));
        Query q(db);
        q.setSql("insert into CATEGORY_TYPES (TEXT, ICON) values (:Text, :Icon) returning CATEGORY_TYPE_ID");
        q.bind("Text", QStringLiteral("Blob ünicode"));
        q.bind("Icon", data);
        q.exec();
        const int id = q.value("CATEGORY_TYPE_ID").toInt();
        q.setSql("select TEXT, ICON from CATEGORY_TYPES where CATEGORY_TYPE_ID = :Id");
        q.bind("Id", id);
        q.open();
        QCOMPARE(q.value("ICON").toByteArray(), data);
        QCOMPARE(q.text("TEXT"), QStringLiteral("Blob ünicode"));

        q.setSql("update CATEGORY_TYPES set ICON = :Icon where CATEGORY_TYPE_ID = :Id");
        // Binding an empty QVariant writes NULL, which reads back as null.
        q.bind("Icon", QVariant());
        q.bind("Id", id);
        QCOMPARE(q.exec(), 1);
        q.setSql("select ICON from CATEGORY_TYPES where CATEGORY_TYPE_ID = :Id");
        q.bind("Id", id);
        q.open();
        QVERIFY(q.value("ICON").isNull());
    }

    void damagedBookFailsToConnectWithTheMessage()
    {
        TestBook book;
        QFile file(book.path("Database.FDB"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Overwrites the book with 8192 bytes that are not a valid database file.
        file.write(QByteArray(8192, '\x5a'));
        file.close();
        MessageRecorder messages;
        {
            QFile settings(SettingsFilePath);
            QVERIFY(settings.open(QIODevice::WriteOnly));
            settings.write("[INITestSection]\nINITestValue=100\n");
        }
        // Constructing the app data on the damaged book must set StartupFailed, leave the
        // connection closed and show exactly the one message checked below.
        TAppData data;
        QVERIFY(StartupFailed);
        QVERIFY(!data.SQLConnection.connected());
        QCOMPARE(messages.texts(),
                 QStringList("Failed to Connect to the Database.\r\nPlease try moving the Application to another "
                             "Location or contact us.\r\n\r\nsupport@quorbel.example\r\n"
                             "https://quorbel.example/support"));
    }

    void programFilesAreMadeOnceAndNeverReplaced()
    {
        QTemporaryDir dir;
        QStringList report;
        QVERIFY(BookFiles::EnsureProgramFiles(dir.path(), report));
        const QString real = dir.path() + "/Database.FDB";
        const QString demo = dir.path() + "/Demo/Database.FDB";
        const QString deployment = dir.path() + "/Deployment.ini";
        QVERIFY(QFile::exists(real) && QFile::exists(demo));
        // The deployment file must not be readable by group or others.
        QCOMPARE(QFile(deployment).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());

        auto digest = [](const QString &path) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
        };
        const QByteArray before = digest(real) + digest(demo) + digest(deployment);
        report.clear();
        // A second run must leave every file byte-for-byte the same and report both books as kept.
        QVERIFY(BookFiles::EnsureProgramFiles(dir.path(), report));
        QCOMPARE(digest(real) + digest(demo) + digest(deployment), before);
        QCOMPARE(report.filter("kept").size(), 2);

        for (const QString &path : {real, demo}) {
            DbConnection db;
            db.setDatabase(path);
            db.open();
            Query q(db);
            // The real book starts with exactly four accounts; the demo book must not.
            q.setSql("select count(*) as N from ACCOUNTS");
            q.open();
            // The demo book holds the demo business's accounts as well.
            QCOMPARE(q.value("N").toInt() == 4, path == real);
        }
    }
};

QUORBEL_TEST_MAIN(TestDb)
#include "tst_db.moc"
