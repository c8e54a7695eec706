#include "EngineFixture.h"

#include "AuditTrail.h"
#include "BookCopies.h"
#include "BookInvariants.h"
#include "Deployment.h"

#include <cmath>
#include <limits>

namespace {

TDateTime at(int y, int m, int d)
{
    return DateTimeFromQDate(QDate(y, m, d));
}

// A small book with one of everything the changes touch: an income in
// "Food", a debtor in "Rice" below it, a cheque of hers and a second user.
struct AuditBook : EngineBook
{
    int bank = 0;
    int sales = 0;
    int plain = 0;
    int other = 0;
    int food = 0;
    int rice = 0;
    int income = 0;
    int dora = 0;

    AuditBook()
    {
        TAccounting &a = e();
        bank = addAccount("Bank", 2, 0, 1000);
        sales = addAccount("Sales", 0);
        QVERIFY(a.AddNewCategoryType("Plain", ""));
        QVERIFY(a.AddNewCategoryType("Other", ""));
        plain = scalar("select CATEGORY_TYPE_ID from CATEGORY_TYPES where TEXT = 'Plain'").toInt();
        other = scalar("select CATEGORY_TYPE_ID from CATEGORY_TYPES where TEXT = 'Other'").toInt();
        QVERIFY(a.AddCategory("Food", -1, plain));
        food = scalar("select CATEGORY_ID from CATEGORIES where CATEGORY_TEXT = 'Food'").toInt();
        QVERIFY(a.AddCategory("Rice", food, plain));
        rice = scalar("select CATEGORY_ID from CATEGORIES where CATEGORY_TEXT = 'Rice'").toInt();
        QVERIFY(a.PostIncome(bank, sales, food, 0, 0, 100, at(2024, 3, 1), "INV-1", false));
        income = lastJournalId();
        QVERIFY(
            a.Add_Debtor_or_Creditor("Dora", at(2024, 1, 1), at(2024, 6, 1), at(2024, 5, 1), 500, rice, bank, true));
        dora = scalar("select DEB_CRE_ID from DEBTORS_AND_CREDITORS where NAME = 'Dora'").toInt();
        QVERIFY(a.Add_Pending_Cheque(at(2024, 2, 1), at(2024, 1, 20), 200, "CHQ-1", "", dora));
        exec("insert into MULTIUSER (USERNAME, USERPASS, USERTYPE) values ('Ann', '80426', 1)");
    }

    int lastAuditId() { return scalar("select coalesce(max(AUDIT_ID), 0) from AUDIT_LOG").toInt(); }

    // The trail rows after `afterId`, one text each, ids of this book's
    // rows written as %Bank, %Sales, %Food, %Rice, %Plain, %Other, %Income.
    QStringList trail(int afterId)
    {
        Query &q = run(
            "select OPERATION, JOURNAL_ID, ACC_ID, SUBJECT, BEFORE_TEXT, AFTER_TEXT from AUDIT_LOG "
            "where AUDIT_ID > :After order by AUDIT_ID",
            {{"After", afterId}});
        QStringList rows;
        for (const auto &row : q.rows().rows) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            rows << cells.join(u'|');
        }
        return rows;
    }

    QString withIds(QString text) const
    {
        const std::pair<const char *, int> ids[] = {{"%Income", income}, {"%Bank", bank}, {"%Sales", sales},
                                                    {"%Food", food},     {"%Rice", rice}, {"%Plain", plain},
                                                    {"%Other", other}};
        for (const auto &[name, id] : ids)
            text.replace(QString::fromLatin1(name), QString::number(id));
        return text;
    }

    // The books as stored, users and category types included.
    QString everything()
    {
        QStringList out{snapshot()};
        for (const char *sql : {"select USERNAME, USERPASS, USERTYPE from MULTIUSER order by USERNAME",
                                "select CATEGORY_ID, CATEGORY_TYPE_ID from CATEGORIES order by CATEGORY_ID",
                                "select ACC_ID, FLAGS from ACCOUNTS order by ACC_ID"}) {
            Query &q = run(QString::fromLatin1(sql));
            for (const auto &row : q.rows().rows) {
                QStringList cells;
                for (const QVariant &v : row)
                    cells << v.toString();
                out << cells.join(u'|');
            }
        }
        return out.join(u'\n');
    }
};

} // namespace

