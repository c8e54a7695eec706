// Times the real start of the program on an X display (Xvfb): from the
// moment the process is started to the moment its main window is mapped,
// leaving out the time the login or a message box waited for its answer,
// which this program gives at once (the password, or Return) with xdotool.
// It watches the windows the program maps, so nothing in the program is
// changed for it.
//
// Usage: xvfb-run -a quorbel-bench-start --program PATH --book DIR [--runs N]
//            [--without-totals] [--shots DIR] [--output FILE.md]
//   --without-totals: each run starts on a copy of the book from which the
//                     stored totals were taken, as a book made before them
//   --shots: pictures of the splash while it shows and of the main window,
//            taken in a start of their own that is not counted

#include "Db.h"
#include "Deployment.h"
#include "Globals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTextStream>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

struct Window
{
    ::Window id = 0;
    QString title;
    int width = 0;
    int height = 0;
};

// Reads the UTF-8 _NET_WM_NAME first and falls back to the older WM_NAME through XFetchName when
// that is missing or empty; an empty result means the window has no title.
QString titleOf(Display *display, ::Window window)
{
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    QString title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data)
            == Success
        && data) {
        title = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(count));
        XFree(data);
    }
    if (title.isEmpty()) {
        char *name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            title = QString::fromLocal8Bit(name);
            XFree(name);
        }
    }
    return title;
}

double msSince(const QElapsedTimer &clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Gives the window the focus and types into it, as a user answering it.
void answer(::Window window, const QStringList &keys)
{
    QStringList args{QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)};
    args += keys;
    QProcess::execute(QStringLiteral("xdotool"), args);
}

// Saves a picture of one window through the import command.
void shoot(::Window window, const QString &file)
{
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QString::number(window), file});
}

struct Start
{
    double splash = -1;     // the first window mapped (the splash)
    double mainWindow = -1; // process start to the main window mapped, less the answers
    double answering = 0;   // time the program's questions waited for their answers
    // Titles of the windows answered, in the order they came.
    QStringList asked;
};

// Holds what each start needs: the executable, the folder it runs in, the login password to type
// and the folder for pictures.
class Runner
{
public:
    Runner(QString program, QString folder, QString password, QString shots)
        : m_program(std::move(program))
        , m_folder(std::move(folder))
        , m_password(std::move(password))
        , m_shots(std::move(shots))
    {
    }

    // With `shots`, pictures are taken on the way, and the figures are not counted.
    Start run(bool shots);

private:
    QString m_program;
    QString m_folder;
    QString m_password;
    QString m_shots;
};

Start Runner::run(bool shots)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        throw DbError(QStringLiteral("No X display: run this under xvfb-run."));
    const ::Window root = DefaultRootWindow(display);
    // Listening for substructure changes on the root window reports each top-level window the
    // program maps; the XSync makes the server take the request before the fork, so no early map
    // is missed.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    Start s;
    QElapsedTimer clock;
    // The clock starts before fork, so the time includes creating the process and loading the
    // program.
    clock.start();
    const QByteArray program = QFile::encodeName(m_program);
    const QByteArray folder = QFile::encodeName(m_folder);
    const pid_t pid = fork();
    // The child runs the program from its folder; 126 marks a failed chdir and 127 a failed exec,
    // and the parent only sees either as an early end.
    if (pid == 0) {
        if (chdir(folder.constData()) != 0)
            _exit(126);
        execl(program.constData(), program.constData(), static_cast<char *>(nullptr));
        _exit(127);
    }
    if (pid < 0)
        throw DbError(QStringLiteral("Cannot start %1.").arg(m_program));

    const int fd = ConnectionNumber(display);
    bool shotSplash = false;
    while (s.mainWindow < 0) {
        if (msSince(clock) > 600000) {
            kill(pid, SIGKILL);
            throw DbError(QStringLiteral("The main window did not show within ten minutes."));
        }
        // With no X event waiting, the child is checked for an early end, then select waits up to
        // 50 ms for the display connection to become readable, so the loop neither spins nor
        // sleeps past an event.
        if (!XPending(display)) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                throw DbError(QStringLiteral("The program ended before its main window showed."));
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(fd, &fds);
            timeval wait{0, 50000};
            select(fd + 1, &fds, nullptr, nullptr, &wait);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        // Only maps of managed windows count: override-redirect windows, such as menus and
        // tooltips, are passed over.
        if (event.type != MapNotify || event.xmap.override_redirect)
            continue;
        const double at = msSince(clock);
        Window w;
        w.id = event.xmap.window;
        w.title = titleOf(display, w.id);
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, w.id, &attributes)) {
            w.width = attributes.width;
            w.height = attributes.height;
        }
        // A window exactly 500 by 250 is the splash; the login's title gets the password and
        // Return; a title holding the program's name at least 700 wide is the main window; any
        // other titled window gets Return. Each answer's time goes into answering, which the main
        // window's time leaves out: mapped at 3000 ms after 400 ms of answers gives 2600 ms.
        if (w.width == 500 && w.height == 250) {
            if (s.splash < 0)
                s.splash = at;
            // The pause and the picture slow the start, which is why a start with pictures is not
            // counted.
            if (shots && !shotSplash) {
                // A moment later, when the splash shows how far it has come.
                usleep(700000);
                shoot(w.id, m_shots + QStringLiteral("/splash.png"));
                shotSplash = true;
            }
        } else if (w.title == QStringLiteral("Login to Quorbel")) {
            s.asked << w.title;
            answer(w.id,
                   {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"), m_password,
                    QStringLiteral("key"), QStringLiteral("Return")});
            s.answering += msSince(clock) - at;
        } else if (w.title.contains(QStringLiteral("Quorbel")) && w.width >= 700) {
            s.mainWindow = at - s.answering;
            if (shots) {
                usleep(1000000);
                shoot(w.id, m_shots + QStringLiteral("/main-window.png"));
            }
        } else if (!w.title.isEmpty() && w.width > 0) {
            s.asked << w.title;
            answer(w.id, {QStringLiteral("key"), QStringLiteral("Return")});
            s.answering += msSince(clock) - at;
        }
    }
    XCloseDisplay(display);

    // The program closes on SIGTERM as its close box closes it, without questions.
    kill(pid, SIGTERM);
    // Up to 200 polls 50 ms apart, ten seconds in all, for the program to end; after that it is
    // killed and reaped.
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return s;
        usleep(50000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return s;
}

