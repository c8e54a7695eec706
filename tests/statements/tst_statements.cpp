/*
 * Tests the reading of bank statements from OFX and CSV files, the proposals the matcher makes for
 * each line against the book, the booking and reconciling of an account, the import window, the
 * transactions view and the separate import tool. Most tests build a StatementBook with a bank
 * account opened at 1000 and pass an already read TStatementFile to its import method, which
 * fingerprints and proposes the lines, lets a callback change the proposals and books the result.
 * The data-driven reader test keeps each file it reads in m_readFiles, and readFilesBookedOnce,
 * declared after it, books those files, so it only has work when it runs after that test. The tool
 * tests close the book and run the tool as a process of its own against the book's folder.
 */
#include "BookFixture.h"
#include "BookInvariants.h"
#include "CsvStatementReader.h"
#include "Formats.h"
#include "FrameTransSmry.h"
#include "Globals.h"
#include "ImportStatement.h"
#include "OfxStatementReader.h"
#include "SettingsFile.h"
#include "StatementFiles.h"
#include "StatementMatcher.h"
#include "StatementReading.h"
#include "StatementStore.h"
#include "WidgetsGrid.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

TDateTime at(int y, int m, int d)
{
    return DateTimeFromQDate(QDate(y, m, d));
}

// The comma dialect keeps every default of TCsvMapping and also reads the balance from the fourth
// column, the Balance column of decemberCommaCsv.
TCsvMapping commaMapping()
{
    TCsvMapping m;
    m.BalanceColumn = 4;
    return m;
}

// These settings match decemberSemicolonCsv: semicolons, a decimal comma, day-first dates and two
// skipped rows for its title line and its header.
TCsvMapping semicolonMapping()
{
    TCsvMapping m;
    m.Delimiter = u';';
    m.DecimalSeparator = u',';
    m.DateFormat = QStringLiteral("dd.MM.yyyy");
    m.SkipRows = 2;
    m.BalanceColumn = 4;
    return m;
}

// A book with a bank account opened at 1000, an income and two expense
// accounts and the debtor Dora Baker.
struct StatementBook : OpenBook
{
    // The fields are ids that the constructor fills in: the four accounts, the Uncategorized
    // category and the debtor.
    int bank = 0;
    int sales = 0;
    int office = 0;
    int phone = 0;
    int category = 0;
    int dora = 0;

    StatementBook()
    {
        // The bank opens with 1000, the opening that the book checks at the end of several tests
        // are given.
        bank = addAccount(QStringLiteral("Bank"), 2, 0, 1000);
        sales = addAccount(QStringLiteral("Sales"), 0);
        office = addAccount(QStringLiteral("Office"), 1);
        phone = addAccount(QStringLiteral("Phone"), 1);
        category = scalar(QStringLiteral("select CATEGORY_ID from CATEGORIES where CATEGORY_TEXT = 'Uncategorized'"))
                       .toInt();
        // The debtor starts with a balance of 500; the December import's payment of 300 leaves
        // 200.
        if (!engine->Add_Debtor_or_Creditor(QStringLiteral("Dora Baker"), at(2026, 10, 1), at(2027, 1, 1),
                                            at(2026, 12, 1), 500, category, CashBookAccID, true))
            qFatal("no debtor");
        // The book holds only this debtor, so its id needs no condition.
        dora = scalar(QStringLiteral("select DEB_CRE_ID from DEBTORS_AND_CREDITORS")).toInt();
    }

    // Phone Co, booked from an earlier statement to the Phone account.
    TStatementLineBooking bookPhoneCoInOctober()
    {
        TStatementLineBooking earlier;
        earlier.kind = TStatementLineBooking::Expense;
        earlier.Fingerprint = QStringLiteral("ofx:OCT-1");
        earlier.Date = QDate(2026, 10, 20);
        earlier.Amount = -19.5;
        earlier.Payee = QStringLiteral("Phone Co");
        earlier.OtherAccID = phone;
        earlier.CategoryID = category;
        // A one-line statement closing on 31 October is booked without a closing balance;
        // afterwards the payee is known to the matcher, and a new line of 20 October for -19.50
        // looks imported before.
        if (!engine->BookStatement({bank, QDate(2026, 10, 31), std::nullopt, QString(), {earlier}}))
            qFatal("the earlier statement was not booked");
        return earlier;
    }

    QList<TLineProposal> propose(QList<TStatementLine> &lines)
    {
        // Fingerprints are assigned before proposing, because lines imported before are recognized
        // by them.
        AssignFingerprints(bank, lines);
        return TStatementMatcher(AppData->SQLConnection).propose(bank, lines);
    }

    // Reads, proposes, lets `decide` change the proposals, books what is ready.
    TStatementBooked import(const TStatementFile &read, const std::function<void(QList<TLineProposal> &)> &decide = {})
    {
        // The file is copied because proposing writes fingerprints into the lines; the caller's
        // file stays as read and can be imported again.
        TStatementFile file = read;
        QList<TLineProposal> proposals = propose(file.Lines);
        if (decide)
            decide(proposals);
        TStatementBooked done;
        // The booking is built from the lines and the proposals as decided; a failure stops the
        // run and prints both the engine's message and the database's message.
        if (!engine->BookStatement(
                StatementBookingOf(bank, file, QStringLiteral("/tmp/s.ofx"), file.Lines, proposals, {}), &done))
            qFatal("booking failed: %s %s", qPrintable(engine->LastAccountingError.ErrorMessage),
                   qPrintable(engine->LastAccountingError.DatabaseMessage));
        return done;
    }

    // Opens the book again after close().
    void reopen()
    {
        // New app data and a new engine are made and the globals are pointed at them, since the
        // code under test reaches the book through AppData and Accounting.
        data = std::make_unique<TAppData>();
        AppData = data.get();
        MainWindowHandle = &events;
        engine = std::make_unique<TAccounting>();
        Accounting = engine.get();
    }

    // The snapshot holds the row counts of the journal, statement, trail and debtor tables and the
    // bank balance; two equal snapshots show that a step changed none of them.
    QString counts()
    {
        QStringList out;
        for (const char *table : {"JOURNAL", "POSTINGS", "STATEMENTS", "STATEMENT_LINES", "RECONCILED", "AUDIT_LOG",
                                  "DEB_CRE_TRANSACTIONS"})
            out << QStringLiteral("%1=%2").arg(QString::fromLatin1(table)).arg(count(QString::fromLatin1(table)));
        out << QStringLiteral("bank=%1").arg(balance(bank));
        return out.join(u' ');
    }
};

// Writes novemberOfx into the folder and reads it; a refusal stops the whole run with the reader's
// error.
TStatementFile readOfx(const QTemporaryDir &dir)
{
    TStatementFile file;
    QString error;
    if (!ReadOfxStatement(
            StatementFiles::write(QDir(dir.path()), QStringLiteral("nov.ofx"), StatementFiles::novemberOfx()), file,
            error))
        qFatal("%s", qPrintable(error));
    return file;
}

// Each dialect has its own file name, so both can be written into one folder.
TStatementFile readCsv(const QTemporaryDir &dir, bool semicolon)
{
    TStatementFile file;
    QString error;
    const QString path = StatementFiles::write(
        QDir(dir.path()), semicolon ? QStringLiteral("dec-de.csv") : QStringLiteral("dec.csv"),
        semicolon ? StatementFiles::decemberSemicolonCsv() : StatementFiles::decemberCommaCsv());
    if (!ReadCsvStatement(path, semicolon ? semicolonMapping() : commaMapping(), file, error))
        qFatal("%s", qPrintable(error));
    return file;
}

struct Run
{
    // -1 stands for a tool that did not end normally.
    int exitCode = -1;
    QString out;
    QString err;
};

