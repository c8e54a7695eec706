#include "DateTime.h"
#include "Deployment.h"
#include "HistoryBook.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QString isoDay(int daysFromToday)
{
    return QDate::currentDate().addDays(daysFromToday).toString(Qt::ISODate);
}

// The words of a text, whatever the lines it was printed on.
QStringList wordsOf(const QString &text)
{
    return text.simplified().split(u' ', Qt::SkipEmptyParts);
}

const QString kLongText = QStringLiteral(
    "Type: Income; Date: 2026-01-05; Category: Consulting Services (id 14); Invoice: INV-2207; VAT account: "
    "VAT Standard Rate; User: alice; Cash Book (1): 1250.00; Consulting Income (23): -1250.00; "
    "Supercalifragilisticexpialidociousaccountname (99): 0.00");

} // namespace

class TestHistoryReport : public QObject
{
    Q_OBJECT

    std::unique_ptr<HistoryBook> m_book;

    // Runs the tool on the book; the run and the text of the PDF it wrote
    // (empty for other files).
    Run tool(QStringList args, const QString &file, QString *pdfText = nullptr)
    {
        const QString path = m_book->book.path(file);
        QFile::remove(path);
        const Run r = run(QStringLiteral(QUORBEL_REPORT_TOOL),
                          args << "--output" << path << "--program-folder" << m_book->book.folder());
        if (pdfText && r.exitCode == 0)
            *pdfText = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}).out;
        return r;
    }

    QString fileText(const QString &file)
    {
        QFile f(m_book->book.path(file));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    // Changes on four days; three entries of today, the second corrected
    // since, and a debtor's loan and payment.
    void initTestCase()
    {
        m_book = std::make_unique<HistoryBook>();
        HistoryBook &b = *m_book;
        b.addTrail(TrailTime(-5, QTime(9, 0)), "alice", "User Added", {}, "too early");
        b.addTrail(TrailTime(-1, QTime(0, 0)), "alice", "Change Date", 9001, "Rent", "2026-01-01", "2026-01-02");
        b.addTrail(TrailTime(-1, QTime(12, 30)), "bob", "Cheque Status", {}, "CHQ-778", "Pending", "Realized");
        b.addTrail(TrailTime(-1, QTime(23, 59, 59)), "alice", "Undone", 9002, "Consulting Services", kLongText);
        b.addTrail(TrailTime(0, QTime(0, 0)), "bob", "Password Changed", {}, "too late");

        const int sales = b.addAccount("Sales", 0);
        LoggedUserName = QStringLiteral("carol");
        for (int i = 1; i <= 3; ++i)
            QVERIFY(Accounting->PostIncome(CashBookAccID, sales, 1, 0, 0, 100.0 * i, Today(),
                                           QStringLiteral("INV-%1").arg(i), false));
        const int second = b.scalar("select JOURNAL_ID from JOURNAL where INVOICE_NO = 'INV-2'").toInt();
        QVERIFY(Accounting->ChangeAmount(second, 250));
        // A debt and its payment leave rows of their entries that correct nothing.
        QVERIFY(Accounting->Add_Debtor_or_Creditor("Acme", Today(), Today() + 30, Today() + 20, 300, 1, CashBookAccID,
                                                   true));
        const int acme = b.scalar("select DEB_CRE_ID from DEBTORS_AND_CREDITORS where NAME = 'Acme'").toInt();
        QVERIFY(Accounting->Cre_Deb_Transaction(acme, CashBookAccID, Today(), 100, "PAY-1"));
        QVERIFY(b.count("AUDIT_LOG", "OPERATION = 'Debtor or Creditor Balance' and JOURNAL_ID is not null") > 0);
        // The tool opens the book in a process of its own.
        b.close();
    }
    void cleanupTestCase() { m_book.reset(); }

    // The changes of the period, long texts on as many lines as they take,
    // every word kept.
    void historyPrintsThePeriod()
    {
        QString text;
        const Run r = tool({"--report", "history", "--from", isoDay(-1), "--to", isoDay(-1)}, "history.pdf", &text);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.out.trimmed(), m_book->book.path("history.pdf") + QStringLiteral(": 1 pages"));
        QVERIFY(text.contains(QStringLiteral("History of Changes")));
        QVERIFY(text.contains(QStringLiteral("For %1 to %1").arg(isoDay(-1))));
        for (const char *caption : {"Time", "User", "Kind", "Entry", "Subject", "Before", "After"})
            QVERIFY2(text.contains(QString::fromLatin1(caption)), caption);
        for (const char *shown : {"Rent", "CHQ-778", "Realized", "Cheque Status", "Change Date", "2026-01-02"})
            QVERIFY2(text.contains(QString::fromLatin1(shown)), shown);
        QVERIFY(!text.contains(QStringLiteral("too early")));
        QVERIFY(!text.contains(QStringLiteral("too late")));
        QVERIFY2(!text.contains(QChar(0x2026)), qPrintable(text));
        // The long text, word by word in its column, in order; a word wider
        // than the column goes on on the next line.
        QStringList words;
        for (const QString &word : wordsOf(kLongText))
            words << (word.size() > 30 ? word.left(20) : word);
        qsizetype at = 0;
        for (const QString &word : std::as_const(words)) {
            const qsizetype found = text.indexOf(word, at);
            QVERIFY2(found >= 0, qPrintable(word));
            at = found + word.size();
        }
        // Oldest first.
        QVERIFY(text.indexOf(QStringLiteral("Rent")) < text.indexOf(QStringLiteral("CHQ-778")));
    }

    // One user's changes; a limited user's rights are the program's, not the tool's.
    void historyOfOneUser()
    {
        QString text;
        const Run r = tool({"--report", "history", "--from", isoDay(-5), "--to", isoDay(0), "--user", "bob"}, "bob.pdf",
                           &text);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(text.contains(QStringLiteral("CHQ-778")));
        QVERIFY(text.contains(QStringLiteral("too late")));
        QVERIFY(!text.contains(QStringLiteral("Rent")));
        QVERIFY(!text.contains(QStringLiteral("too early")));
    }

    // The transactions report marks the corrected entry's line alone, and
    // says what the mark means; without the option nothing is marked.
    void transactionsMarkCorrectedEntries()
    {
        const Run csv = tool({"--report", "transactions", "--mark-corrected"}, "marked.csv");
        QVERIFY2(csv.exitCode == 0, qPrintable(csv.err));
        const QStringList lines = fileText("marked.csv").split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QVERIFY2(lines.filter(QStringLiteral("\"Amount\",\"*\",\"Tax\"")).size() == 1, qPrintable(lines.join('\n')));
        static const QRegularExpression invoice(QStringLiteral("\"((INV|PAY)-\\d)\""));
        QStringList marks;
        for (const QString &line : lines) {
            const QRegularExpressionMatch m = invoice.match(line);
            if (m.hasMatch())
                marks << m.captured(1) + (line.contains(QStringLiteral("\"*\"")) ? "*" : "");
        }
        marks.sort();
        QCOMPARE(marks, (QStringList{"INV-1", "INV-2*", "INV-3", "PAY-1"}));
        QVERIFY2(lines.filter(QStringLiteral("\"*\"")).size() == 2, qPrintable(lines.join(u'\n'))); // the caption and INV-2
        QCOMPARE(lines.filter(QStringLiteral("* Corrected after it was recorded")).size(), 1);

        QString text;
        const Run pdf = tool({"--report", "transactions", "--mark-corrected"}, "marked.pdf", &text);
        QVERIFY2(pdf.exitCode == 0, qPrintable(pdf.err));
        const QStringList second = text.split(u'\n').filter(QStringLiteral("INV-2"));
        QCOMPARE(second.size(), 1);
        QVERIFY2(second.first().contains(QStringLiteral("250.00")) && second.first().contains(u'*'),
                 qPrintable(second.first()));
        QCOMPARE(text.split(u'\n').filter(QStringLiteral("*")).size(), 3); // caption, line and note

        const Run plain = tool({"--report", "transactions"}, "plain.pdf", &text);
        QVERIFY2(plain.exitCode == 0, qPrintable(plain.err));
        QVERIFY(!text.contains(u'*'));
    }

    void refusesTheMarkElsewhere()
    {
        const Run r = tool({"--report", "accounts", "--mark-corrected"}, "bad.pdf");
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(QStringLiteral("--mark-corrected is for the transactions report")), qPrintable(r.err));
    }

    // A book the program has not opened since the trail came has none: the
    // tool reads it as empty. Changes the shared book: keep it last.
    void aBookWithoutTheTrail()
    {
        DbConnection db;
        db.setDatabase(m_book->book.path(RealDatabaseFileName));
        db.setPassword(ReadDeployment(m_book->book.folder()).DatabasePassword);
        Query q(db);
        for (const char *sql :
             {"drop trigger AUDIT_LOG_KEEP", "drop table AUDIT_LOG", "drop exception AUDIT_LOG_READ_ONLY"}) {
            q.setSql(QString::fromLatin1(sql));
            q.exec();
        }
        db.close();

        QString text;
        const Run history = tool({"--report", "history", "--from", isoDay(-1), "--to", isoDay(-1)}, "empty.pdf", &text);
        QVERIFY2(history.exitCode == 0, qPrintable(history.err));
        QVERIFY(text.contains(QStringLiteral("History of Changes")));
        QVERIFY(!text.contains(QStringLiteral("Rent")));
        const Run marked = tool({"--report", "transactions", "--mark-corrected"}, "unmarked.pdf", &text);
        QVERIFY2(marked.exitCode == 0, qPrintable(marked.err));
        QVERIFY(text.contains(QStringLiteral("INV-2")));
        QCOMPARE(text.split(u'\n').filter(QStringLiteral("*")).size(), 2); // caption and note
    }
};

QUORBEL_TEST_MAIN(TestHistoryReport)
#include "tst_historyreport.moc"
