/*
 * Runs the report tool as a separate process against a book holding sixty sales of today, and
 * checks what it writes and what it says. The book is built once in initTestCase and then closed,
 * so the tool can open it. Each test passes the book's folder with --program-folder and reads the
 * exit code, stdout and stderr through runTool. The cases cover PDF page counts, refusal of bad
 * options with code 2, spreadsheet, CSV and ledger output, refusal with code 1 to write over a
 * file of the books, and owner-only permissions on exports.
 */
#include "BookCopies.h"
#include "BookFixture.h"
#include "Globals.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

int pdfPageCount(const QByteArray &pdf)
{
    // Counts page objects: each has /Type /Page, while page tree nodes have /Type /Pages, which
    // the [^s] shuts out. Latin-1 keeps each byte as one character, so binary streams cannot shift
    // the count.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

struct Run
{
    // Stays -1 unless the process ends normally; a crash also yields -1.
    int exitCode = -1;
    QString out;
    QString err;
};

Run runTool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(QUORBEL_REPORT_TOOL), args);
    // Waits at most a minute before reading both streams. An abnormal exit becomes -1, so it never
    // passes for success or for the codes 1 and 2 the tests expect.
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
}

// The arguments that write the accounts in a format, or the ledger.
QStringList formatArgs(const QString &format)
{
    // The ledger is a report of its own and takes no --format; the tool refuses one for it.
    if (format == u"ledger")
        return {"--report", "ledger"};
    return {"--report", "accounts", "--format", format};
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
    void writesSpreadsheetsCsvAndTheLedger_data();
    void writesSpreadsheetsCsvAndTheLedger();
    void neverWritesOverAFileOfTheBooks_data();
    void neverWritesOverAFileOfTheBooks();
    void exportsAreTheOwnersOnly_data();
    void exportsAreTheOwnersOnly();

private:
    // The book all tests share; after setup it is used only for its folder and file paths.
    std::unique_ptr<OpenBook> m_book;
    // Today's date as yyyy-MM-dd, the form that --from and --to accept.
    QString m_today;
};

// 60 sales of today: three pages of the transactions report.
void TestReportTool::initTestCase()
{
    m_book = std::make_unique<OpenBook>();
    m_today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QVERIFY(m_book->engine->AddAccount(QStringLiteral("Sales"), 0, 0, 0, 0));
    const int sales = m_book->accountId(QStringLiteral("Sales"));
    // The sales are written as alice, and the row for bob expects a single page.
    LoggedUserName = QStringLiteral("alice");
    // Amounts run 10, 20, … 600, summing to 10 × 1830 = 18300, the cash book balance the ledger
    // case checks.
    for (int i = 1; i <= 60; ++i)
        QVERIFY(m_book->engine->PostIncome(CashBookAccID, sales, 1, 0, 0, 10.0 * i, Today(),
                                           QStringLiteral("INV-%1").arg(i), false));
    // The tool opens the book in a process of its own.
    m_book->close();
}

void TestReportTool::writesPdf_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("pages");
    QTest::newRow("transactions of a day")
        << QStringList{"--report", "transactions", "--from", m_today, "--to", m_today} << 3;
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
    // Any earlier report is removed so a file left by a previous row cannot pass the checks.
    QFile::remove(file);
    const Run run = runTool(args + QStringList{"--output", file, "--program-folder", m_book->book.folder()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The tool states the path and page count on stdout, and the same count must then be found in
    // the file itself.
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
    QTest::newRow("unknown extension") << QStringList{"--report", "accounts", "--output", "bad.txt"}
                                       << "--format is needed for bad.txt";
    QTest::newRow("unknown format") << QStringList{"--report", "accounts", "--format", "doc"}
                                    << "--format must be pdf, xlsx or csv";
    QTest::newRow("format of the ledger")
        << QStringList{"--report", "ledger", "--format", "csv"} << "plain-text journal";
    QTest::newRow("ledger backwards") << QStringList{"--report", "ledger", "--from", "2024-02-01", "--to", "2024-01-01"}
                                      << "--from must not be after --to";
}

void TestReportTool::refusesBadOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // Rows that name their own --output or --program-folder keep them: "no output" gives an empty
    // path, "no book" a folder without a book.
    if (!args.contains(QStringLiteral("--output")))
        args << QStringLiteral("--output") << m_book->book.path(QStringLiteral("bad.pdf"));
    if (!args.contains(QStringLiteral("--program-folder")))
        args << QStringLiteral("--program-folder") << m_book->book.folder();
    const Run run = runTool(args);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // A refused run must leave no file at the default output path.
    QVERIFY(!QFile::exists(m_book->book.path(QStringLiteral("bad.pdf"))));
}

void TestReportTool::writesSpreadsheetsCsvAndTheLedger_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QString>("said");
    // The format follows the extension in any case, as .CSV shows, unless --format names one. xlsx
    // is a zip archive, hence PK; CSV starts with a byte-order mark and the quoted title; the
    // ledger starts with its comment line. said is text stdout must hold after the path.
    QTest::newRow("xlsx by the extension")
        << QStringList{"--report", "accounts"} << "accounts.xlsx" << QByteArray("PK") << "rows";
    QTest::newRow("csv by the extension") << QStringList{"--report", "incexp-accounts"} << "incexp.CSV"
                                          << QByteArray("\xEF\xBB\xBF\"Incomings and Expenses\"") << "rows";
    QTest::newRow("format over the extension")
        << QStringList{"--report", "transactions", "--format", "csv"} << "transactions.txt"
        << QByteArray("\xEF\xBB\xBF\"Transactions Summary Report\"") << "rows";
    QTest::newRow("ledger") << QStringList{"--report", "ledger"} << "books.journal" << QByteArray("; Quorbel journal")
                            << "journal from " + m_today + " to " + m_today;
}