// The tool is given up to 60 seconds; a crash gives exit code -1, and both outputs are read after
// it has ended.
Run runImport(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(QUORBEL_IMPORT_TOOL), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// An OFX statement whose transactions start on line 16, as a bank writes it;
// `tail` closes the list and the file.
const QByteArray kOfxTail = "</BANKTRANLIST>\r\n<LEDGERBAL><BALAMT>1190.50<DTASOF>20261130</LEDGERBAL>\r\n"
                            "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";

QByteArray ofxFile(const QByteArray &transactions, const QByteArray &tail = kOfxTail)
{
    const QByteArray november = StatementFiles::novemberOfx();
    // The November file is cut at its first <STMTTRN>, so the given transactions take the place of
    // its four.
    return november.left(november.indexOf("<STMTTRN>")) + transactions + tail;
}

QByteArray ofxLine(const QByteArray &amount, const QByteArray &date, const QByteArray &id,
                   const QByteArray &name = "Acme Ltd")
{
    return "<STMTTRN><TRNTYPE>OTHER<DTPOSTED>" + date + "<TRNAMT>" + amount + "<FITID>" + id + "<NAME>" + name
        + "</STMTTRN>\r\n";
}

// A CSV statement whose one line is line 2.
QByteArray csvFile(const QByteArray &line)
{
    return "Date,Amount,Description\r\n" + line + "\r\n";
}

// Many lines of one bank, each new to the book.
QByteArray manyLinesOfx(int count)
{
    // Amounts run from -1.25 to -97.25 (i % 97 + 1), payees from Shop 0 to Shop 49, all dated 5
    // November; the ids M0, M1, … keep every line apart.
    QByteArray lines;
    for (int i = 0; i < count; ++i)
        lines += ofxLine(QByteArray::number(-(i % 97 + 1)) + ".25", "20261105", "M" + QByteArray::number(i),
                         "Shop " + QByteArray::number(i % 50));
    return ofxFile(lines);
}

Run runImportWithInput(const QStringList &args, const QByteArray &input)
{
    QProcess p;
    p.start(QStringLiteral(QUORBEL_IMPORT_TOOL), args);
    // The input is written and the channel closed, so a tool reading a password meets the end of
    // its input after it.
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TestStatements : public QObject
{
    Q_OBJECT

    QList<TStatementFile> m_readFiles; // the malformed files that are read

private slots:
    void ofxReadsLinesBalanceAndDuplicateId()
    {
        QTemporaryDir dir;
        TStatementFile file = readOfx(dir);
        // Four lines are read, the last a second copy of NOV-3.
        QCOMPARE(file.Lines.size(), 4);
        QCOMPARE(file.Lines.at(0).Date, QDate(2026, 11, 5));
        QCOMPARE(file.Lines.at(0).Amount, 250.0);
        QCOMPARE(file.Lines.at(0).Payee, QStringLiteral("Acme Ltd"));
        QCOMPARE(file.Lines.at(0).Description, QStringLiteral("Invoice INV-1"));
        // Reference comes from CHECKNUM, Payee from NAME and Description from MEMO.
        QCOMPARE(file.Lines.at(2).Reference, QStringLiteral("77"));
        QCOMPARE(file.Lines.at(2).Payee, QStringLiteral("Phone Co"));
        QCOMPARE(file.ClosingBalance.value_or(0), 1190.50);
        QCOMPARE(file.ClosingDate, QDate(2026, 11, 30));
        // An OFX fingerprint is "ofx:" followed by the FITID, so both NOV-3 lines share one; only
        // the second copy is flagged, and the first stays bookable.
        AssignFingerprints(7, file.Lines);
        QCOMPARE(file.Lines.at(1).Fingerprint, QStringLiteral("ofx:NOV-2"));
        QVERIFY(!file.Lines.at(2).DuplicateInFile);
        QVERIFY(file.Lines.at(3).DuplicateInFile);
    }

    // Both dialects give the same lines, so they share fingerprints: a file
    // overlapping one imported before is known line by line.
    void csvDialectsReadAlike()
    {
        QTemporaryDir dir;
        TStatementFile comma = readCsv(dir, false);
        TStatementFile semicolon = readCsv(dir, true);
        QCOMPARE(comma.Lines.size(), 5);
        QCOMPARE(semicolon.Lines.size(), 5);
        // Both files close on 6 December at 265, though that balance stands on the last line of
        // the comma file and on the first line of the newest-first semicolon file.
        QCOMPARE(comma.ClosingBalance.value_or(0), 265.0);
        QCOMPARE(semicolon.ClosingBalance.value_or(0), 265.0);
        QCOMPARE(comma.ClosingDate, QDate(2026, 12, 6));
        QCOMPARE(semicolon.ClosingDate, QDate(2026, 12, 6));
        // The quoted "-1,200.00" keeps its grouping comma inside the quotes and reads as -1200.
        QCOMPARE(comma.Lines.at(2).Amount, -1200.0);
        AssignFingerprints(3, comma.Lines);
        AssignFingerprints(3, semicolon.Lines);
        QStringList a;
        QStringList b;
        for (const TStatementLine &l : std::as_const(comma.Lines))
            a << l.Fingerprint;
        for (const TStatementLine &l : std::as_const(semicolon.Lines))
            b << l.Fingerprint;
        // Sorting both lists before comparing ignores the reversed order of the semicolon file.
        QCOMPARE(QSet<QString>(a.begin(), a.end()).size(), 5); // the two coffees differ by their order
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        QCOMPARE(a, b);
    }

    // Debit and credit in columns of their own, a payee column and text in
    // Latin-1, as some banks write them.
    void csvDebitCreditAndLatin1()
    {
        QTemporaryDir dir;
        // The file is tab-separated, and the payee of its first line is written in Latin-1.
        const QString path = StatementFiles::write(QDir(dir.path()), QStringLiteral("dc.csv"),
                                                   "Date\tPayee\tText\tDebit\tCredit\tRef\n"
                                                   "03/12/2026\tB\xe4"
                                                   "ckerei\tBread\t12.40\t\tR1\n"
                                                   "04/12/2026\tAcme\tRefund\t\t5.00\tR2\n"
                                                   "05/12/2026\tBank\tFee\t-1.00\t\t\n");
        TCsvMapping m;
        m.Delimiter = u'\t';
        m.DateFormat = QStringLiteral("dd/MM/yyyy");
        m.PayeeColumn = 2;
        m.DescriptionColumn = 3;
        // With AmountColumn 0, amounts come from the Debit column (4) and the Credit column (5).
        m.AmountColumn = 0;
        m.DebitColumn = 4;
        m.CreditColumn = 5;
        m.ReferenceColumn = 6;
        // The mapping must survive a round trip through its text form.
        QVERIFY(TCsvMapping::fromText(m.toText()));
        TStatementFile file;
        QString error;
        QVERIFY2(ReadCsvStatement(path, m, file, error), qPrintable(error));
        QCOMPARE(file.Lines.size(), 3);
        // A debit of 12.40 reads as -12.4 and a credit of 5.00 as 5.0, while a debit already
        // written as -1.00 stays -1.0.
        QCOMPARE(file.Lines.at(0).Amount, -12.4);
        QCOMPARE(file.Lines.at(0).Payee, QStringLiteral("B\u00e4ckerei"));
        // text() joins payee and description with " - ".
        QCOMPARE(file.Lines.at(0).text(), QStringLiteral("B\u00e4ckerei - Bread"));
        QCOMPARE(file.Lines.at(0).Reference, QStringLiteral("R1"));
        QCOMPARE(file.Lines.at(1).Amount, 5.0);
        QCOMPARE(file.Lines.at(2).Amount, -1.0);
        // Without a balance column there is no closing balance, and the closing date is that of
        // the last line, 5 December.
        QVERIFY(!file.ClosingBalance);
        QCOMPARE(file.ClosingDate, QDate(2026, 12, 5));
    }

    void unreadableFilesSayWhy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        // The missing case writes nothing: its path names gone.csv in the empty temporary folder.
        QTest::newRow("missing") << QString() << QByteArray() << QStringLiteral("Cannot read");
        QTest::newRow("not ofx") << QStringLiteral("x.ofx") << QByteArray("hello\n") << QStringLiteral("not an OFX");
        QTest::newRow("bad date") << QStringLiteral("x.csv") << QByteArray("Date,Amount,Text\n2026-13-40,1.00,x\n")
                                  << QStringLiteral("Line 2: \"2026-13-40\" is not a date");
        QTest::newRow("bad amount") << QStringLiteral("x.csv") << QByteArray("Date,Amount,Text\n2026-12-01,abc,x\n")
                                    << QStringLiteral("Line 2: \"abc\" is not an amount");
        QTest::newRow("only header") << QStringLiteral("x.csv") << QByteArray("Date,Amount,Text\n")
                                     << QStringLiteral("holds no statement lines");
    }

    void unreadableFilesSayWhy()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = name.isEmpty() ? dir.filePath(QStringLiteral("gone.csv"))
                                            : StatementFiles::write(QDir(dir.path()), name, content);
        TStatementFile file;
        QString error;
        // The extension decides the reader; CSV files are read with the default mapping of date,
        // amount and text in comma-separated columns.
        const bool ok = path.endsWith(QStringLiteral(".ofx")) ? ReadOfxStatement(path, file, error)
                                                              : ReadCsvStatement(path, TCsvMapping(), file, error);
        QVERIFY(!ok);
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    void amountsAndMappingText()
    {
        // -1 marks a refused amount; none of the accepted amounts below is -1 cent.
        auto cents = [](const char *text, QChar decimal) {
            qint64 value = 0;
            QString why;
            return ReadStatementAmount(QString::fromUtf8(text), decimal, true, value, why) ? value : qint64(-1);
        };
        // "1.234,50" with a decimal comma gives 123450 cents; brackets and a trailing minus make
        // an amount negative, and the currency sign and the spaces are passed over.
        QCOMPARE(cents("1.234,50", u','), 123450);
        QCOMPARE(cents("(12.50)", u'.'), -1250);
        QCOMPARE(cents("12,50-", u','), -1250);
        QCOMPARE(cents("€ -3,00", u','), -300);
        QCOMPARE(cents("1 234,56 €", u','), 123456);
        QCOMPARE(cents("1'234.56", u'.'), 123456);
        // With a decimal point, "1.2.3" has two points and "1,23,456.00" has a group of two
        // digits, so both are refused.
        QCOMPARE(cents("1.2.3", u'.'), -1);
        QCOMPARE(cents("1,23,456.00", u'.'), -1);
        const TCsvMapping m = semicolonMapping();
        const auto back = TCsvMapping::fromText(m.toText());
        QVERIFY(back);
        QCOMPARE(back->toText(), m.toText());
        // A text like this one is refused, and fromText gives no mapping.
        QVERIFY(!TCsvMapping::fromText(QStringLiteral("date=0\namount=2")));
    }

    // Every value of a bank file is read exactly as the bank wrote it, or
    // the file is refused naming the line; read twice, a file gives the same
    // lines or the same refusal.
    void malformedFilesRefusedOrReadExactly_data()
    {
        QTest::addColumn<bool>("ofx");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("refused"); // what the refusal says, with its line; empty when read
        // Amounts are compared in whole cents, so no row depends on how a double compares.
        QTest::addColumn<qint64>("cents");    // the first line's amount when read
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");

        const QDate nov5(2026, 11, 5);
        auto ofxRefused = [](const char *name, const QByteArray &amount, const QByteArray &date, const char *why) {
            QTest::newRow(name) << true << ofxFile(ofxLine(amount, date, name)) << QString::fromUtf8(why) << qint64(0)
                                << QDate() << QString();
        };
        auto ofxRead = [&](const char *name, const QByteArray &amount, const QByteArray &date, qint64 cents,
                           const QDate &day) {
            QTest::newRow(name) << true << ofxFile(ofxLine(amount, date, name)) << QString() << cents << day
                                << QStringLiteral("Acme Ltd");
        };
        // Hexadecimal, grouped and exponent forms are refused in OFX, although the CSV row "csv
        // grouped" below reads 1,234.56.
        ofxRefused("ofx hex", "0x10", "20261105", "Line 16: \"0x10\" is not an amount");
        ofxRefused("ofx grouped", "1,234.56", "20261105", "Line 16: \"1,234.56\" is not an amount");
        ofxRefused("ofx exponent", "1e308", "20261105", "Line 16: \"1e308\" is not an amount");
        ofxRefused("ofx too large", "99999999999999999999999.99", "20261105", "more than the book holds to the cent");
        // 10000000000000.00 is refused while 9999999999999.99, that is 999999999999999 cents, is
        // read further down, so the largest amount accepted is one cent below 10^13.
        ofxRefused("ofx over the limit", "10000000000000.00", "20261105", "more than the book holds to the cent");
        // Three decimals are refused only when the third is not zero: "+12.340" below reads as
        // 1234 cents.
        ofxRefused("ofx fractions of cents", "12.345", "20261105", "Line 16: \"12.345\" has more than two decimals");
        ofxRefused("ofx no amount", "", "20261105", "Line 16: the transaction has no amount (TRNAMT)");
        ofxRefused("ofx month 13", "5.00", "20261399", "Line 16: \"20261399\" is not a real date");
        ofxRefused("ofx 29 February", "5.00", "20270229", "Line 16: \"20270229\" is not a real date");
        ofxRefused("ofx empty date", "5.00", "", "Line 16: the transaction has no date (DTPOSTED)");
        ofxRefused("ofx yesterday", "5.00", "yesterday", "Line 16: \"yesterday\" is not an OFX date");
        ofxRefused("ofx nine digits", "5.00", "100001231", "Line 16: \"100001231\" is not an OFX date");
        // 31 December of year 99 is a real date but lies outside the accepted range, while 1
        // January 1600 and 31 December 9999 are read.
        ofxRefused("ofx year 99", "5.00", "00991231", "0099-12-31 lies outside the dates the program accepts");
        ofxRead("ofx cents", "-19.50", "20261105", -1950, nov5);
        ofxRead("ofx trailing zeros", "+12.340", "20261105", 1234, nov5);
        ofxRead("ofx decimal comma", "12,50", "20261105", 1250, nov5);
        ofxRead("ofx the largest amount", "9999999999999.99", "20261105", 999999999999999, nov5);
        // The time and zone after the date are dropped: 23:30 at -5 hours stays 5 November.
        ofxRead("ofx time and zone", "7.00", "20261105233000.000[-5:EST]", 700, nov5);
        ofxRead("ofx year 1600", "7.01", "16000101", 701, QDate(1600, 1, 1));
        ofxRead("ofx last day", "7.02", "99991231", 702, QDate(9999, 12, 31));
        // "-0.00" reads as 0 cents; such a line moves no money.
        ofxRead("ofx zero", "-0.00", "20261106", 0, QDate(2026, 11, 6));

        const QByteArray two = ofxLine("12.00", "20261105", "CUT-1") + ofxLine("1234.56", "20261106", "CUT-2");
        const QByteArray whole = ofxFile(two);
        QTest::newRow("ofx cut in an amount")
            << true << whole.left(whole.indexOf("1234.56") + 2)
            << "Line 17: the file ends inside the transaction that starts here" << qint64(0) << QDate() << QString();
        QTest::newRow("ofx without its end")
            << true << ofxFile(two, "</BANKTRANLIST>\r\n</STMTRS></STMTTRNRS></BANKMSGSRSV1>\r\n")
            << "Line 11: the file ends before <OFX> opened here is closed" << qint64(0) << QDate() << QString();
        QTest::newRow("ofx list never closed")
            << true << ofxFile(two, "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n")
            << "Line 15: <BANKTRANLIST> opened here is never closed" << qint64(0) << QDate()
            << QString();
        QTest::newRow("ofx stray end tag") << true << ofxFile(two + "</STMTTRN>\r\n")
                                           << "Line 18: </STMTTRN> closes no element that is open" << qint64(0)
                                           << QDate() << QString();
        QTest::newRow("ofx no amount tag")
            << true << ofxFile("<STMTTRN><TRNTYPE>OTHER<DTPOSTED>20261105<FITID>N1</STMTTRN>\r\n")
            << "Line 16: the transaction has no amount (TRNAMT)" << qint64(0) << QDate() << QString();
        QTest::newRow("ofx bad closing balance")
            << true
            << ofxFile(ofxLine("1.00", "20261105", "B1"),
                       "</BANKTRANLIST>\r\n<LEDGERBAL><BALAMT>1.5E3<DTASOF>20261130</LEDGERBAL>\r\n"
                       "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n")
            << "Line 18: \"1.5E3\" is not an amount" << qint64(0) << QDate() << QString();
        QTest::newRow("ofx nested 50000 deep")
            << true << ofxFile(ofxLine("1.00", "20261105", "D1") + QByteArray("<A>").repeated(50000))
            << "Line 17: elements nest deeper than 32 levels here" << qint64(0) << QDate() << QString();
        // The bytes come from a fixed formula, the same on every run, so this refusal can be
        // repeated.
        QByteArray noise(300000, '\0');
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = static_cast<char>((i * 7919 + 13) % 251);
        QTest::newRow("ofx random bytes") << true << ofxFile(ofxLine("1.00", "20261105", "R1") + noise)
                                          << "text stands outside any element's value" << qint64(0) << QDate() << QString();
        QTest::newRow("ofx value of 2 MB")
            << true << ofxFile(ofxLine("1.00", "20261105", "V1", QByteArray(2 * 1024 * 1024, 'x')))
            << "Line 16: the value of <NAME> is longer than any OFX value" << qint64(0) << QDate() << QString();
        // Escape and bell are dropped, and the Latin-1 é reads as é under CHARSET:1252.
        QTest::newRow("ofx escape and bell")
            << true << ofxFile(ofxLine("3.00", "20261105", "E1", "Caf\xe9 \x1b[2J\x1b[31mShop\x07"))
            << QString() << qint64(300) << nov5 << QStringLiteral("Caf\u00e9 [2J[31mShop");
        // libofx keeps 96 bytes of a name: the last whole character stays.
        QTest::newRow("ofx 4-byte characters cut")
            << true
            << ofxFile(ofxLine("4.00", "20261105", "W1", "Caf\xc3\xa9 " + QByteArray("\xf0\x9f\x98\x80").repeated(30)))
                   .replace("CHARSET:1252", "CHARSET:NONE")
                   .replace("ENCODING:USASCII", "ENCODING:UTF-8")
            << QString() << qint64(400) << nov5 << QStringLiteral("Caf\u00e9 ") + QString(22, u'x');

        auto csvRefused = [](const char *name, const QByteArray &line, const char *why) {
            QTest::newRow(name) << false << csvFile(line) << QString::fromUtf8(why) << qint64(0) << QDate()
                                << QString();
        };
        auto csvRead = [](const char *name, const QByteArray &line, qint64 cents, const QDate &day,
                          const QString &text) {
            QTest::newRow(name) << false << csvFile(line) << QString() << cents << day << text;
        };
        // Exponents and letters anywhere in a CSV amount are refused.
        csvRefused("csv exponent", "2026-12-01,1e308,a", "Line 2: \"1e308\" is not an amount");
        csvRefused("csv letter O", "2026-12-01,1O.00,b", "Line 2: \"1O.00\" is not an amount");
        csvRefused("csv letters inside", "2026-12-01,12abc34,c", "Line 2: \"12abc34\" is not an amount");
        csvRefused("csv exponent E", "2026-12-01,1.5E3,d", "Line 2: \"1.5E3\" is not an amount");
        // Under the default decimal point, "1.234,56" belongs to the comma dialect, and "12,5" has
        // a group of one digit after its comma; both are refused.
        csvRefused("csv comma dialect under the point", "2026-12-01,\"1.234,56\",e",
                   "Line 2: \"1.234,56\" is not an amount");
        csvRefused("csv badly grouped", "2026-12-01,\"12,5\",f", "Line 2: \"12,5\" is not an amount");
        csvRefused("csv fractions of cents", "2026-12-01,12.345,g", "Line 2: \"12.345\" has more than two decimals");
        csvRefused("csv too large", "2026-12-01,99999999999999999999999.99,h", "more than the book holds");
        csvRefused("csv 30 February", "2026-02-30,1.00,i", "Line 2: \"2026-02-30\" is not a date");
        csvRefused("csv year 99", "0099-12-31,1.00,j", "0099-12-31 lies outside the dates the program accepts");
        // A year of three digits does not fit the default date format and is refused as no date.
        csvRefused("csv year of three digits", "926-12-01,1.00,k", "Line 2: \"926-12-01\" is not a date");
        // A quoted grouped amount reads as 123456 cents, and one in brackets as -1250.
        csvRead("csv grouped", "2026-12-01,\"1,234.56\",grouped", 123456, QDate(2026, 12, 1), "grouped");
        csvRead("csv brackets", "2026-12-01,(12.50),brackets", -1250, QDate(2026, 12, 1), "brackets");
        csvRead("csv year 1600", "1600-01-01,2.00,old", 200, QDate(1600, 1, 1), "old");
        csvRead("csv last day", "9999-12-31,2.01,late", 201, QDate(9999, 12, 31), "late");
        csvRead("csv zero", "2026-12-02,-0.00,nothing", 0, QDate(2026, 12, 2), "nothing");
        // Escape, bell, the trailing space and the byte 0x9B are all absent from the expected text
        // "Bar]0;owned".
        csvRead("csv control characters", "2026-12-03,1.50,\"Bar\x1b]0;owned\x07 \x9b\"", 150, QDate(2026, 12, 3),
                "Bar]0;owned");
        QTest::newRow("csv quote left open") << false
                                             << QByteArray("Date,Amount,Description\r\n2026-12-01,1.00,ok\r\n"
                                                           "2026-12-02,2.00,\"open\r\n2026-12-03,3.00,merged\r\n")
                                             << "Line 3: a quote opened here is never closed" << qint64(0) << QDate()
                                             << QString();
        // The first line is UTF-8 and the second Latin-1; both must read as Café, which is checked
        // for the second line below.
        QTest::newRow("csv mixed encodings")
            << false << QByteArray("Date,Amount,Description\r\n2026-12-04,1.00,Caf\xc3\xa9\r\n2026-12-05,2.00,Caf\xe9\r\n")
            << QString() << qint64(100) << QDate(2026, 12, 4) << QStringLiteral("Caf\u00e9");
    }

    void malformedFilesRefusedOrReadExactly()
    {
        QFETCH(bool, ofx);
        QFETCH(QByteArray, content);
        QFETCH(QString, refused);
        QFETCH(qint64, cents);
        QFETCH(QDate, date);
        QFETCH(QString, text);

        QTemporaryDir dir;
        const QString path = StatementFiles::write(QDir(dir.path()), ofx ? QStringLiteral("s.ofx") : QStringLiteral("s.csv"),
                                                   content);
        TCsvMapping mapping;
        auto read = [&](TStatementFile &file, QString &error) {
            return ofx ? ReadOfxStatement(path, file, error) : ReadCsvStatement(path, mapping, file, error);
        };
        TStatementFile first;
        TStatementFile second;
        QString error;
        QString again;
        // A file read twice must give the same result and the same error text.
        const bool ok = read(first, error);
        QCOMPARE(read(second, again), ok);
        QCOMPARE(again, error);
        if (!refused.isEmpty()) {
            QVERIFY2(!ok, qPrintable(QStringLiteral("read %1 lines").arg(first.Lines.size())));
            QVERIFY2(error.contains(refused), qPrintable(error));
            // A refusal quotes bytes from the file, yet no control character may appear in its
            // text.
            for (const QChar c : std::as_const(error))
                QVERIFY(c.category() != QChar::Other_Control);
            return;
        }
        QVERIFY2(ok, qPrintable(error));
        const TStatementLine &line = first.Lines.at(0);
        QCOMPARE(Cents(line.Amount), cents);
        QCOMPARE(line.Date, date);
        // An expected text holding x is compared only before its first x: in the 4-byte row, 96
        // bytes minus the 6 of "Café " leaves 90, room for 22 whole characters of 4 bytes, which
        // the 22 x stand for.
        if (text.contains(u'x'))
            QCOMPARE(line.text().left(text.indexOf(u'x')), text.left(text.indexOf(u'x')));
        else
            QCOMPARE(line.text(), text);
        // A cut text ends on a whole character.
        QVERIFY(!line.text().contains(QChar::ReplacementCharacter));
        // The text never ends on the first half of a surrogate pair.
        QVERIFY(!line.text().back().isHighSurrogate());
        // Only the mixed-encodings row has "Caf\xe9" at the end of a line.
        if (content.contains("Caf\xe9\r\n"))
            QCOMPARE(first.Lines.at(1).Description, QStringLiteral("Caf\u00e9"));
        // Each file read is kept for readFilesBookedOnce.
        m_readFiles << first;
    }

    // The files read above, each booked twice into one book: once in the
    // books, the balances whole.
    void readFilesBookedOnce()
    {
        if (m_readFiles.isEmpty())
            QSKIP("runs on the files malformedFilesRefusedOrReadExactly read");
        StatementBook b;
        // Income goes to Sales and everything else to Office, under Uncategorized, so every
        // proposal has an account and a category.
        auto decide = [&](QList<TLineProposal> &p) {
            for (TLineProposal &one : p) {
                one.OtherAccID = one.kind == TStatementLineBooking::Income ? b.sales : b.office;
                one.CategoryID = b.category;
            }
        };
        for (const TStatementFile &file : std::as_const(m_readFiles)) {
            const TStatementBooked once = b.import(file, decide);
            // Only lines that move money count: the zero rows read 0 cents and book nothing, so
            // the first import books or matches exactly the other lines.
            qsizetype moving = 0;
            for (const TStatementLine &l : std::as_const(file.Lines))
                moving += Cents(l.Amount) != 0 ? 1 : 0;
            QCOMPARE(once.Booked + once.Matched, moving);
            const QString after = b.counts();
            // The second import of the same file books nothing and leaves every count as it was.
            const TStatementBooked twice = b.import(file, decide);
            QCOMPARE(twice.Booked + twice.Matched, 0);
            QCOMPARE(b.counts(), after);
        }
        QUORBEL_VERIFY_BOOK(AppData->SQLConnection, BookInvariants::Options{.openings = {{b.bank, 1000}}});
    }

    // The tool refuses a damaged file naming the line, prints "[booked]" only
    // for what a commit booked, books as whoever runs it, says plainly that
    // the program holds the book and ends within a second of a request to
    // end, booking nothing; the book stays as it was through all of it.
    void toolRefusesBooksAsItsUserAndEndsOnRequest()
    {
        QTemporaryDir dir;
        const QDir files(dir.path());
        const QString cut = StatementFiles::write(files, QStringLiteral("cut.ofx"),
                                                  StatementFiles::novemberOfx().left(StatementFiles::novemberOfx().indexOf("-19.50") + 4));
        const QString open = StatementFiles::write(
            files, QStringLiteral("open.csv"), "Date,Amount,Description\r\n2026-12-01,1.00,ok\r\n2026-12-02,2.00,\"open\r\n");
        const QString ofx = StatementFiles::write(files, QStringLiteral("nov.ofx"), StatementFiles::novemberOfx());
        const QString csv = StatementFiles::write(files, QStringLiteral("dec.csv"), StatementFiles::decemberCommaCsv());
        // The 25000 lines keep the tool reading through the two-second wait below.
        const QString slow = StatementFiles::write(files, QStringLiteral("slow.ofx"), manyLinesOfx(25000));
        StatementBook b;
        // An income of 250 on 4 November and an expense of 40 on 10 November give two November
        // lines entries to match.
        QVERIFY(b.engine->PostIncome(b.bank, b.sales, b.category, 0, 0, 250, at(2026, 11, 4), "INV-1", false));
        QVERIFY(b.engine->PostExpense(b.bank, b.office, b.category, 1, 0, 40, at(2026, 11, 10), "", false));
        // The mapping is saved on the Sales account, so the bank has none of its own.
        QVERIFY(b.engine->SaveStatementMapping(QStringLiteral("Comma"), b.sales, commaMapping().toText()));
        // The user Clerk is added with the password given on standard input further down.
        QVERIFY(b.engine->AddUser(QStringLiteral("Clerk"), QStringLiteral("s3cret"), 1));
        b.exec(QStringLiteral("create exception E_INJECTED 'injected failure'"));
        // The trigger raises E_INJECTED when a statement line is inserted into a statement that
        // already has one, so any booking of two lines or more fails at its second.
        b.exec(QStringLiteral(
            "create trigger T_INJECTED for STATEMENT_LINES active before insert position 0 as begin "
            "if (exists(select 1 from STATEMENT_LINES where STATEMENT_ID = new.STATEMENT_ID)) then exception "
            "E_INJECTED; end"));
        // The snapshot is taken before the book is closed so that the tool can open it.
        const QString before = b.counts();
        b.close();
        const QStringList book{QStringLiteral("--program-folder"), b.book.folder(), QStringLiteral("--account"),
                               QStringLiteral("Bank")};

        Run run = runImport(book + QStringList{"--file", cut});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("Line 18: the file ends inside the transaction that starts here")),
                 qPrintable(run.err));
        run = runImport(book + QStringList{"--file", open, "--mapping", "Comma"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("Line 3: a quote opened here is never closed")), qPrintable(run.err));
        // The booking fails at its second line: no line is said to be booked.
        run = runImport(book + QStringList{"--file", ofx});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("Nothing was booked")), qPrintable(run.err));
        // Both lines the tool would book are reported as not booked.
        QCOMPARE(run.out.count(QStringLiteral("[not booked]")), 2);
        QVERIFY(!run.out.contains(QStringLiteral("[booked]")));

        // A request to end while libofx reads a long file.
        QProcess slowRun;
        slowRun.start(QStringLiteral(QUORBEL_IMPORT_TOOL), book + QStringList{"--file", slow});
        QVERIFY(slowRun.waitForStarted());
        QTest::qWait(2000);
        QCOMPARE(slowRun.state(), QProcess::Running);
        QElapsedTimer ending;
        ending.start();
        // terminate sends SIGTERM; the tool must end within a second, normally, with exit code 128
        // + 15, saying nothing was booked.
        slowRun.terminate();
        QVERIFY(slowRun.waitForFinished(5000));
        const qint64 endedIn = ending.elapsed();
        qInfo("the tool ended %lld ms after SIGTERM", endedIn);
        QVERIFY2(endedIn < 1000, qPrintable(QString::number(endedIn)));
        QCOMPARE(slowRun.exitStatus(), QProcess::NormalExit);
        QCOMPARE(slowRun.exitCode(), 128 + 15);
        QVERIFY(QString::fromUtf8(slowRun.readAllStandardError()).contains(QStringLiteral("nothing was booked")));

        // The program holds the embedded book.
        b.reopen();
        QCOMPARE(b.counts(), before);
        run = runImport(book + QStringList{"--file", ofx});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("Quorbel has the book open.")), qPrintable(run.err));
        b.exec(QStringLiteral("drop trigger T_INJECTED"));
        // With the trigger dropped and the book closed, the next run can book.
        b.close();

        // Without a user's password the trail names the login that ran it.
        run = runImport(book + QStringList{"--file", ofx});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.count(QStringLiteral("[booked]")), 2);
        run = runImportWithInput(book + QStringList{"--file", csv, "--mapping", "Comma", "--user", "Clerk"},
                                 "wrong\n");
        // A wrong password gives exit code 2 and books nothing.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(QStringLiteral("the password on standard input is not theirs")), qPrintable(run.err));
        run = runImportWithInput(book + QStringList{"--file", csv, "--mapping", "Comma", "--user", "Clerk"},
                                 "s3cret\n");
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(QStringLiteral("Payment of debtor Dora Baker [booked]")), qPrintable(run.out));
        b.reopen();
        const QStringList trail = [&] {
            QStringList names;
            auto q = b.query(QStringLiteral("select USERNAME from AUDIT_LOG where OPERATION = 'Statement Imported' "
                                            "order by AUDIT_ID"));
            q->open();
            for (q->first(); !q->eof(); q->next())
                names << q->text(QStringLiteral("USERNAME"));
            return names;
        }();
        // Only the two successful runs wrote trail rows.
        QCOMPARE(trail.size(), 2);
        // The prefix "quorbel-import by " has 18 characters, so a longer name shows the login name
        // that follows it.
        QVERIFY2(trail.at(0).startsWith(QStringLiteral("quorbel-import by ")) && trail.at(0).size() > 18,
                 qPrintable(trail.at(0)));
        QCOMPARE(trail.at(1), QStringLiteral("Clerk"));
        // The newest entry, the debtor's payment, carries the user who ran the tool.
        QCOMPARE(b.scalar(QStringLiteral("select USERNAME from JOURNAL where JOURNAL_ID = (select max(JOURNAL_ID) from "
                                         "JOURNAL)"))
                     .toString()
                     .trimmed(),
                 QStringLiteral("Clerk"));
        QUORBEL_VERIFY_BOOK(AppData->SQLConnection, BookInvariants::Options{.openings = {{b.bank, 1000}}});
    }

    // "Select All" leaves a line that may have come in before to its own
    // tick, whose warning stays readable; a line of no money is shown, never
    // ticked or booked.
    void importWindowDoubtfulAndZeroLines()
    {
        QTemporaryDir dir;
        StatementBook b;
        // The October line of 20 October for -19.50 and the income of 4 November are the entries
        // the new file meets.
        const TStatementLineBooking earlier = b.bookPhoneCoInOctober();
        QVERIFY(b.engine->PostIncome(b.bank, b.sales, b.category, 0, 0, 250, at(2026, 11, 4), "INV-1", false));
        const QString path = StatementFiles::write(
            QDir(dir.path()), QStringLiteral("again.ofx"),
            ofxFile(ofxLine("-19.50", "20261020", "OCT-1-NEW", "Phone Co") + ofxLine("-0.00", "20261101", "Z1", "Phone Co")
                    + ofxLine("250.00", "20261105", "N1")));
        MessageRecorder messages;
        TfrmImportStatement dialog;
        dialog.show();
        QVERIFY(dialog.SelectAccount(QStringLiteral("Bank")));
        QVERIFY(dialog.LoadFile(path));
        QTableWidget *grid = dialog.gridLines;
        QCOMPARE(grid->rowCount(), 3);
        auto ticked = [grid](int row) {
            return grid->item(row, TfrmImportStatement::ColBook)->checkState() == Qt::Checked;
        };
        QTableWidgetItem *doubtful = grid->item(0, TfrmImportStatement::ColMatch);
        QVERIFY2(doubtful->text().startsWith(QStringLiteral("Imported before? A line of this day and amount came in "
                                                            "earlier. New expense: Phone")),
                 qPrintable(doubtful->text()));
        // The tooltip repeats the text, so the long warning can be read when the column cuts it
        // short.
        QCOMPARE(doubtful->toolTip(), doubtful->text());
        // A zero line cannot be ticked at all.
        QVERIFY(!(grid->item(1, TfrmImportStatement::ColBook)->flags() & Qt::ItemIsUserCheckable));
        QCOMPARE(grid->item(1, TfrmImportStatement::ColMatch)->text(), QStringLiteral("No money moved: nothing to book"));
        QVERIFY(!ticked(0) && !ticked(1) && ticked(2));

        dialog.btnSelectAllClick();
        QVERIFY(!ticked(0) && !ticked(1) && ticked(2));
        QVERIFY2(dialog.lblSummary->text().contains(QStringLiteral("1 move no money and are not booked.")),
                 qPrintable(dialog.lblSummary->text()));
        grid->item(0, TfrmImportStatement::ColBook)->setCheckState(Qt::Checked);
        QVERIFY2(dialog.lblSummary->text().contains(QStringLiteral("Line 16 is ticked though a line of the same day "
                                                                   "and amount came in earlier: book it only if the "
                                                                   "bank really moved the money twice.")),
                 qPrintable(dialog.lblSummary->text()));
        dialog.btnBookClick();
        // One line matched the income and one new entry went to Phone, so Phone holds 19.50 +
        // 19.50 = 39; STATEMENT_LINES holds October's line and these two.
        QCOMPARE(messages.texts().last(), QStringLiteral("Statement booked: 1 matched, 1 new entries."));
        QCOMPARE(b.balance(b.phone), 39.0);
        QCOMPARE(b.count(QStringLiteral("STATEMENT_LINES")), 3);

        // A file cut short: refused with its line, in a box and under the grid.
        const QString before = b.counts();
        const QByteArray whole = ofxFile(ofxLine("-7.00", "20261107", "C1") + ofxLine("-8.00", "20261108", "C2"));
        messages.clear();
        QVERIFY(!dialog.LoadFile(StatementFiles::write(QDir(dir.path()), QStringLiteral("cut.ofx"),
                                                       whole.left(whole.indexOf("-8.00") + 2))));
        const QString refusal = QStringLiteral("Line 17: the file ends inside the transaction that starts here");
        // The refusal comes as a single message and also begins the summary; the grid is emptied,
        // Book is disabled and the counts are unchanged.
        QCOMPARE(messages.texts().size(), 1);
        QVERIFY2(messages.texts().at(0).startsWith(refusal), qPrintable(messages.texts().at(0)));
        QVERIFY(dialog.lblSummary->text().startsWith(QStringLiteral("Not read: ") + refusal));
        QCOMPARE(grid->rowCount(), 0);
        QVERIFY(!dialog.btnBook->isEnabled());
        QCOMPARE(b.counts(), before);
    }

    // 5,000 lines read and shown while the display keeps answering; Cancel
    // stops a reading at once and leaves nothing read.
    void importWindowLongFileAndCancel()
    {
        QTemporaryDir dir;
        const QString path = StatementFiles::write(QDir(dir.path()), QStringLiteral("long.ofx"), manyLinesOfx(5000));
        StatementBook b;
        MessageRecorder messages;
        TfrmImportStatement dialog;
        dialog.show();
        QVERIFY(dialog.SelectAccount(QStringLiteral("Bank")));

        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        bool sawProgress = false;
        QTimer beat;
        // The beat fires every 10 ms while LoadFile runs; the longest gap between beats is the
        // longest time the display did not answer.
        QObject::connect(&beat, &QTimer::timeout, &beat, [&] {
            longest = std::max(longest, clock.elapsed() - last);
            last = clock.elapsed();
            // sawProgress records that the progress bar was shown at some point of the reading.
            sawProgress = sawProgress || dialog.pbReading->isVisible();
        });
        clock.start();
        beat.start(10);
        QVERIFY(dialog.LoadFile(path));
        const qint64 total = clock.elapsed();
        beat.stop();
        qInfo("5000 lines shown in %lld ms; the display waited at most %lld ms", total, longest);
        QCOMPARE(dialog.gridLines->rowCount(), 5000);
        QVERIFY(sawProgress);
        QVERIFY(!dialog.pbReading->isVisible());
        QVERIFY2(longest < 1000, qPrintable(QString::number(longest)));
        QVERIFY(messages.texts().isEmpty());

        qint64 cancelled = -1;
        QTimer watch;
        // The watch clicks Cancel as soon as it is shown and records when it did.
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            if (cancelled < 0 && dialog.btnCancelReading->isVisible()) {
                cancelled = clock.elapsed();
                dialog.btnCancelReading->click();
            }
        });
        watch.start(10);
        clock.restart();
        // A cancelled reading makes LoadFile return false, and it must return within a second of
        // the click.
        QVERIFY(!dialog.LoadFile(path));
        QVERIFY(cancelled >= 0);
        QVERIFY2(clock.elapsed() - cancelled < 1000, qPrintable(QString::number(clock.elapsed() - cancelled)));
        QCOMPARE(dialog.gridLines->rowCount(), 0);
        QCOMPARE(dialog.lblSummary->text(), QStringLiteral("Reading the file was stopped; nothing was read."));
        QVERIFY(messages.texts().isEmpty());
        // A reading stopped in libofx ends on its own thread; the next waits for it.
        QVERIFY(dialog.LoadFile(
            StatementFiles::write(QDir(dir.path()), QStringLiteral("nov.ofx"), StatementFiles::novemberOfx())));
        QCOMPARE(dialog.gridLines->rowCount(), 4);
    }

    // One line against the entries of the account: what it matches or is proposed for.
    void matching_data()
    {
        // The statement line is always dated 10 November.
        QTest::addColumn<QList<int>>("entryDays"); // expenses of 40 on these days of November
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("entry"); // index into entryDays of the match, -1 none
        // A match is found 0 and 3 days off (days 10 and 7), but not 6 days off (day 4) or a cent
        // off.
        QTest::newRow("exact") << QList<int>{10} << -40.0 << "Paper Shop" << int(TLineProposal::Matched) << 0;
        QTest::newRow("three days off") << QList<int>{7} << -40.0 << "Paper Shop" << int(TLineProposal::Matched) << 0;
        QTest::newRow("too far") << QList<int>{4} << -40.0 << "Paper Shop" << int(TLineProposal::Unknown) << -1;
        QTest::newRow("a cent off") << QList<int>{10} << -40.01 << "Paper Shop" << int(TLineProposal::Unknown) << -1;
        // Day 7 is 3 days off and day 11 only 1, so the entry at index 1 is matched.
        QTest::newRow("closest wins") << QList<int>{7, 11} << -40.0 << "Paper Shop" << int(TLineProposal::Matched) << 1;
        // Days 8 and 12 are both 2 days off, so neither wins and both are offered as candidates.
        QTest::newRow("two candidates") << QList<int>{8, 12} << -40.0 << "Paper Shop" << int(TLineProposal::Ambiguous)
                                        << -1;
        // The payee is known from the October booking made for every row.
        QTest::newRow("known payee") << QList<int>{} << -19.5 << "Phone Co" << int(TLineProposal::KnownPayee) << -1;
        QTest::newRow("debtor named") << QList<int>{} << 120.0 << "Payment DORA BAKER inv 3"
                                      << int(TLineProposal::DebtorOrCreditor) << -1;
        // The debtor is named in the text, but money going out is not taken as their payment.
        QTest::newRow("debtor's name, money out")
            << QList<int>{} << -120.0 << "Payment DORA BAKER inv 3" << int(TLineProposal::Unknown) << -1;
    }

    void matching()
    {
        QFETCH(QList<int>, entryDays);
        QFETCH(double, amount);
        QFETCH(QString, text);
        QFETCH(int, status);
        QFETCH(int, entry);

        StatementBook b;
        // The October booking runs for every row, so the payee is known in each case.
        const TStatementLineBooking earlier = b.bookPhoneCoInOctober();

        QList<int> ids;
        for (int day : entryDays) {
            QVERIFY(b.engine->PostExpense(b.bank, b.office, b.category, 1, 0, 40, at(2026, 11, day), "", false));
            ids << b.scalar(QStringLiteral("select max(JOURNAL_ID) from JOURNAL")).toInt();
        }
        // The line has no payee; its text lies in Description.
        TStatementLine line;
        line.Date = QDate(2026, 11, 10);
        line.Amount = amount;
        line.Description = text;
        QList<TStatementLine> lines{line};
        const TLineProposal p = b.propose(lines).at(0);
        QCOMPARE(int(p.status), status);
        // JournalID stays 0 when nothing is matched.
        QCOMPARE(p.JournalID, entry < 0 ? 0 : ids.at(entry));
        if (status == TLineProposal::Ambiguous)
            QCOMPARE(p.Candidates, ids);
        if (status == TLineProposal::KnownPayee) {
            QCOMPARE(p.kind, TStatementLineBooking::Expense);
            QCOMPARE(p.OtherAccID, b.phone);
            QCOMPARE(p.CategoryID, b.category);
            QVERIFY(p.confident());
        }
        if (status == TLineProposal::DebtorOrCreditor) {
            QCOMPARE(p.kind, TStatementLineBooking::DebtorPayment);
            QCOMPARE(p.DebCreID, b.dora);
        }
    }

    // A bank that sends a line again under another id: the line is shown
    // with its proposal but never booked without the user.
    void sameDayAndAmountImportedBefore()
    {
        StatementBook b;
        const TStatementLineBooking earlier = b.bookPhoneCoInOctober();

        // Same day, amount and payee as the October line, under a bank id never seen before.
        TStatementLine again;
        again.Date = earlier.Date;
        again.Amount = earlier.Amount;
        again.Payee = earlier.Payee;
        again.BankId = QStringLiteral("OCT-1-NEW");
        TStatementLine later = again;
        later.Date = QDate(2026, 11, 20);
        later.BankId = QStringLiteral("NOV-9");
        QList<TStatementLine> lines{again, later};
        const QList<TLineProposal> p = b.propose(lines);
        // The payee is still known, but the line looks imported: it is ready to book, yet not
        // confident enough to be ticked.
        QCOMPARE(int(p.at(0).status), int(TLineProposal::KnownPayee));
        QVERIFY(p.at(0).LooksImported);
        QVERIFY(!p.at(0).confident());
        QVERIFY(p.at(0).ready());
        QVERIFY(p.at(0).describe().startsWith(QStringLiteral("Imported before? A line of this day and amount came in "
                                                             "earlier. ")));
        // The same line a month later does not look imported and is proposed with confidence.
        QVERIFY(!p.at(1).LooksImported);
        QVERIFY(p.at(1).confident());
    }

    // November by OFX, December by CSV, then both again and December in the
    // other dialect: each line books once, and the reconciled balance ends
    // at the bank's closing balance.
    void importBookReconcileAndNeverTwice()
    {
        QTemporaryDir dir;
        StatementBook b;
        // The income of 4 November lies a day before the 250 credit of 5 November.
        QVERIFY(b.engine->PostIncome(b.bank, b.sales, b.category, 0, 0, 250, at(2026, 11, 4), "INV-1", false));
        const int income = b.scalar(QStringLiteral("select max(JOURNAL_ID) from JOURNAL")).toInt();
        QVERIFY(b.engine->PostExpense(b.bank, b.office, b.category, 1, 0, 40, at(2026, 11, 10), "", false));
        const int expense = b.scalar(QStringLiteral("select max(JOURNAL_ID) from JOURNAL")).toInt();
        const int entriesBefore = b.count(QStringLiteral("JOURNAL"));

        const TStatementFile november = readOfx(dir);
        TStatementBooked done = b.import(november, [&](QList<TLineProposal> &p) {
            QCOMPARE(int(p.at(0).status), int(TLineProposal::Matched));
            QCOMPARE(p.at(0).JournalID, income);
            QCOMPARE(p.at(1).JournalID, expense);
            QCOMPARE(int(p.at(2).status), int(TLineProposal::Unknown));
            // The fourth line is the second copy of NOV-3.
            QCOMPARE(int(p.at(3).status), int(TLineProposal::DuplicateInFile));
            p[2].OtherAccID = b.phone; // the user chooses where the new line goes
            p[2].CategoryID = b.category;
        });
        // Two lines matched and one was booked, adding one journal entry.
        QCOMPARE(done.Matched, 2);
        QCOMPARE(done.Booked, 1);
        QCOMPARE(b.count(QStringLiteral("JOURNAL")), entriesBefore + 1);
        // The new entry's INVOICE_NO is 77, the CHECKNUM of its line.
        QCOMPARE(b.scalar(QStringLiteral("select INVOICE_NO from JOURNAL where JOURNAL_ID = (select max(JOURNAL_ID) "
                                         "from JOURNAL)"))
                     .toString()
                     .trimmed(),
                 QStringLiteral("77"));
        TReconciliation r = StatementStore::ReadReconciliation(AppData->SQLConnection, b.bank);
        // 1000 + 250 - 40 - 19.50 = 1190.50, equal to the bank's closing balance, and the matched
        // income is reconciled on the closing date, 30 November.
        QCOMPARE(r.BankBalance.value_or(0), 1190.50);
        QCOMPARE(r.ReconciledBalance, 1190.50);
        QCOMPARE(r.difference().value_or(1), 0.0);
        QCOMPARE(StatementStore::ReconciledOn(AppData->SQLConnection, income).value_or(QDate()), QDate(2026, 11, 30));

        // December: Phone Co is known now, Dora pays, the rent and coffees are new.
        const TStatementFile december = readCsv(dir, false);
        done = b.import(december, [&](QList<TLineProposal> &p) {
            QCOMPARE(int(p.at(0).status), int(TLineProposal::KnownPayee));
            // The payee is known from November now, and the debtor is named in the text of a
            // credit.
            QCOMPARE(int(p.at(1).status), int(TLineProposal::DebtorOrCreditor));
            for (int i : {2, 3, 4}) {
                QCOMPARE(int(p.at(i).status), int(TLineProposal::Unknown));
                p[i].OtherAccID = b.office;
                p[i].CategoryID = b.category;
            }
        });
        QCOMPARE(done.Booked, 5);
        // The debtor's balance falls from 500 by the payment of 300 to 200.
        QCOMPARE(b.scalar(QStringLiteral("select BALANCE from DEBTORS_AND_CREDITORS")).toDouble(), 200.0);
        r = StatementStore::ReadReconciliation(AppData->SQLConnection, b.bank);
        // 1190.50 - 19.50 + 300 - 1200 - 3 - 3 = 265, and the book's balance agrees.
        QCOMPARE(r.BankBalance.value_or(0), 265.0);
        QCOMPARE(r.ReconciledBalance, 265.0);
        QCOMPARE(b.balance(b.bank), 265.0);

        const QString after = b.counts();
        // The semicolon dialect gives the same fingerprints as the comma file, so its lines are
        // known too.
        for (const TStatementFile &again : {november, december, readCsv(dir, true)}) {
            done = b.import(again, [](QList<TLineProposal> &p) {
                for (const TLineProposal &one : std::as_const(p))
                    QVERIFY(one.status == TLineProposal::AlreadyImported
                            || one.status == TLineProposal::DuplicateInFile);
            });
            QCOMPARE(done.Booked + done.Matched, 0);
        }
        QCOMPARE(b.counts(), after);
        QUORBEL_VERIFY_BOOK(AppData->SQLConnection, BookInvariants::Options{.openings = {{b.bank, 1000}}});
    }

    void failureInTheMiddleBooksNothing()
    {
        QTemporaryDir dir;
        StatementBook b;
        b.exec(QStringLiteral("create exception E_INJECTED 'injected failure'"));
        b.exec(QStringLiteral(
            "create trigger T_INJECTED for STATEMENT_LINES active before insert position 0 as begin "
            "if (exists(select 1 from STATEMENT_LINES where STATEMENT_ID = new.STATEMENT_ID)) then exception "
            "E_INJECTED; end"));
        const QString before = b.counts();
        TStatementFile december = readCsv(dir, false);
        QList<TLineProposal> p = b.propose(december.Lines);
        // Debtor payments are booked as income to Sales, so every line books without a debtor.
        for (TLineProposal &one : p) {
            one.OtherAccID = one.kind == TStatementLineBooking::Income ? b.sales : b.office;
            one.CategoryID = b.category;
            one.kind = one.kind == TStatementLineBooking::DebtorPayment ? TStatementLineBooking::Income : one.kind;
        }
        const TStatementBooking booking = StatementBookingOf(b.bank, december, QString(), december.Lines, p, {});
        QCOMPARE(booking.Lines.size(), 5);
        // The trigger stops the second line, and nothing of the first line stays in the book.
        QVERIFY(!b.engine->BookStatement(booking));
        QCOMPARE(b.engine->LastAccountingError.ErrorTitle, QStringLiteral("Something Wrong"));
        QCOMPARE(b.counts(), before);

        // With the trigger inactive, the same booking books all five lines.
        b.exec(QStringLiteral("alter trigger T_INJECTED inactive"));
        QVERIFY(b.engine->BookStatement(booking));
        QCOMPARE(b.count(QStringLiteral("STATEMENT_LINES")), 5);
    }

    // Undoing a reconciled entry removes its mark with a row of the trail;
    // its bank line stays imported.
    void undoingAReconciledEntry()
    {
        QTemporaryDir dir;
        StatementBook b;
        // The expense of 40 on 10 November is matched and reconciled by the November import.
        QVERIFY(b.engine->PostExpense(b.bank, b.office, b.category, 1, 0, 40, at(2026, 11, 10), "", false));
        const int expense = b.scalar(QStringLiteral("select max(JOURNAL_ID) from JOURNAL")).toInt();
        const TStatementFile november = readOfx(dir);
        // Without a decide callback, only lines that are ready are booked.
        b.import(november);
        QVERIFY(StatementStore::ReconciledOn(AppData->SQLConnection, expense));
        // Undoing the entry removes its reconciliation and writes one trail row for it.
        QVERIFY(b.engine->UndoTransaction(expense));
        QVERIFY(!StatementStore::ReconciledOn(AppData->SQLConnection, expense));
        QCOMPARE(b.count(QStringLiteral("AUDIT_LOG"),
                         QStringLiteral("OPERATION = 'Reconciliation Removed' and "
                                        "JOURNAL_ID = :J"),
                         {{QStringLiteral("J"), expense}}),
                 1);
        QList<TStatementLine> lines = november.Lines;
        const QList<TLineProposal> p = b.propose(lines);
        // The second line, the 40 expense, is still known as imported.
        QCOMPARE(int(p.at(1).status), int(TLineProposal::AlreadyImported));
    }

    void mappingsAndOlderBooks()
    {
        StatementBook b;
        QVERIFY(b.engine->SaveStatementMapping(QStringLiteral("My Bank"), b.bank, semicolonMapping().toText()));
        QVERIFY(b.engine->SaveStatementMapping(QStringLiteral("Other"), b.bank, commaMapping().toText()));
        const auto mine = StatementStore::ReadAccountMapping(AppData->SQLConnection, b.bank);
        QVERIFY(mine);
        // The bank's own mapping is "Other", the one saved last.
        QCOMPARE(mine->first, QStringLiteral("Other"));
        QCOMPARE(StatementStore::ReadMapping(AppData->SQLConnection, QStringLiteral("My Bank"))->toText(),
                 semicolonMapping().toText());

        // A book from before imports gets the tables when the engine opens it.
        for (const char *sql : {"drop table RECONCILED", "drop table STATEMENT_LINES", "drop table STATEMENTS",
                                "drop table STATEMENT_MAPPINGS"})
            b.exec(QString::fromLatin1(sql));
        // The old engine is destroyed before the new one opens the book and creates the tables
        // again, empty.
        b.engine.reset();
        b.engine = std::make_unique<TAccounting>();
        Accounting = b.engine.get();
        QVERIFY(!StartupFailed);
        QCOMPARE(b.count(QStringLiteral("STATEMENT_LINES")), 0);
        QCOMPARE(b.count(QStringLiteral("RECONCILED")), 0);
    }

    // The window shows the lines with their proposals, books the ticked
    // ones once the user has decided the new one, then shows no difference.
    void importWindow()
    {
        QTemporaryDir dir;
        const QString ofx = StatementFiles::write(QDir(dir.path()), QStringLiteral("nov.ofx"),
                                                  StatementFiles::novemberOfx());
        StatementBook b;
        QVERIFY(b.engine->PostIncome(b.bank, b.sales, b.category, 0, 0, 250, at(2026, 11, 4), "INV-1", false));
        QVERIFY(b.engine->PostExpense(b.bank, b.office, b.category, 1, 0, 40, at(2026, 11, 10), "", false));
        MessageRecorder messages;
        TfrmImportStatement dialog;
        dialog.show();
        QVERIFY(dialog.SelectAccount(QStringLiteral("Bank")));
        QVERIFY(dialog.LoadFile(ofx));
        QTableWidget *grid = dialog.gridLines;
        QCOMPARE(grid->rowCount(), 4);
        auto ticked = [grid](int row) {
            return grid->item(row, TfrmImportStatement::ColBook)->checkState() == Qt::Checked;
        };
        QVERIFY(ticked(0) && ticked(1) && !ticked(2) && !ticked(3));
        QVERIFY(!(grid->item(3, TfrmImportStatement::ColBook)->flags() & Qt::ItemIsUserCheckable));
        QCOMPARE(dialog.btnBook->text(), QStringLiteral("&Book 2 Selected"));

        auto *account = qobject_cast<QComboBox *>(grid->cellWidget(2, TfrmImportStatement::ColAccount));
        auto *category = qobject_cast<QComboBox *>(grid->cellWidget(2, TfrmImportStatement::ColCategory));
        QVERIFY(account && category);
        account->setCurrentIndex(account->findText(QStringLiteral("Phone")));
        // An account alone is not enough; the tick comes once the category is chosen too.
        QVERIFY(!ticked(2)); // still without a category
        category->setCurrentIndex(category->findText(QStringLiteral("Uncategorized")));
        QVERIFY(ticked(2));
        QCOMPARE(grid->item(2, TfrmImportStatement::ColMatch)->text(),
                 QStringLiteral("New expense: Phone / Uncategorized"));

        dialog.btnBookClick();
        // The question counts the three ticked lines, and the result reports two matched and one
        // new.
        QCOMPARE(messages.texts(),
                 QStringList({QStringLiteral("Book 3 lines of this statement into Bank?"),
                              QStringLiteral("Statement booked: 2 matched, 1 new entries.")}));
        // The reconciled balance 1190.50 equals the bank's, so the difference shows 0.00.
        QVERIFY2(dialog.lblReconciliation->text().contains(QStringLiteral("0.00</span>")),
                 qPrintable(dialog.lblReconciliation->text()));
        QCOMPARE(b.balance(b.phone), 19.5);
        // After booking, the three booked rows show as imported and nothing is left to book.
        for (int row = 0; row < 3; ++row)
            QCOMPARE(grid->item(row, TfrmImportStatement::ColMatch)->text(), QStringLiteral("Already imported"));
        QVERIFY(!dialog.btnBook->isEnabled());
    }

    // The transactions view shows the statement's date beside a reconciled
    // entry and asks again before it is changed or undone.
    void transactionsViewMarksAndAsks()
    {
        StatementBook b;
        const QDate today = QDate::currentDate();
        // Two expenses of today, 40 and 12, bring Office to 52.
        QVERIFY(b.engine->PostExpense(b.bank, b.office, b.category, 1, 0, 40, Today(), "", false));
        const int reconciled = b.scalar(QStringLiteral("select max(JOURNAL_ID) from JOURNAL")).toInt();
        QVERIFY(b.engine->PostExpense(b.bank, b.office, b.category, 1, 0, 12, Today(), "", false));
        TStatementLineBooking line;
        line.Fingerprint = QStringLiteral("ofx:V1");
        line.Date = today;
        line.Amount = -40;
        line.JournalID = reconciled;
        // The statement of today closes at 960, that is 1000 - 40, and reconciles the 40 expense.
        QVERIFY(b.engine->BookStatement({b.bank, today, 960.0, QString(), {line}}));

        const QString section = QStringLiteral("UMainForm");
        // The view is set to show the bank account with date preset 0.
        SettingsFile->writeInteger(section, QStringLiteral("TransSmrySelAcc"), b.bank);
        SettingsFile->writeInteger(section, QStringLiteral("TransSmryDatePre"), 0);
        TransSmryFiltersLoaded = false;
        TframeTransSmry view;
        view.OnFrameShow();
        const WidgetsGridModel *rows = view.tbTransSmryGridDBTableView;
        QCOMPARE(rows->rowCount(), 2);
        QCOMPARE(rows->value(0, QStringLiteral("RECONCILED_ON")).toDate(), today);
        QVERIFY(rows->value(1, QStringLiteral("RECONCILED_ON")).isNull());
        QCOMPARE(view.tbTransSmrySelectedJID, reconciled);
        QCOMPARE(view.tbTransSmryLblReconciled->text(),
                 QStringLiteral("Reconciled: %1    Bank: %1 on %2    Difference: %3")
                     .arg(FormatMoney(960), FormatDate(today), FormatMoney(0)));

        const QString asked = QStringLiteral(
                                  "This transaction is reconciled with the bank statement of %1. Are you "
                                  "sure you want to change it?")
                                  .arg(FormatDate(today));
        MessageRecorder messages;
        // Yes to the first question and no to the reconciled warning keeps the amount at 40, so
        // Office stays 52 rather than 57.
        messages.answers = {true, false};
        view.tbTransSmryEdTransAmount->setText(QStringLiteral("45"));
        view.tbTransSmryBtnChAmt->click();
        // Each question names the entry on a line of its own.
        const auto firstLines = [&messages] {
            QStringList lines;
            for (const QString &text : messages.texts())
                lines << text.section(QStringLiteral("\r\n"), 0, 0);
            return lines;
        };
        QCOMPARE(firstLines(), QStringList({QStringLiteral("Are you sure you want to Change this transaction?"), asked}));
        QCOMPARE(b.balance(b.office), 52.0);

        messages.clear();
        messages.answers.clear();
        // With no answers queued the questions are accepted: the undo takes the 40 away, leaving
        // 12, and removes the reconciliation with one trail row.
        view.tbTransSmryBtnUndo->click();
        QCOMPARE(firstLines(),
                 QStringList({QStringLiteral("Are you sure you want to Undo this transaction?"), asked,
                              QStringLiteral("Transaction Undone.")}));
        QCOMPARE(b.balance(b.office), 12.0);
        QCOMPARE(b.count(QStringLiteral("AUDIT_LOG"), QStringLiteral("OPERATION = 'Reconciliation Removed'")), 1);
        QCOMPARE(b.count(QStringLiteral("RECONCILED")), 0);
    }

    // The tool books what it is sure of, says so line by line, books nothing
    // the second time and refuses what it cannot read with the reason.
    void importTool()
    {
        QTemporaryDir dir;
        const QDir files(dir.path());
        const QString ofx = StatementFiles::write(files, QStringLiteral("nov.ofx"), StatementFiles::novemberOfx());
        const QString csv = StatementFiles::write(files, QStringLiteral("dec.csv"), StatementFiles::decemberCommaCsv());
        const QString junk = StatementFiles::write(files, QStringLiteral("junk.ofx"), "<html>no statement</html>");
        StatementBook b;
        QVERIFY(b.engine->PostIncome(b.bank, b.sales, b.category, 0, 0, 250, at(2026, 11, 4), "INV-1", false));
        QVERIFY(b.engine->PostExpense(b.bank, b.office, b.category, 1, 0, 40, at(2026, 11, 10), "", false));
        QVERIFY(b.engine->SaveStatementMapping(QStringLiteral("Comma"), b.sales, commaMapping().toText()));
        b.close();
        const QStringList book{QStringLiteral("--program-folder"), b.book.folder(), QStringLiteral("--account"),
                               QStringLiteral("Bank")};

        // A dry run lists each line with its proposal and books nothing; the new phone line is
        // left for the window.
        Run run = runImport(book + QStringList{"--file", ofx, "--dry-run"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(QStringLiteral("Acme Ltd - Invoice INV-1  ->  Matches entry")), qPrintable(run.out));
        QVERIFY(run.out.contains(QStringLiteral("[would book]")));
        QVERIFY(
            run.out.contains(QStringLiteral("Phone Co  ->  New expense: choose the account and category "
                                            "[left for the window]")));
        QVERIFY(run.out.contains(QStringLiteral("Dry run: 2 lines to book; nothing was booked.")));

        // Reconciled 1210.00 = 1000 + 250 - 40, and the difference of -19.50 is the phone line the
        // tool does not book.
        run = runImport(book + QStringList{"--file", ofx});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(QStringLiteral("2 matched, 0 booked, 0 skipped")), qPrintable(run.out));
        QVERIFY(
            run.out.contains(QStringLiteral("Reconciled balance 1210.00, bank's closing balance 1190.50 on "
                                            "2026-11-30, difference -19.50")));
        // The same file a second time finds both lines already imported.
        run = runImport(book + QStringList{"--file", ofx});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(QStringLiteral("0 lines to book; nothing was booked.")), qPrintable(run.out));
        QCOMPARE(run.out.count(QStringLiteral("Already imported")), 2);

        // CSV wants a mapping: the account has none of its own yet.
        run = runImport(book + QStringList{"--file", csv});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains(QStringLiteral("Bank has no CSV mapping yet")));
        // With --matches-only the debtor's payment is left for the window.
        run = runImport(book + QStringList{"--file", csv, "--mapping", "Comma", "--matches-only"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(QStringLiteral("Payment of debtor Dora Baker [left for the window]")),
                 qPrintable(run.out));

        run = runImport(book + QStringList{"--file", junk});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("junk.ofx")), qPrintable(run.err));
        run = runImport(book + QStringList{"--file", dir.filePath(QStringLiteral("gone.ofx"))});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains(QStringLiteral("no such file")));
        // An account that is not a bank or cash account gives exit code 2, as a wrong password
        // does.
        run = runImport(QStringList{"--program-folder", b.book.folder(), "--account", "Sales", "--file", ofx});
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.err.contains(QStringLiteral("Sales is not a bank or cash account.")));
    }
};

QUORBEL_TEST_MAIN(TestStatements)
#include "tst_statements.moc"
