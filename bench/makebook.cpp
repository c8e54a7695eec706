// Makes a large book for the timing programs.
// Usage: quorbel-bench-book --entries N --folder DIR [--last-day yyyy-mm-dd] [--variant N] [--check]

#include "BookInvariants.h"
#include "Db.h"
#include "Deployment.h"
#include "Globals.h"
#include "LargeBook.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorbel-bench-book"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Makes a Quorbel book of many journal entries."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("entries"), QStringLiteral("Journal entries in the book."), QStringLiteral("n")},
        {QStringLiteral("folder"), QStringLiteral("Program folder to make (must not hold a book)."),
         QStringLiteral("dir")},
        {QStringLiteral("last-day"), QStringLiteral("Day of the newest entries (default today)."),
         QStringLiteral("yyyy-mm-dd")},
        {QStringLiteral("variant"), QStringLiteral("Which sequence of random choices to use (default 1)."),
         QStringLiteral("n")},
        {QStringLiteral("check"), QStringLiteral("Check the engine's rules on the finished book.")},
    });
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    LargeBook::Options o;
    bool ok = false;
    // toInt sets ok to false when --entries is missing or not a whole number, so both fall into
    // this check; usage errors leave with 2, a failed build or check with 1.
    o.entries = parser.value(QStringLiteral("entries")).toInt(&ok);
    o.folder = parser.value(QStringLiteral("folder"));
    if (!ok || o.entries <= 0 || o.folder.isEmpty()) {
        err << "quorbel-bench-book: --entries (a positive number) and --folder are needed." << Qt::endl;
        return 2;
    }
    if (parser.isSet(QStringLiteral("last-day"))) {
        // Only the exact yyyy-mm-dd form is read; anything else gives an invalid date and the run
        // stops before any book is made.
        o.lastDay = QDate::fromString(parser.value(QStringLiteral("last-day")), QStringLiteral("yyyy-MM-dd"));
        if (!o.lastDay.isValid()) {
            err << "quorbel-bench-book: --last-day wants a date written yyyy-mm-dd." << Qt::endl;
            return 2;
        }
    }
    if (parser.isSet(QStringLiteral("variant")))
        o.randomStart = parser.value(QStringLiteral("variant")).toUInt();
    // Each progress text goes out on its own line as soon as Make reports it; the lambda holds out
    // by reference, and out lives until main returns.
    o.progress = [&out](const QString &text) { out << text << Qt::endl; };

    // The time printed covers the making of the book only, since elapsed() is read while the
    // summary is built, before any check runs.
    QElapsedTimer clock;
    clock.start();
    try {
        const LargeBook::Summary s = LargeBook::Make(o);
        out << QStringLiteral(
                   "%1 entries from %2 to %3, %4 accounts, %5 categories, %6 debtors and creditors, "
                   "%7 payments, %8 cheques, %9 tax payments in %10 s")
                   .arg(s.entries)
                   .arg(s.firstDay.toString(Qt::ISODate), s.lastDay.toString(Qt::ISODate))
                   .arg(s.accounts)
                   .arg(s.categories)
                   .arg(s.debtorsAndCreditors)
                   .arg(s.payments)
                   .arg(s.cheques)
                   .arg(s.taxPayments)
                   .arg(static_cast<double>(clock.elapsed()) / 1000.0, 0, 'f', 1)
            << Qt::endl;
        if (parser.isSet(QStringLiteral("check"))) {
            // The check opens a connection of its own to the finished book, with the password the
            // folder's deployment names, and any problem it lists makes the exit code 1.
            const QString folder = QDir(o.folder).absolutePath() + u'/';
            DbConnection db;
            db.setDatabase(folder + RealDatabaseFileName);
            db.setPassword(ReadDeployment(folder).DatabasePassword);
            BookInvariants::Options rules;
            rules.noOverpaidDebts = true; // the maker pays no debt beyond what is left of it
            const QStringList problems = BookInvariants::Check(db, rules);
            for (const QString &p : problems)
                err << p << Qt::endl;
            if (!problems.isEmpty())
                return 1;
            out << "the book keeps the engine's rules" << Qt::endl;
        }
    } catch (const DbError &e) {
        err << "quorbel-bench-book: " << e.text() << Qt::endl;
        return 1;
    }
    return 0;
}
