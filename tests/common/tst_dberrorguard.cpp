#include "BookFixture.h"
#include "DbErrorGuard.h"

#include <stdexcept>

namespace {

// What reaches Qt's message handler while it lives, with its category.
struct LogRecorder
{
    struct Line
    {
        QtMsgType type;
        QString category;
        QString text;
    };
    static inline QList<Line> lines;
    QtMessageHandler previous;

    LogRecorder()
    {
        lines.clear();
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            lines.append({type, QString::fromLatin1(context.category), text});
        });
    }
    ~LogRecorder() { qInstallMessageHandler(previous); }
};

} // namespace

class TestDbErrorGuard : public QObject
{
    Q_OBJECT

private slots:
    // The user reads the database's own text, the log keeps it under the
    // windows' category, and the caller learns that the work stopped. The
    // transaction the work opened has rolled back before the box shows.
    void failureIsShownAndLogged()
    {
        OpenBook b;
        const int accounts = b.count("ACCOUNTS");
        QList<MessageRecorder::Message> shown;
        bool inTransactionWhenShown = true;
        int accountsWhenShown = -1;
        const MessageHandler previous = SetMessageHandler([&](MessageKind kind, const QString &text) {
            inTransactionWhenShown = AppData->SQLConnection.inTransaction();
            accountsWhenShown = b.count("ACCOUNTS");
            shown.append({kind, text});
            return true;
        });

        bool finished = false;
        bool ok = true;
        {
            LogRecorder log;
            ok = GuardDb([&] {
                Transaction t(AppData->SQLConnection);
                b.exec("insert into ACCOUNTS (ACC_NAME, ACC_TYPE) values ('Half Done', 2)");
                b.exec("select * from NO_SUCH_TABLE");
                t.commit();
                finished = true;
            });
            // The database layer logs the failed statement too, under its own category.
            QList<LogRecorder::Line> windowLines;
            for (const LogRecorder::Line &logged : std::as_const(LogRecorder::lines))
                if (logged.category == QStringLiteral("quorbel.ui"))
                    windowLines << logged;
            QCOMPARE(windowLines.size(), 1);
            const LogRecorder::Line &line = windowLines.first();
            QCOMPARE(line.type, QtWarningMsg);
            QCOMPARE(line.category, QStringLiteral("quorbel.ui"));
            QVERIFY2(line.text.startsWith("database failure in a window: ") && line.text.contains("NO_SUCH_TABLE"),
                     qPrintable(line.text));
        }
        SetMessageHandler(previous);

        QVERIFY(!ok);
        QVERIFY(!finished);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().kind, MessageKind::Error);
        QVERIFY2(shown.first().text.contains("NO_SUCH_TABLE"), qPrintable(shown.first().text));
        QVERIFY(!inTransactionWhenShown);
        QCOMPARE(accountsWhenShown, accounts);
    }

    void workThatGoesThroughIsQuiet()
    {
        OpenBook b;
        MessageRecorder messages;
        LogRecorder log;
        int accounts = 0;
        QVERIFY(GuardDb([&] { accounts = b.count("ACCOUNTS"); }));
        QVERIFY(accounts >= 4);
        QVERIFY(messages.messages.isEmpty());
        for (const LogRecorder::Line &line : std::as_const(LogRecorder::lines))
            QVERIFY2(line.type == QtDebugMsg || line.type == QtInfoMsg, qPrintable(line.text));
    }

    // Anything but a database failure is not the windows' to answer.
    void otherFailuresPassThrough()
    {
        MessageRecorder messages;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, GuardDb([] { throw std::logic_error("not the database"); }));
        QVERIFY(messages.messages.isEmpty());
    }
};

QUORBEL_TEST_MAIN(TestDbErrorGuard)
#include "tst_dberrorguard.moc"
