#include "BookCopies.h"
#include "BookInvariants.h"
#include "Globals.h"
#include "MainWindow.h"
#include "ModalDriver.h"
#include "Retry.h"
#include "ServedBook.h"
#include "ServerBackup.h"
#include "WindowForms.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTableView>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <utility>
#include <vector>

class TestServed : public QObject
{
    Q_OBJECT

    PrivateServer server;

    static bool postIncome(OpenBook &b, double amount)
    {
        const int sales = b.accountId(QStringLiteral("Sales"));
        return b.engine->PostIncome(CashBookAccID, sales, UncategorizedID(b), 0, 0, amount, Today(), QStringLiteral("S"),
                                    false);
    }

    // Holds the cash book's balance row changed in an open transaction of
    // another desk, `rounds` times in a row, each for `holdMs`.
    // Other desks holding the account's row changed in an open transaction
    // for `holdMs`, up to `rounds` times each, one after the other without
    // a pause: `desks` of them keep the row busy with hardly a gap. Made
    // once one of them holds the row.
    struct Holders
    {
        std::atomic<bool> stop{false};
        std::atomic<bool> told{false};
        std::promise<void> holding;
        std::vector<std::thread> threads;

        Holders(const TestBook &book, int accId, int desks, int rounds, int holdMs)
        {
            for (int d = 0; d < desks; ++d)
                threads.emplace_back([&book, this, accId, rounds, holdMs] {
                    auto db = OtherDesk(book);
                    Query q(*db);
                    for (int i = 0; i < rounds && !stop; ++i) {
                        try {
                            Transaction t(*db);
                            q.setSql(
                                QStringLiteral("update ACCOUNTS set ACC_BALANCE = ACC_BALANCE where ACC_ID = :Id"));
                            q.bind(QStringLiteral("Id"), accId);
                            q.exec();
                            if (!told.exchange(true))
                                holding.set_value();
                            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                            t.commit();
                        } catch (const DbError &) {
                            // Another desk had the row first this time.
                        }
                    }
                });
            holding.get_future().wait();
        }

        ~Holders()
        {
            stop = true;
            for (std::thread &t : threads)
                t.join();
        }
    };

    struct ToolRun
    {
        int exitCode = -1;
        QString out;
        QString err;
    };

