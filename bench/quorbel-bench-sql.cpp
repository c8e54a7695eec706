// Times one statement bare on a book and shows the engine's plan for it,
// to try a changed statement or index before it goes into the program.
//
// Usage: quorbel-bench-sql --book DIR [--runs N] [--once] [--io] [--plan] [--rows N] [--bind Name=value]... "SQL"
//   values: whole numbers, yyyy-mm-dd dates, decimal numbers, else text
//   --once: one run, no uncounted run first (a change to the book runs once)
//   --io: the database's page reads and writes during the last run

#include "Db.h"
#include "Deployment.h"
#include "Globals.h"
#include "IoCounts.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>

namespace {

// Turns a --bind value into the first type that reads it: a whole number, then a yyyy-mm-dd date,
// then a decimal, else the text itself; 12 binds as int, 12.5 as double, abc as text.
QVariant valueOf(const QString &text)
{
    bool ok = false;
    const int whole = text.toInt(&ok);
    if (ok)
        return whole;
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (date.isValid())
        return date;
    const double number = text.toDouble(&ok);
    if (ok)
        return number;
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorbel-bench-sql"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times a statement on a Quorbel book."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("book"), QStringLiteral("Program folder holding the book."), QStringLiteral("dir")},
        {QStringLiteral("runs"), QStringLiteral("Timed runs (default 5)."), QStringLiteral("n")},
        {QStringLiteral("plan"), QStringLiteral("Show the engine's plan.")},
        {QStringLiteral("bind"), QStringLiteral("A value for a :Name marker."), QStringLiteral("Name=value")},
        {QStringLiteral("rows"), QStringLiteral("Show up to this many rows of the result."), QStringLiteral("n")},
        {QStringLiteral("once"), QStringLiteral("Run the statement once, without an uncounted run first.")},
        {QStringLiteral("io"), QStringLiteral("Show the database's page reads and writes during the last run.")},
    });
    parser.addPositionalArgument(QStringLiteral("sql"), QStringLiteral("The statement."));
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    // Absolute with a trailing slash, so file names can be appended straight on.
    const QString folder = QDir(parser.value(QStringLiteral("book"))).absolutePath() + u'/';
    const int runs = parser.isSet(QStringLiteral("runs")) ? parser.value(QStringLiteral("runs")).toInt() : 5;
    // Exactly one statement, at least one run and a book file in the folder, or the run stops with
    // 2.
    if (parser.positionalArguments().size() != 1 || runs < 1 || !QFile::exists(folder + RealDatabaseFileName)) {
        err << "quorbel-bench-sql: --book names a folder holding a book, followed by one statement." << Qt::endl;
        return 2;
    }

    DbConnection db;
    db.setDatabase(folder + RealDatabaseFileName);
    db.setPassword(ReadDeployment(folder).DatabasePassword);
    Query q(db);
    q.setSql(parser.positionalArguments().first());
    for (const QString &bind : parser.values(QStringLiteral("bind"))) {
        const qsizetype eq = bind.indexOf(u'=');
        // eq <= 0 covers both a missing = and an empty name.
        if (eq <= 0) {
            err << "quorbel-bench-sql: --bind takes Name=value." << Qt::endl;
            return 2;
        }
        q.bind(bind.left(eq), valueOf(bind.mid(eq + 1)));
    }
    try {
        if (parser.isSet(QStringLiteral("plan")))
            out << q.plan(true) << Qt::endl;
        const bool once = parser.isSet(QStringLiteral("once"));
        const bool io = parser.isSet(QStringLiteral("io"));
        QVector<double> times;
        IoCounts before;
        IoCounts after;
        // Without --once, i runs 0 to runs and i = 0 is an uncounted first run: --runs 5 opens the
        // statement six times and keeps five times. With --once only i = 1 runs, so a statement
        // that changes the book runs once and is counted.
        for (int i = once ? 1 : 0; i <= (once ? 1 : runs); ++i) {
            // The counts are read around each run and overwritten each time, so after the loop
            // they cover the last run only.
            if (io)
                before = ReadIoCounts(db);
            QElapsedTimer clock;
            clock.start();
            q.open();
            if (i > 0)
                times << static_cast<double>(clock.nsecsElapsed()) / 1e6;
            if (io)
                after = ReadIoCounts(db);
        }
        if (io)
            out << "pages: " << after.reads - before.reads << " read, " << after.writes - before.writes << " written, "
                << after.fetches - before.fetches << " fetched, " << after.marks - before.marks << " marked (last run)"
                << Qt::endl;
        // Without --rows the value reads as 0 and neither rows nor header are printed; more rows
        // than the result holds are cut to its size.
        const int shown = std::min(parser.value(QStringLiteral("rows")).toInt(), q.recordCount());
        if (shown > 0)
            out << q.rows().columns.join(u'\t') << Qt::endl;
        for (int r = 0; r < shown; ++r) {
            QStringList cells;
            for (const QVariant &v : q.rows().rows[r])
                cells << v.toString();
            out << cells.join(u'\t') << Qt::endl;
        }
        // Sorted, the median is the element at size / 2: the third of five, the upper middle of an
        // even count.
        std::sort(times.begin(), times.end());
        out << q.recordCount() << " rows; median " << QString::number(times[times.size() / 2], 'f', 2)
            << " ms, fastest " << QString::number(times.first(), 'f', 2) << " ms over " << times.size() << " runs"
            << Qt::endl;
    } catch (const DbError &e) {
        err << "quorbel-bench-sql: " << e.text() << Qt::endl;
        return 1;
    }
    return 0;
}
