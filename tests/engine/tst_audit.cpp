#include "EngineFixture.h"

#include "AuditTrail.h"
#include "BookCopies.h"
#include "Deployment.h"

class TestAudit : public QObject
{
    Q_OBJECT

private slots:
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

        b.exec(
            "insert into AUDIT_LOG (CHANGED_AT, OPERATION, SUBJECT) values (current_timestamp, 'User Added', "
            "'Ann')");
        QVERIFY_THROWS_EXCEPTION(DbError, b.exec("update AUDIT_LOG set SUBJECT = 'x'"));
        QVERIFY_THROWS_EXCEPTION(DbError, b.exec("delete from AUDIT_LOG"));
        QCOMPARE(b.count("AUDIT_LOG", "SUBJECT = 'Ann'"), 1);
    }
};

QUORBEL_TEST_MAIN(TestAudit)
#include "tst_audit.moc"