class TestAudit : public QObject
{
    Q_OBJECT

private slots:
    // Each kind of change writes its rows in the transaction of the change:
    // a trail that cannot be written stops the change, and once it can, the
    // change leaves exactly its rows, stamped with the user and the time.
    void everyChangeLeavesItsRows_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("postsDataChanged");
        QTest::addColumn<QStringList>("rows");

        QTest::newRow("amount") << "amount" << true
                                << QStringList{"Change Amount|%Income|<null>|Sales to Bank|100.00|120.00"};
        QTest::newRow("date") << "date" << true
                              << QStringList{"Change Date|%Income|<null>|Sales to Bank|2024-03-01|2024-04-02"};
        QTest::newRow("category")
            << "category" << true
            << QStringList{"Change Category|%Income|<null>|Sales to Bank|Food (id %Food)|Rice (id %Rice)"};
        QTest::newRow("undone") << "undone" << true
                                << QStringList{
                                       "Undone|%Income|<null>|Sales to Bank|Type: Income; Date: 2024-03-01; "
                                       "Category: Food (id %Food); Invoice No.: INV-1; VAT account: none; "
                                       "User: Administrator; Postings: Sales (id %Sales): -100.00, Bank (id "
                                       "%Bank): 100.00|"};
        // One row per category, the deepest first.
        QTest::newRow("delete category")
            << "delete category" << true
            << QStringList{
                   "Delete Category|<null>|<null>|Rice|Rice (id %Rice), under Food (id %Food)|Deleted; 1 "
                   "entry and 1 debtor or creditor moved to Uncategorized (id 1)",
                   "Delete Category|<null>|<null>|Food|Food (id %Food)|Deleted; 1 entry and 0 debtors or "
                   "creditors moved to Uncategorized (id 1)"};
        QTest::newRow("category type") << "category type" << true
                                       << QStringList{
                                              "Category Type|<null>|<null>|Food|Plain (id %Plain)|Other (id %Other)"};
        QTest::newRow("debt raised") << "debt raised" << true
                                     << QStringList{"Debtor or Creditor Balance|%New|%Bank|Dora|500.00|700.00"};
        QTest::newRow("debt paid") << "debt paid" << true
                                   << QStringList{"Debtor or Creditor Balance|%New|%Bank|Dora|500.00|200.00"};
        QTest::newRow("cheque status") << "cheque status" << true
                                       << QStringList{"Cheque Status|<null>|<null>|CHQ-1|On Hand|Deposited"};
        QTest::newRow("cheque realized") << "cheque realized" << true
                                         << QStringList{"Debtor or Creditor Balance|%New|%Bank|Dora|500.00|300.00",
                                                        "Cheque Status|%New|%Bank|CHQ-2|On Hand|Realized"};
        QTest::newRow("user added") << "user added" << false << QStringList{"User Added|<null>|<null>|Ben||User"};
        QTest::newRow("password changed")
            << "password changed" << false << QStringList{"Password Changed|<null>|<null>|Ann||"};
    }

    void everyChangeLeavesItsRows()
    {
        QFETCH(QString, change);
        QFETCH(bool, postsDataChanged);
        QFETCH(QStringList, rows);

        AuditBook b;
        TAccounting &e = b.e();
        BookInvariants::Options book;
        book.openings = {{b.bank, 1000}};
        LoggedUserName = QStringLiteral("Auditor Al");
        auto perform = [&] {
            if (change == "amount")
                return e.ChangeAmount(b.income, 120);
            if (change == "date")
                return e.ChangeDate(b.income, at(2024, 4, 2));
            if (change == "category")
                return e.ChangeCategory(b.income, b.rice);
            if (change == "undone")
                return e.UndoTransaction(b.income);
            if (change == "delete category")
                return e.DeleteCategories(b.food);
            if (change == "category type")
                return e.SetCategoryType(b.food, b.other);
            if (change == "debt raised")
                return e.Update_Debtor_or_Creditor("Dora", at(2024, 1, 1), at(2024, 6, 1), at(2024, 5, 1), 700, b.rice,
                                                   b.bank, true);
            if (change == "debt paid")
                return e.Cre_Deb_Transaction(b.dora, b.bank, at(2024, 4, 1), 300, "R-1");
            if (change == "cheque status")
                return e.Update_Cheque(at(2024, 2, 1), at(2024, 1, 20), at(2024, 2, 3), 200, "CHQ-1", "CHQ-1", "",
                                       b.dora, 1, b.bank);
            if (change == "cheque realized")
                return e.Update_Cheque(at(2024, 2, 1), at(2024, 1, 20), at(2024, 2, 3), 200, "CHQ-1", "CHQ-2", "",
                                       b.dora, 2, b.bank);
            if (change == "user added")
                return e.AddUser("Ben", "Ben-Secret-1", 1);
            return e.ChangePassword("Ann", "Ann-Secret-2");
        };

        const QString books = b.everything();
        const int lastRow = b.lastAuditId();
        b.run("create exception E_TRAIL_FULL 'the trail cannot take a row'");
        b.run(
            "create trigger T_TRAIL_FULL for AUDIT_LOG active before insert position 0 as begin "
            "exception E_TRAIL_FULL; end");
        b.events.reset();
        QVERIFY(!perform());
        QCOMPARE(e.LastAccountingError.ErrorMessage, QStringLiteral("We are unable to perform the last action."));
        QVERIFY2(e.LastAccountingError.DatabaseMessage.contains("the trail cannot take a row"),
                 qPrintable(e.LastAccountingError.DatabaseMessage));
        QCOMPARE(b.everything(), books);
        QCOMPARE(b.lastAuditId(), lastRow);
        QCOMPARE(b.events.takeDataChanged(), 0);

        b.run("drop trigger T_TRAIL_FULL");
        const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY2(perform(), qPrintable(e.LastAccountingError.ErrorMessage));
        const QDateTime end = QDateTime::currentDateTime().addSecs(1);
        QCOMPARE(b.events.takeDataChanged(), postsDataChanged ? 1 : 0);
        QUORBEL_VERIFY_BOOK(AppData->SQLConnection, book);

        QStringList expected;
        for (const QString &row : std::as_const(rows))
            expected << b.withIds(row).replace("%New", QString::number(b.lastJournalId()));
        QCOMPARE(b.trail(lastRow), expected);
        Query &q = b.run("select USERNAME, CHANGED_AT from AUDIT_LOG where AUDIT_ID > :After", {{"After", lastRow}});
        for (q.first(); !q.eof(); q.next()) {
            QCOMPARE(q.text("USERNAME"), QStringLiteral("Auditor Al"));
            const QDateTime changedAt = q.value("CHANGED_AT").toDateTime();
            QVERIFY2(changedAt >= start && changedAt <= end, qPrintable(changedAt.toString(Qt::ISODate)));
        }
    }

    // The operations' own checks: each refuses with its message, writes
    // nothing and leaves no trail.
    void refusals_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");

        QTest::newRow("amount zero") << "amount zero"
                                     << "Enter a Valid Amount.";
        QTest::newRow("amount not a number") << "amount nan"
                                             << "Enter a Valid Amount.";
        QTest::newRow("date out of range") << "date out of range"
                                           << "Enter a valid Date.";
        QTest::newRow("amount of a debt") << "amount of a debt"
                                          << "Cannot Change this Transaction.";
        QTest::newRow("date of a debt") << "date of a debt"
                                        << "Cannot Change this Transaction.";
        QTest::newRow("undo a debt") << "undo a debt"
                                     << "Cannot Delete this Transaction.";
        QTest::newRow("amount of no entry") << "amount of no entry"
                                            << "Cannot Change this Transaction.";
        QTest::newRow("category of no entry") << "category of no entry"
                                              << "Cannot Change this Transaction.";
        QTest::newRow("undo no entry") << "undo no entry"
                                       << "Cannot Delete this Transaction.";
        QTest::newRow("delete uncategorized") << "delete uncategorized"
                                              << "Cannot Delete \"Uncategorized\" category.";
        QTest::newRow("delete without uncategorized")
            << "delete without uncategorized"
            << "Cannot delete Categories. Please add a category named \"Uncategorized\".";
        QTest::newRow("delete a loop") << "delete a loop"
                                       << "We are unable to perform the last action.";
        QTest::newRow("type of no category") << "type of no category"
                                             << "Please select a category.";
        QTest::newRow("user by a limited user") << "user by a limited user"
                                                << "Only an Administrator can add Users.";
        QTest::newRow("user without a password") << "user without a password"
                                                 << "Please enter the Username and the Password.";
        QTest::newRow("user that exists") << "user that exists"
                                          << "This User already Exists.";
        QTest::newRow("user name too long") << "user name too long"
                                            << "The user name can be at most 100 characters long.";
        QTest::newRow("password of another") << "password of another"
                                             << "You can change only your own Password.";
        QTest::newRow("blank password") << "blank password"
                                        << "Please enter the Username and the new Password.";
        QTest::newRow("password of no user") << "password of no user"
                                             << "This User not found.";
    }

    void refusals()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);

        AuditBook b;
        TAccounting &e = b.e();
        const int debt = b.lastJournalId();
        if (change == "delete without uncategorized")
            b.exec("update CATEGORIES set CATEGORY_TEXT = 'Misc' where CATEGORY_ID = 1");
        if (change == "delete a loop")
            b.exec("update CATEGORIES set PARENT_CATEGORY = :Rice where CATEGORY_ID = :Food",
                   {{"Rice", b.rice}, {"Food", b.food}});
        const QString books = b.everything();
        const int lastRow = b.lastAuditId();
        b.events.reset();

        auto perform = [&] {
            if (change == "amount zero")
                return e.ChangeAmount(b.income, 0);
            if (change == "amount nan")
                return e.ChangeAmount(b.income, std::numeric_limits<double>::quiet_NaN());
            if (change == "date out of range")
                return e.ChangeDate(b.income, MaxValidDateTime + 1);
            if (change == "amount of a debt")
                return e.ChangeAmount(debt, 50);
            if (change == "date of a debt")
                return e.ChangeDate(debt, at(2024, 2, 2));
            if (change == "undo a debt")
                return e.UndoTransaction(debt);
            if (change == "amount of no entry")
                return e.ChangeAmount(debt + 100, 50);
            if (change == "category of no entry")
                return e.ChangeCategory(debt + 100, b.food);
            if (change == "undo no entry")
                return e.UndoTransaction(debt + 100);
            if (change == "delete uncategorized")
                return e.DeleteCategories(1);
            if (change == "delete without uncategorized" || change == "delete a loop")
                return e.DeleteCategories(b.food);
            if (change == "type of no category")
                return e.SetCategoryType(b.rice + 100, b.other);
            if (change == "user by a limited user") {
                LoggedUserType = 1;
                return e.AddUser("Ben", "Ben-Secret-1", 1);
            }
            if (change == "user without a password")
                return e.AddUser("Ben", "   ", 1);
            if (change == "user that exists")
                return e.AddUser("Ann", "Ann-Secret-2", 0);
            if (change == "user name too long")
                return e.AddUser(QString(101, u'B'), "Ben-Secret-1", 0);
            if (change == "password of another") {
                LoggedUserName = QStringLiteral("Ann");
                LoggedUserType = 1;
                return e.ChangePassword("Administrator", "Mine-Now-3");
            }
            if (change == "blank password")
                return e.ChangePassword("Ann", " ");
            return e.ChangePassword("Nobody", "Nobody-4");
        };
        QVERIFY(!perform());
        LoggedUserType = 0;
        QCOMPARE(e.LastAccountingError.ErrorMessage, message);
        if (change == "delete a loop")
            QVERIFY(e.LastAccountingError.DatabaseMessage.contains("refer back"));
        QCOMPARE(b.everything(), books);
        QCOMPARE(b.lastAuditId(), lastRow);
        QCOMPARE(b.events.takeDataChanged(), 0);
    }

    // What changes nothing leaves no row, and a limited user may change
    // their own password.
    void unchangedValuesLeaveNoRow()
    {
        AuditBook b;
        TAccounting &e = b.e();
        const int lastRow = b.lastAuditId();
        b.events.reset();
        QVERIFY(e.SetCategoryType(b.food, b.plain));
        QVERIFY(e.Update_Debtor_or_Creditor("Dora", at(2024, 1, 1), at(2024, 7, 1), at(2024, 5, 1), 500, b.rice, b.bank,
                                            true));
        QVERIFY(e.Update_Cheque(at(2024, 2, 9), at(2024, 1, 20), at(2024, 2, 3), 200, "CHQ-1", "CHQ-1", "kept", b.dora,
                                0, b.bank));
        QVERIFY(e.SetAccountFlags(b.sales, 3));
        QCOMPARE(b.scalar("select FLAGS from ACCOUNTS where ACC_ID = :Id", {{"Id", b.sales}}).toInt(), 3);
        QCOMPARE(b.events.takeDataChanged(), 4);
        QCOMPARE(b.trail(lastRow), QStringList());

        LoggedUserName = QStringLiteral("Ann");
        LoggedUserType = 1;
        QVERIFY(e.ChangePassword("Ann", "Ann-Own-5"));
        LoggedUserType = 0;
        QCOMPARE(b.trail(lastRow), QStringList{"Password Changed|<null>|<null>|Ann||"});
    }

    // The deletion moves a range of entries at a time and says how far it
    // has come after each, ending at the total.
    void deletionTellsItsProgress()
    {
        AuditBook b;
        QList<QPair<int, int>> steps;
        QVERIFY(b.e().DeleteCategories(b.rice, [&](int done, int total) { steps.append({done, total}); }));
        QCOMPARE(steps, (QList<QPair<int, int>>{{1, 1}}));
        QCOMPARE(b.count("JOURNAL", "CATEGORY_ID = 1"), 1);
        QCOMPARE(b.count("DEBTORS_AND_CREDITORS", "CATEGORY_ID = 1"), 1);
    }

    // Passwords and their hashes never reach the trail.
    void trailHoldsNoPassword()
    {
        AuditBook b;
        QVERIFY(b.e().AddUser("Ben", "Ben-Secret-1", 0));
        QVERIFY(b.e().ChangePassword("Ben", "Ben-Secret-2"));
        const QString trail = b.trail(0).join(u'\n');
        QVERIFY(!trail.contains("Secret"));
        QVERIFY(!trail.contains("$argon2"));
        QVERIFY(b.scalar("select USERPASS from MULTIUSER where USERNAME = 'Ben'").toString().startsWith("$argon2"));
    }

    // Nothing edits or deletes a row, and no row is written outside the
    // transaction of a change.
    void trailCannotBeEdited()
    {
        AuditBook b;
        QVERIFY(b.e().AddUser("Ben", "Ben-Secret-1", 0));
        QVERIFY_THROWS_EXCEPTION(DbError, b.exec("update AUDIT_LOG set SUBJECT = 'Eve'"));
        QVERIFY_THROWS_EXCEPTION(DbError, b.exec("delete from AUDIT_LOG"));
        QCOMPARE(b.trail(0), QStringList{"User Added|<null>|<null>|Ben||Administrator"});
        QVERIFY_THROWS_EXCEPTION(
            DbError, AuditTrail::Record(AppData->SQLConnection, {AuditTrail::Undone, {}, {}, "Eve", {}, {}}));
        QCOMPARE(b.count("AUDIT_LOG"), 1);
    }

    // A book made before the trail gets it when the engine is created, with
    // its refusal of changes, and keeps everything it held.
    void olderBookGetsTheTrail()
    {
        EngineBook b(false, [](TestBook &files) {
            DbConnection db;
            db.setDatabase(files.path(RealDatabaseFileName));
            db.setPassword(ReadDeployment(files.folder()).DatabasePassword);
            Query q(db);
            for (const char *sql :
                 {"drop trigger AUDIT_LOG_KEEP", "drop table AUDIT_LOG", "drop exception AUDIT_LOG_READ_ONLY",
                  "insert into ACCOUNTS (ACC_NAME, ACC_TYPE, ACC_BALANCE, FLAGS) values ('Old Bank', 2, 75, 0)"}) {
                q.setSql(QString::fromLatin1(sql));
                q.exec();
            }
            db.close();
            QString reason;
            QVERIFY2(IsBookFile(files.path(RealDatabaseFileName), reason), qPrintable(reason));
        });
        QVERIFY(!StartupFailed);
        QCOMPARE(b.count("RDB$RELATIONS", "RDB$RELATION_NAME = 'AUDIT_LOG'"), 1);
        QCOMPARE(b.balance(b.accountId("Old Bank")), 75.0);
        QCOMPARE(b.count("RDB$INDICES", "RDB$RELATION_NAME = 'AUDIT_LOG' and RDB$INDEX_NAME starting with 'IX_'"), 4);

        QVERIFY(b.e().AddUser("Ann", "Ann-Secret-1", 1));
        QCOMPARE(b.count("AUDIT_LOG", "OPERATION = 'User Added' and SUBJECT = 'Ann'"), 1);
        QVERIFY_THROWS_EXCEPTION(DbError, b.exec("update AUDIT_LOG set SUBJECT = 'x'"));
        QVERIFY_THROWS_EXCEPTION(DbError, b.exec("delete from AUDIT_LOG"));
        QCOMPARE(b.count("AUDIT_LOG"), 1);
    }
};

QUORBEL_TEST_MAIN(TestAudit)
#include "tst_audit.moc"