    static ToolRun run(const QString &program, const QStringList &arguments)
    {
        QProcess p;
        p.start(program, arguments);
        p.waitForFinished(60000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    static ToolRun report(const TestBook &book, const QString &output)
    {
        QProcess p;
        p.start(QStringLiteral(QUORBEL_REPORT_TOOL),
                {QStringLiteral("--report"), QStringLiteral("ledger"), QStringLiteral("--output"), output,
                 QStringLiteral("--program-folder"), book.folder()});
        p.waitForFinished(60000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

private slots:
    void initTestCase() { QUORBEL_NEED_PRIVATE_SERVER(server); }
    void cleanupTestCase() { server.stop(); }

    void opensServedBookOverTheNetwork()
    {
        auto b = OpenServed(server);
        QCOMPARE(b->scalar(QStringLiteral("select MON$REMOTE_PROTOCOL from MON$ATTACHMENTS "
                                          "where MON$ATTACHMENT_ID = current_connection"))
                     .toString()
                     .trimmed(),
                 QStringLiteral("TCPv4"));
        // The private server, as an office's, takes encrypted connections only.
        QCOMPARE(b->scalar(QStringLiteral("select rdb$get_context('SYSTEM', 'WIRE_ENCRYPTED') from RDB$DATABASE"))
                     .toString(),
                 QStringLiteral("TRUE"));
        QVERIFY(b->data->OtherDesksChanges);
        b->addAccount(QStringLiteral("Sales"), 0);
        b->events.reset();
        QVERIFY(postIncome(*b, 12.5));
        QCOMPARE(b->events.takeDataChanged(), 1);
        QUORBEL_VERIFY_BOOK(b->data->SQLConnection);
    }

    void embeddedBookIsUnchanged()
    {
        OpenBook b;
        QVERIFY(b.data->SQLConnection.connected());
        QVERIFY(!b.data->OtherDesksChanges);
        QVERIFY(b.scalar(QStringLiteral("select MON$REMOTE_PROTOCOL from MON$ATTACHMENTS "
                                        "where MON$ATTACHMENT_ID = current_connection"))
                    .isNull());
    }

    void refusedConnections_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("rightPassword");
        QTest::addColumn<QString>("said");
        QTest::newRow("wrong password") << QString() << QString() << false
                                        << "The server refused the user or password in Deployment.ini.";
        QTest::newRow("host with a path") << QStringLiteral("127.0.0.1:/etc/passwd") << QString() << true << "";
        QTest::newRow("host with a blank") << QStringLiteral("local host") << QString() << true << "";
        QTest::newRow("port out of range") << QString() << QStringLiteral("70000") << true << "";
        QTest::newRow("port not a number") << QString() << QStringLiteral("30x") << true << "";
        // Nothing listens on port 1 of the loopback address.
        QTest::newRow("no server on the port") << QString() << QStringLiteral("1") << true
                                               << "The server is not answering: ";
    }

    void refusedConnections()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(bool, rightPassword);
        QFETCH(QString, said);
        TestBook book;
        ServeFrom(book, server, rightPassword ? server.sysdbaPassword() : QStringLiteral("not the password"));
        if (!host.isEmpty())
            qputenv("QUORBEL_SERVER_HOST", host.toUtf8());
        if (!port.isEmpty())
            qputenv("QUORBEL_SERVER_PORT", port.toUtf8());
        MessageRecorder recorder;
        {
            TAppData data;
            qunsetenv("QUORBEL_SERVER_HOST");
            qunsetenv("QUORBEL_SERVER_PORT");
            QVERIFY(StartupFailed);
            QVERIFY(!data.SQLConnection.connected());
        }
        QCOMPARE(recorder.messages.size(), 1);
        const QString text = recorder.messages.first().text;
        QVERIFY(text.startsWith(QStringLiteral("Failed to Connect to the Database.")));
        QVERIFY2(text.contains(said), qPrintable(text));
    }

    // A desk pointed at a database of another program is told so.
    void servedDatabaseThatIsNoBook()
    {
        TestBook book;
        ServeFrom(book, server, server.sysdbaPassword());
        const QString stranger = server.dataFolder() + QStringLiteral("NoBook.FDB");
        qputenv("QUORBEL_SERVER_DATABASE", stranger.toUtf8());
        DbConnection::createDatabase(QStringLiteral("%1/%2:%3").arg(server.host()).arg(server.port()).arg(stranger),
                                     QStringLiteral("SYSDBA"), server.sysdbaPassword());
        MessageRecorder recorder;
        {
            TAppData data;
            QVERIFY(StartupFailed);
            QVERIFY(!data.SQLConnection.connected());
        }
        qunsetenv("QUORBEL_SERVER_DATABASE");
        QCOMPARE(recorder.messages.size(), 1);
        QVERIFY2(recorder.messages.first().text.contains(
                     QStringLiteral("The database the server gave is no book of this program: it has no table")),
                 qPrintable(recorder.messages.first().text));
    }

    // Three desks in their own processes post to the same accounts at once;
    // every entry lands once and the balances are the sums, read through
    // another connection.
    void concurrentDesksKeepBalancesExact()
    {
        auto b = OpenServed(server);
        b->addAccount(QStringLiteral("Bench Sales"), 0);
        b->addAccount(QStringLiteral("Bench Supplies"), 1);
        const double cashBefore = b->balance(CashBookAccID);
        const double pettyBefore = b->balance(PettyCashAccID);
        b->close();

        constexpr int kEntries = 40;
        QList<QProcess *> desks;
        for (int i = 0; i < 3; ++i)
            desks << StartDesk(b->book, QStringLiteral("d%1").arg(i), kEntries);
        double cash = 0;
        double petty = 0;
        int retried = 0;
        int posted = 0;
        for (QProcess *p : std::as_const(desks)) {
            const DeskRun run = FinishDesk(p);
            // Now and then a desk that met a conflict on every try gives an
            // entry up, whole, with "Books Busy"; the rest land.
            QCOMPARE(run.posted + run.failed, kEntries);
            QVERIFY(run.failed <= kEntries / 10);
            posted += run.posted;
            cash += run.cash;
            petty += run.petty;
            retried += run.retried;
        }
        qInfo() << "conflicts retried:" << retried << "entries given up:" << 3 * kEntries - posted;

        auto db = OtherDesk(b->book);
        Query q(*db);
        q.setSql(
            QStringLiteral("select count(*) as N, count(distinct INVOICE_NO) as D from JOURNAL "
                           "where INVOICE_NO starting with 'd'"));
        q.open();
        QCOMPARE(q.value(QStringLiteral("N")).toInt(), posted);
        QCOMPARE(q.value(QStringLiteral("D")).toInt(), posted);
        q.setSql(QStringLiteral("select ACC_ID, ACC_BALANCE from ACCOUNTS where ACC_ID in (:Cash, :Petty)"));
        q.bind(QStringLiteral("Cash"), CashBookAccID);
        q.bind(QStringLiteral("Petty"), PettyCashAccID);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const bool isCash = q.value(QStringLiteral("ACC_ID")).toInt() == CashBookAccID;
            QCOMPARE(q.value(QStringLiteral("ACC_BALANCE")).toDouble(),
                     isCash ? cashBefore + cash : pettyBefore + petty);
        }
        QUORBEL_VERIFY_BOOK(*db);
    }

    // Another desk holds the account's row: this desk's change waits, meets
    // the conflict when that desk commits, and runs again whole.
    void conflictRunsTheOperationAgain()
    {
        auto b = OpenServed(server);
        bool changed = false;
        {
            Holders other(b->book, CashBookAccID, 1, 1, 200);
            changed = b->engine->SetAccountFlags(CashBookAccID, 2);
        }
        QVERIFY2(changed, qPrintable(b->engine->LastAccountingError.DatabaseMessage));
        QCOMPARE(b->engine->RetriedConflicts, 1);
        QCOMPARE(
            b->scalar(QStringLiteral("select FLAGS from ACCOUNTS where ACC_ID = :Id"), {{"Id", CashBookAccID}}).toInt(),
            2);
        QCOMPARE(b->events.takeDataChanged(), 1);
    }

    // The row stays busy: the engine gives up after its tries with a clear
    // error, tells no change, and leaves nothing of the operation.
    void busyRowGivesUpWithClearError()
    {
        auto b = OpenServed(server);
        bool changed = true;
        // Now and then a try lands in the instant between two holders'
        // turns and goes through; the scene is then set again.
        for (int scene = 0; scene < 3 && changed; ++scene) {
            if (scene > 0) {
                QVERIFY(b->engine->SetAccountFlags(CashBookAccID, 0));
                b->engine->RetriedConflicts = 0;
                b->events.reset();
            }
            Holders other(b->book, CashBookAccID, 2, 10000, 100);
            changed = b->engine->SetAccountFlags(CashBookAccID, 2);
        }
        QVERIFY(!changed);
        QCOMPARE(b->engine->LastAccountingError.ErrorTitle, QStringLiteral("Books Busy"));
        QCOMPARE(b->engine->RetriedConflicts, Retry::MaxTries - 1);
        QCOMPARE(
            b->scalar(QStringLiteral("select FLAGS from ACCOUNTS where ACC_ID = :Id"), {{"Id", CashBookAccID}}).toInt(),
            0);
        QCOMPARE(b->events.takeDataChanged(), 0);
    }

    // Another desk's entries reach this desk's main window within a second,
    // and a burst of changes makes one reload.
    void otherDesksChangesReloadTheViews()
    {
        auto b = OpenServed(server);
        b->addAccount(QStringLiteral("Bench Sales"), 0);
        b->addAccount(QStringLiteral("Bench Supplies"), 1);
        QTest::qWait(2 * BookEvents::CoalesceMs);
        b->events.reset();

        QProcess *desk = StartDesk(b->book, QStringLiteral("e"), 3);
        QVERIFY(desk->waitForFinished(60000));
        QElapsedTimer since;
        since.start();
        QCOMPARE(FinishDesk(desk).posted, 3);
        QTRY_VERIFY_WITH_TIMEOUT(b->events.dataChanged > 0, 1000);
        qInfo() << "reloaded" << since.elapsed() << "ms after the other desk ended";

        QTest::qWait(2 * BookEvents::CoalesceMs);
        b->events.reset();
        const int before = b->data->OtherDesksChanges->reloadsPosted();
        auto other = OtherDesk(b->book);
        Query q(*other);
        for (int i = 0; i < 10; ++i) {
            Transaction t(*other);
            q.setSqlAsWritten(QStringLiteral("execute block as begin post_event 'QUORBEL_BOOKS_CHANGED'; end"));
            q.exec();
            t.commit();
        }
        QTRY_COMPARE_WITH_TIMEOUT(b->events.dataChanged, 1, 1000);
        QTest::qWait(2 * BookEvents::CoalesceMs);
        QCOMPARE(b->data->OtherDesksChanges->reloadsPosted() - before, 1);
    }

    // The report tool reads a served book while a desk has it open; on the
    // embedded book it says plainly that the program has it.
    void reportToolBesideTheProgram()
    {
        auto served = OpenServed(server);
        served->addAccount(QStringLiteral("Sales"), 0);
        QVERIFY(postIncome(*served, 7));
        const ToolRun alongside = report(served->book, served->book.path(QStringLiteral("ledger.journal")));
        QVERIFY2(alongside.exitCode == 0, qPrintable(alongside.err));
        QVERIFY(QFileInfo(served->book.path(QStringLiteral("ledger.journal"))).size() > 0);
        served.reset();

        OpenBook embedded;
        const ToolRun refused = report(embedded.book, embedded.book.path(QStringLiteral("ledger.journal")));
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("Quorbel has the book open.")), qPrintable(refused.err));
        QVERIFY(!refused.err.contains(QStringLiteral("incompatible")));
    }

    // A backup streams from the server to the desk's file; a restore from it
    // puts the book back as it was, through the same service.
    void backupAndRestoreThroughTheServer()
    {
        auto b = OpenServed(server);
        b->addAccount(QStringLiteral("Sales"), 0);
        QVERIFY(postIncome(*b, 25));
        const int entries = b->count(QStringLiteral("JOURNAL"));
        const double cash = b->balance(CashBookAccID);
        const QString backup = b->book.path(QStringLiteral("backup/Database_Backup.fbk"));
        QDir().mkpath(b->book.path(QStringLiteral("backup")));
        QString detail;
        QVERIFY2(BackupServedBook(backup, detail), qPrintable(detail));
        QVERIFY(QFileInfo(backup).size() > 0);
        // The whole book with its users' password hashes: its owner's only,
        // and known for a backup of the books when the next one replaces it.
        QCOMPARE(QFile::permissions(backup) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(IsBookBackup(backup));

        QVERIFY(postIncome(*b, 30));
        QCOMPARE(b->count(QStringLiteral("JOURNAL")), entries + 1);

        // Another desk keeps the book open: the server refuses, the book stays.
        auto other = OtherDesk(b->book);
        QVERIFY(!RestoreServedBook(*b->data, backup, detail));
        QVERIFY(b->data->SQLConnection.connected());
        QCOMPARE(b->count(QStringLiteral("JOURNAL")), entries + 1);
        other.reset();

        QVERIFY2(RestoreServedBook(*b->data, backup, detail), qPrintable(detail));
        QVERIFY(b->data->SQLConnection.connected());
        QVERIFY(b->data->OtherDesksChanges);
        QCOMPARE(b->count(QStringLiteral("JOURNAL")), entries);
        QCOMPARE(b->balance(CashBookAccID), cash);
        QVERIFY(postIncome(*b, 5));
        QUORBEL_VERIFY_BOOK(b->data->SQLConnection);

        // A file that is no backup changes nothing.
        QFile junk(b->book.path(QStringLiteral("backup/junk.fbk")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        QVERIFY(!RestoreServedBook(*b->data, junk.fileName(), detail));
        QCOMPARE(b->count(QStringLiteral("JOURNAL")), entries + 1);
        QVERIFY(!IsBookBackup(junk.fileName()));
    }

    // Firebird restores any backup: the desk takes only a book's. Another
    // program's backup is refused before the server is asked; one that only
    // names the books' tables (as its columns) is restored, found to be no
    // book, and the book as it was is put back.
    void restoreTakesOnlyABook_data()
    {
        QTest::addColumn<bool>("namesTheTables");
        QTest::addColumn<QString>("said");
        QTest::newRow("another program's backup") << false << QStringLiteral("is no backup of a Quorbel book");
        QTest::newRow("one naming the books' tables") << true << QStringLiteral("is no book of this program");
    }

    void restoreTakesOnlyABook()
    {
        QFETCH(bool, namesTheTables);
        QFETCH(QString, said);
        auto b = OpenServed(server);
        b->addAccount(QStringLiteral("Sales"), 0);
        QVERIFY(postIncome(*b, 25));
        const int entries = b->count(QStringLiteral("JOURNAL"));

        ServerSettings stranger = ReadServerSettings(b->book.folder());
        stranger.Database = server.dataFolder() + QStringLiteral("Stranger%1.FDB").arg(namesTheTables);
        DbConnection::createDatabase(ServerConnectionString(stranger), QStringLiteral("SYSDBA"),
                                     server.sysdbaPassword());
        {
            DbConnection db;
            db.setDatabase(ServerConnectionString(stranger));
            db.setPassword(server.sysdbaPassword());
            Query q(db);
            // Its columns bear the names of the books' tables.
            q.setSql(namesTheTables
                         ? QStringLiteral("create table PARTS (ACCOUNTS integer, CATEGORIES integer, CATEGORY_TYPES "
                                          "integer, CHEQUES integer, DEB_CRE_TRANSACTIONS integer, "
                                          "DEBTORS_AND_CREDITORS integer, JOURNAL integer, MULTIUSER integer, "
                                          "POSTINGS integer, VAT_DATA integer, VAT_PAID integer)")
                         : QStringLiteral("create table PARTS (NOTE varchar(200))"));
            q.exec();
        }
        const QString backup = b->book.path(QStringLiteral("stranger.fbk"));
        QString detail;
        QVERIFY2(ServerBackup::Backup(stranger, server.sysdbaPassword(), backup, detail), qPrintable(detail));
        QCOMPARE(IsBookBackup(backup), namesTheTables);

        QVERIFY(!RestoreServedBook(*b->data, backup, detail));
        QVERIFY2(detail.contains(said), qPrintable(detail));
        QVERIFY(b->data->SQLConnection.connected());
        QCOMPARE(b->count(QStringLiteral("JOURNAL")), entries);
        QVERIFY(postIncome(*b, 5));
        QUORBEL_VERIFY_BOOK(b->data->SQLConnection);
    }

    // Two desks: the main window of this one shows the balance another desk
    // moved, within a second of its commit, without being asked.
    void mainWindowShowsTheOtherDesksEntries()
    {
        auto b = OpenServed(server);
        b->addAccount(QStringLiteral("Bench Sales"), 0);
        b->addAccount(QStringLiteral("Bench Supplies"), 1);
        MessageRecorder messages;
        LoggedUserName.clear(); // the login sets it
        CreateForms();
        ShowMainForm();
        QCoreApplication::sendPostedEvents();
        QVERIFY(!LoggedUserName.isEmpty());
        auto *balances = Child<QTableView>(frmMain, "wigAccbalGrid");
        auto cashBookRow = [balances]() -> QString {
            const QAbstractItemModel *m = balances->model();
            for (int r = 0; r < m->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < m->columnCount(); ++c)
                    cells << m->index(r, c).data().toString();
                if (cells.contains(QStringLiteral("Cash Book")))
                    return cells.join(u'|');
            }
            return QString();
        };
        const QString before = cashBookRow();
        QVERIFY(!before.isEmpty());

        QProcess *desk = StartDesk(b->book, QStringLiteral("w"), 1);
        QCOMPARE(FinishDesk(desk).posted, 1);
        QTRY_VERIFY_WITH_TIMEOUT(cashBookRow() != before, 1000);
        qInfo().noquote() << "Cash Book before:" << before << "after:" << cashBookRow();
        DestroyForms();
    }

    // An office's own book: made on the server by its database user, who
    // owns it, and used by a desk as that user.
    void bookMadeOnTheServerByItsUser()
    {
        const QString database = server.dataFolder() + QStringLiteral("Office.FDB");
        auto deployment = [&](TestBook &b) {
            QFile file(b.path(QStringLiteral("Deployment.ini")));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QStringLiteral("[Deployment]\nDatabasePassword=%1\n[Server]\nHost=%2\nPort=%3\nDatabase=%4\n"
                                      "User=%5\n")
                           .arg(server.userPassword(), server.host())
                           .arg(server.port())
                           .arg(database, server.user())
                           .toUtf8());
        };
        TestBook folder;
        deployment(folder);
        const ToolRun made = run(QStringLiteral(QUORBEL_MAKEDB), {QStringLiteral("--server"), folder.folder()});
        QVERIFY2(made.exitCode == 0, qPrintable(made.out + made.err));
        QVERIFY(QFileInfo::exists(database));
        // A book that exists is never made again.
        QCOMPARE(run(QStringLiteral(QUORBEL_MAKEDB), {QStringLiteral("--server"), folder.folder()}).exitCode, 1);

        OpenBook desk(deployment);
        QVERIFY(desk.data->SQLConnection.connected());
        QCOMPARE(desk.scalar(QStringLiteral("select trim(MON$OWNER) from MON$DATABASE")).toString(), server.user());
        desk.addAccount(QStringLiteral("Sales"), 0);
        QVERIFY(postIncome(desk, 3));
        QUORBEL_VERIFY_BOOK(desk.data->SQLConnection);
    }
};

QUORBEL_TEST_MAIN(TestServed)
#include "tst_served.moc"