// Median of a copy: the middle value of an odd count, the mean of the two middle ones of an even
// count, so 1, 3, 5, 7 gives 4; no values give 0.
double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The fastest and slowest as whole milliseconds, 812.4 and 1030.6 giving 812-1031; fewer than two
// values give a dash.
QString spread(const QVector<double> &values)
{
    if (values.size() < 2)
        return QStringLiteral("–");
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return QStringLiteral("%1-%2").arg(*low, 0, 'f', 0).arg(*high, 0, 'f', 0);
}

// Takes whatever stored totals the book has away.
void dropStoredTotals(const QString &folder)
{
    // Works on whatever folder it is given; main passes the copy, so the book itself keeps its
    // totals.
    DbConnection db;
    db.setDatabase(folder + RealDatabaseFileName);
    db.setPassword(ReadDeployment(folder).DatabasePassword);
    const struct
    {
        const char *kind;
        const char *name;
        const char *table;
        const char *column;
    } objects[] = {
        {"trigger", "POSTINGS_DAY_TOTALS", "RDB$TRIGGERS", "RDB$TRIGGER_NAME"},
        {"trigger", "JOURNAL_DAY_TOTALS", "RDB$TRIGGERS", "RDB$TRIGGER_NAME"},
        {"trigger", "POSTINGS_CATEGORY_MONTHS", "RDB$TRIGGERS", "RDB$TRIGGER_NAME"},
        {"trigger", "JOURNAL_CATEGORY_MONTHS", "RDB$TRIGGERS", "RDB$TRIGGER_NAME"},
        {"procedure", "ADD_ACC_DAY_TOTAL", "RDB$PROCEDURES", "RDB$PROCEDURE_NAME"},
        {"table", "ACC_DAY_TOTALS", "RDB$RELATIONS", "RDB$RELATION_NAME"},
        {"table", "ACC_CATEGORY_MONTHS", "RDB$RELATIONS", "RDB$RELATION_NAME"},
        {"table", "CATEGORY_MONTHS_VALID", "RDB$RELATIONS", "RDB$RELATION_NAME"},
    };
    Query q(db);
    // Each object is looked up in its system table by name and dropped only when present, so a
    // book without some or all of them passes; the drops run in list order, triggers first, then
    // the procedure, then the tables.
    for (const auto &o : objects) {
        q.setSql(
            QStringLiteral("select 1 from %1 where %2 = :Name").arg(QLatin1String(o.table), QLatin1String(o.column)));
        q.bind(QStringLiteral("Name"), QString::fromLatin1(o.name));
        q.open();
        if (q.isEmpty())
            continue;
        q.setSqlAsWritten(QStringLiteral("drop %1 %2").arg(QLatin1String(o.kind), QLatin1String(o.name)));
        q.exec();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorbel"));
    QCoreApplication::setOrganizationName(QStringLiteral("Vistrel"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times the real start of Quorbel on an X display."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("program"), QStringLiteral("The quorbel executable."), QStringLiteral("path")},
        {QStringLiteral("book"), QStringLiteral("Program folder made by quorbel-bench-book."), QStringLiteral("dir")},
        {QStringLiteral("runs"), QStringLiteral("Timed starts (default 5)."), QStringLiteral("n")},
        {QStringLiteral("without-totals"), QStringLiteral("Start on copies of the book without stored totals.")},
        {QStringLiteral("shots"), QStringLiteral("Folder for pictures of the first start."), QStringLiteral("dir")},
        {QStringLiteral("output"), QStringLiteral("Markdown file the table is added to."), QStringLiteral("file")},
    });
    parser.process(app);
    const QString book = QDir(parser.value(QStringLiteral("book"))).absolutePath() + u'/';
    const QString program = parser.value(QStringLiteral("program"));
    const int runs = parser.isSet(QStringLiteral("runs")) ? parser.value(QStringLiteral("runs")).toInt() : 5;
    const bool withoutTotals = parser.isSet(QStringLiteral("without-totals"));
    // At least one run, a book file in the folder and an executable program, or the run stops with
    // 2.
    if (runs < 1 || !QFile::exists(book + RealDatabaseFileName) || !QFileInfo(program).isExecutable()) {
        QTextStream(stderr) << "quorbel-bench-start: --program names quorbel, --book a folder holding a book."
                            << Qt::endl;
        return 2;
    }

    // Never the demo book's question; the books' folder is the program's.
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vistrel"),
                    QStringLiteral("Quorbel"));
    store.setValue(QStringLiteral("ShowDemoDBMeg"), 0);
    // Synced so the setting is on disk before any start of the program reads it.
    store.sync();

    QVector<double> splash;
    QVector<double> mainWindow;
    QStringList asked;
    const bool shots = parser.isSet(QStringLiteral("shots"));
    try {
        // With --shots the loop begins at -1: one start with pictures, not counted, before the
        // timed ones.
        for (int i = shots ? -1 : 0; i < runs; ++i) {
            // Every start gets a fresh folder under the book with copies of the database, the
            // deployment file and Settings.ini where present, and of the executable, so each start
            // meets the same files and the book's own stay untouched.
            QString folder = book + QStringLiteral("start/");
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            for (const QString &file : {RealDatabaseFileName, DeploymentFileName, QStringLiteral("Settings.ini")})
                if (QFile::exists(book + file) && !QFile::copy(book + file, folder + file))
                    throw DbError(QStringLiteral("Cannot copy %1.").arg(book + file));
            if (!QFile::copy(program, folder + QStringLiteral("quorbel")))
                throw DbError(QStringLiteral("Cannot copy %1.").arg(program));
            if (withoutTotals)
                dropStoredTotals(folder);
            // sync() flushes the copies and any drops to disk first, so writing them out does not
            // fall inside the timed start.
            sync();
            // The login is answered with the default user password the copied deployment file
            // names.
            Runner runner(folder + QStringLiteral("quorbel"), folder, ReadDeployment(folder).DefaultUserPassword,
                          parser.value(QStringLiteral("shots")));
            const Start s = runner.run(i < 0);
            QDir(folder).removeRecursively();
            if (i < 0)
                continue;
            splash << s.splash;
            mainWindow << s.mainWindow;
            asked = s.asked;
            out() << QStringLiteral("start %1: splash %2 ms, main window %3 ms (answers %4 ms: %5)")
                         .arg(i + 1)
                         .arg(s.splash, 0, 'f', 0)
                         .arg(s.mainWindow, 0, 'f', 0)
                         .arg(s.answering, 0, 'f', 0)
                         .arg(s.asked.join(QStringLiteral(", ")))
                  << Qt::endl;
        }
    } catch (const DbError &e) {
        QTextStream(stderr) << "quorbel-bench-start: " << e.text() << Qt::endl;
        return 1;
    }

    const QString kind = withoutTotals ? QStringLiteral("first start of the book without its stored totals")
                                       : QStringLiteral("start");
    QString table;
    QTextStream t(&table);
    // The table is Markdown, printed and, with --output, added to the end of that file; spread
    // fills the fastest-slowest column.
    t << "\n## Real start under Xvfb (" << kind << ")\n\n";
    t << "Process start to the window mapped, less the time the program's questions ("
      << (asked.isEmpty() ? QStringLiteral("none") : asked.join(QStringLiteral(", ")))
      << ") waited for their answer; medians of " << runs << " starts, fastest-slowest.\n\n";
    t << "| Measurement | Median (ms) | Fastest-slowest (ms) |\n|---|---:|---:|\n";
    t << "| the splash shows | " << QString::number(median(splash), 'f', 0) << " | " << spread(splash) << " |\n";
    t << "| the main window shows | " << QString::number(median(mainWindow), 'f', 0) << " | " << spread(mainWindow)
      << " |\n";
    out() << table;
    if (parser.isSet(QStringLiteral("output"))) {
        QFile file(parser.value(QStringLiteral("output")));
        if (!file.open(QIODevice::Append)) {
            QTextStream(stderr) << "quorbel-bench-start: cannot write " << file.fileName() << Qt::endl;
            return 1;
        }
        file.write(table.toUtf8());
    }
    return 0;
}