void TestReportTool::writesSpreadsheetsCsvAndTheLedger()
{
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    QFETCH(QByteArray, start);
    QFETCH(QString, said);
    const QString path = m_book->book.path(file);
    const Run run = runTool(args + QStringList{"--output", path, "--program-folder", m_book->book.folder()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.startsWith(path + QStringLiteral(": ")) && run.out.contains(said), qPrintable(run.out));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().startsWith(start));
    // hledger must be on the PATH; its flat balance of the cash book has to equal the 18300.00
    // worked out in initTestCase.
    if (file.endsWith(QStringLiteral(".journal"))) {
        QProcess hledger;
        hledger.start(QStringLiteral("hledger"),
                      {QStringLiteral("-f"), path, QStringLiteral("balance"), QStringLiteral("--flat"),
                       QStringLiteral("Assets:Cash:Cash Book")});
        QVERIFY(hledger.waitForFinished(60000));
        QVERIFY2(hledger.exitCode() == 0, hledger.readAllStandardError().constData());
        // Sixty sales of 10 to 600 into the cash book.
        QVERIFY2(hledger.readAllStandardOutput().contains("18300.00  Assets:Cash:Cash Book"),
                 "the cash book's balance");
    }
}

void TestReportTool::neverWritesOverAFileOfTheBooks_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("target");
    // The database, Deployment.ini and a symbolic link to the database are each tried as the path
    // of a PDF.
    for (const char *target : {"Database.FDB", "Deployment.ini", "a link to the book"})
        QTest::addRow("pdf over %s", target) << "pdf" << target;
    // The other formats went through the export's file already.
    for (const char *format : {"xlsx", "csv", "ledger"})
        QTest::addRow("%s over Database.FDB", format) << format << "Database.FDB";
}

// Whatever name is given, the tool writes no export over a file of the
// books: it fails, saying why, and the file is as it was.
void TestReportTool::neverWritesOverAFileOfTheBooks()
{
    QFETCH(QString, format);
    QFETCH(QString, target);
    QString file = m_book->book.path(target);
    QString output = file;
    // Here file is the database and output a link named after the format. An old link is removed
    // first, since QFile::link does not replace an existing file.
    if (target == u"a link to the book") {
        file = m_book->book.path(QStringLiteral("Database.FDB"));
        output = m_book->book.path(QStringLiteral("link.") + format);
        QFile::remove(output);
        QVERIFY(QFile::link(file, output));
    }
    QFile before(file);
    QVERIFY(before.open(QIODevice::ReadOnly));
    // Contents are taken before the run so they can be compared afterwards.
    const QByteArray content = before.readAll();
    before.close();
    const Run run = runTool(formatArgs(format)
                            + QStringList{"--output", output, "--program-folder", m_book->book.folder()});
    // Code 1 here, unlike the 2 given for refused options.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("a file of the books")), qPrintable(run.err));
    if (file.endsWith(QStringLiteral(".FDB"))) {
        // The tool opens the book, which moves its header's counters: the
        // same size, and still the book.
        QCOMPARE(QFileInfo(file).size(), content.size());
        QString reason;
        QVERIFY2(IsBookFile(file, reason), qPrintable(reason));
    } else {
        QFile after(file);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QVERIFY(after.readAll() == content);
    }
    // The link must be left as a link, not replaced by a regular file holding the export.
    if (output != file)
        QVERIFY(QFileInfo(output).isSymLink());
}

void TestReportTool::exportsAreTheOwnersOnly_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("replaces");
    QTest::newRow("a new pdf") << "pdf" << false;
    QTest::newRow("a pdf over one all could read") << "pdf" << true;
    QTest::newRow("a new xlsx") << "xlsx" << false;
    QTest::newRow("a ledger over one all could read") << "ledger" << true;
}

// An export holds the books' figures: readable by its owner only whatever
// the umask, also where it replaces a file others could read.
void TestReportTool::exportsAreTheOwnersOnly()
{
    QFETCH(QString, format);
    QFETCH(bool, replaces);
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("export.") + format);
    // Creates an older export readable by group and others, so the check below shows a replaced
    // file does not keep those bits.
    if (replaces) {
        QFile old(output);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("older export");
        old.close();
        QVERIFY(QFile::setPermissions(output,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                          | QFileDevice::ReadOther));
    }
    // The tool starts with this process's umask: none at all.
    const mode_t mask = ::umask(0);
    const Run run = runTool(formatArgs(format)
                            + QStringList{"--output", output, "--program-folder", m_book->book.folder()});
    ::umask(mask);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // ReadUser and WriteUser describe the current user, who owns the file here, so they are masked
    // out. What remains must be read and write for the owner only, with nothing for group, others
    // or execution.
    QCOMPARE(QFile::permissions(output) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QUORBEL_TEST_MAIN(TestReportTool)
#include "tst_reporttool.moc"
