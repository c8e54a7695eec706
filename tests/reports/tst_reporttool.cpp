#include "BookFixture.h"
#include "Globals.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

int pdfPageCount(const QByteArray &pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run runTool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(QUORBEL_REPORT_TOOL), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

} // namespace

class TestReportTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writesPdf_data();
    void writesPdf();
    void refusesBadOptions_data();
    void refusesBadOptions();

private:
    std::unique_ptr<OpenBook> m_book;
    QString m_today;
};

// 60 sales of today: three pages of the transactions report.
void TestReportTool::initTestCase()
{
    m_book = std::make_unique<OpenBook>();
    m_today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QVERIFY(m_book->engine->AddAccount(QStringLiteral("Sales"), 0, 0, 0, 0));
    const int sales = m_book->accountId(QStringLiteral("Sales"));
    LoggedUserName = QStringLiteral("alice");
    for (int i = 1; i <= 60; ++i)
        QVERIFY(m_book->engine->PostIncome(CashBookAccID, sales, 1, 0, 0, 10.0 * i, Today(), QStringLiteral("INV-%1").arg(i),
                                           false));
    // The tool opens the book in a process of its own.
    m_book->close();
}

void TestReportTool::writesPdf_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("pages");
    QTest::newRow("transactions of a day") << QStringList{"--report", "transactions", "--from", m_today, "--to", m_today} << 3;
    QTest::newRow("transactions of another user") << QStringList{"--report", "transactions", "--user", "bob"} << 1;
    QTest::newRow("accounts") << QStringList{"--report", "accounts"} << 1;
    QTest::newRow("cash accounts") << QStringList{"--report", "accounts", "--account-types", "3"} << 1;
    QTest::newRow("incomings and expenses by account") << QStringList{"--report", "incexp-accounts"} << 1;
    QTest::newRow("incomings and expenses by category") << QStringList{"--report", "incexp-categories"} << 1;
}

void TestReportTool::writesPdf()
{
    QFETCH(QStringList, args);
    QFETCH(int, pages);
    const QString file = m_book->book.path(QStringLiteral("report.pdf"));
    QFile::remove(file);
    const Run run = runTool(args + QStringList{"--output", file, "--program-folder", m_book->book.folder()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out.trimmed(), QStringLiteral("%1: %2 pages").arg(file).arg(pages));
    QFile pdf(file);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    QVERIFY(bytes.startsWith("%PDF-"));
    QVERIFY(bytes.trimmed().endsWith("%%EOF"));
    QCOMPARE(pdfPageCount(bytes), pages);
}

void TestReportTool::refusesBadOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown kind") << QStringList{"--report", "profit"} << "--report must be one of";
    QTest::newRow("no output") << QStringList{"--report", "accounts", "--output", ""} << "--output";
    QTest::newRow("bad date") << QStringList{"--report", "transactions", "--from", "31/01/2024"} << "yyyy-mm-dd";
    QTest::newRow("bad type code") << QStringList{"--report", "accounts", "--account-types", "2,9"} << "codes 0 to 4";
    QTest::newRow("no book") << QStringList{"--report", "accounts", "--demo", "--program-folder", "/nonexistent"}
                             << "There is no book";
}

void TestReportTool::refusesBadOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    if (!args.contains(QStringLiteral("--output")))
        args << QStringLiteral("--output") << m_book->book.path(QStringLiteral("bad.pdf"));
    if (!args.contains(QStringLiteral("--program-folder")))
        args << QStringLiteral("--program-folder") << m_book->book.folder();
    const Run run = runTool(args);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(!QFile::exists(m_book->book.path(QStringLiteral("bad.pdf"))));
}

QUORBEL_TEST_MAIN(TestReportTool)
#include "tst_reporttool.moc"
