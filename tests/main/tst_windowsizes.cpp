// The windows on a small screen (1024x600, as a netbook's): each opens
// within it, with its buttons and its columns on it; and the report
// preview's keys work from the moment it opens.
#include "DateTime.h"
#include "Globals.h"
#include "HistoryEntry.h"
#include "MainWindow.h"
#include "ModalDriver.h"
#include "ProgramFixture.h"
#include "ReportPreview.h"
#include "RunWithDemoDB.h"
#include "TestSupport.h"
#include "WindowForms.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QHeaderView>
#include <QPrintDialog>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr QSize kScreen(1024, 600);
QString noXServer; // why the tests cannot run

// The dialogs the program makes at start-up, by class, and those it makes
// when they are asked for.
const QStringList kProgramDialogs = {QStringLiteral("TfrmAccountsManager"),
                                     QStringLiteral("TfrmNewAccount"),
                                     QStringLiteral("TfrmLogin"),
                                     QStringLiteral("TfrmPreferences"),
                                     QStringLiteral("TfrmNewTransaction"),
                                     QStringLiteral("TfrmCategories"),
                                     QStringLiteral("TfrmCategorySelector"),
                                     QStringLiteral("TfrmCategoryTypeSelector"),
                                     QStringLiteral("TfrmAccountsSelector"),
                                     QStringLiteral("TfrmAccountsReport"),
                                     QStringLiteral("TfrmTransSmryReport"),
                                     QStringLiteral("TfrmIncExpReport"),
                                     QStringLiteral("TfrmNewDebCre"),
                                     QStringLiteral("TfrmDebCreTransaction"),
                                     QStringLiteral("TfrmNewCheque"),
                                     QStringLiteral("TfrmUpdateCheque"),
                                     QStringLiteral("TfrmLedgerExport"),
                                     QStringLiteral("TfrmHistory"),
                                     QStringLiteral("TfrmImportStatement"),
                                     QStringLiteral("TfrmCsvMapping"),
                                     QStringLiteral("TfrmAskToChangeApp")};
const QStringList kOnDemand = {QStringLiteral("TfrmHistoryEntry"), QStringLiteral("TfrmRunWithDemoDB")};

QString className(const QObject *object)
{
    return QString::fromLatin1(object->metaObject()->className());
}

QDialog *programDialog(const QString &name)
{
    const QList<QDialog *> dialogs = frmMain->findChildren<QDialog *>();
    for (QDialog *dialog : dialogs)
        if (className(dialog) == name)
            return dialog;
    return nullptr;
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.left()).arg(r.top());
}

// The window's frame, every button it shows and the last column of each of
// its grids lie on the screen's available room.
void verifyOnScreen(QWidget *window)
{
    const QRect room = window->screen()->availableGeometry();
    const QString name = className(window);
    QVERIFY2(room.contains(window->frameGeometry()),
             qPrintable(name + QStringLiteral(" is ") + describe(window->frameGeometry()) + QStringLiteral(" on ")
                        + describe(room)));
    const QList<QAbstractButton *> buttons = window->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        if (!button->isVisible() || button->window() != window || button->size().isEmpty())
            continue;
        const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
        QVERIFY2(room.contains(at),
                 qPrintable(name + u'.' + button->objectName() + u' ' + button->text() + QStringLiteral(" is at ")
                            + describe(at)));
    }
    const QList<QTableView *> grids = window->findChildren<QTableView *>();
    for (QTableView *grid : grids) {
        if (!grid->isVisible() || grid->window() != window)
            continue;
        const QHeaderView *header = grid->horizontalHeader();
        int last = header->count() - 1;
        while (last >= 0 && header->isSectionHidden(header->logicalIndex(last)))
            --last;
        if (last < 0)
            continue;
        const int column = header->logicalIndex(last);
        const int end = header->sectionViewportPosition(column) + header->sectionSize(column);
        QVERIFY2(end <= grid->viewport()->width(),
                 qPrintable(QStringLiteral("%1.%2: its last column ends at %3 of %4")
                                .arg(name, grid->objectName())
                                .arg(end)
                                .arg(grid->viewport()->width())));
    }
}

// Shows a window as the program opens it, without its event loop.
void showAndSettle(QWidget *window)
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class TestWindowSizes : public QObject
{
    Q_OBJECT

    // One started program: its windows are shown one after the other.
    std::unique_ptr<Program> m_program;

private slots:
    void initTestCase()
    {
        if (!noXServer.isEmpty())
            QSKIP(qPrintable(noXServer));
        m_program = std::make_unique<Program>();
    }
    void cleanupTestCase() { m_program.reset(); }

    void theScreenIsSmall() { QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), kScreen); }

    // A window added to the program is added to the table below.
    void everyDialogIsInTheTable()
    {
        QStringList missing;
        const QList<QDialog *> dialogs = frmMain->findChildren<QDialog *>();
        for (QDialog *dialog : dialogs)
            if (!qobject_cast<QFileDialog *>(dialog) && !kProgramDialogs.contains(className(dialog)))
                missing << className(dialog);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    void windowsOpenOnTheScreen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("TfrmMain") << QStringLiteral("TfrmMain");
        for (const QString &name : kProgramDialogs + kOnDemand)
            QTest::newRow(qPrintable(name)) << name;
    }

    void windowsOpenOnTheScreen()
    {
        QFETCH(QString, name);
        verifyOnScreen(frmMain);
        if (name == u"TfrmMain")
            return;
        std::unique_ptr<QDialog> made;
        QDialog *dialog = programDialog(name);
        if (name == u"TfrmHistoryEntry") {
            OpenBook &book = m_program->opened;
            QVERIFY(Accounting->PostIncome(CashBookAccID, book.addAccount(QStringLiteral("Sales"), 0), 1, 0, 0, 100,
                                           Today(), QStringLiteral("INV-1"), false));
            made = std::make_unique<TfrmHistoryEntry>(
                book.scalar(QStringLiteral("select max(JOURNAL_ID) from JOURNAL")).toInt(), QString(), frmMain);
        } else if (name == u"TfrmRunWithDemoDB") {
            made = std::make_unique<TfrmRunWithDemoDB>();
        }
        if (made)
            dialog = made.get();
        QVERIFY2(dialog, qPrintable(name));
        QCOMPARE(className(dialog), name);
        showAndSettle(dialog);
        verifyOnScreen(dialog);
        dialog->hide();
    }

    // The page box has the focus when the preview opens; the keys of Print
    // and Export PDF act all the same.
    void previewKeysActAtOnce_data()
    {
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<QString>("opens");
        QTest::newRow("Ctrl+P prints") << QKeyCombination(Qt::ControlModifier, Qt::Key_P)
                                       << QStringLiteral("QPrintDialog");
        QTest::newRow("Ctrl+E exports a PDF")
            << QKeyCombination(Qt::ControlModifier, Qt::Key_E) << QStringLiteral("QFileDialog");
    }

    void previewKeysActAtOnce()
    {
        QFETCH(QKeyCombination, key);
        QFETCH(QString, opens);
        QString focused;
        QStringList opened;
        // The Accounts Summary Report opens the preview over itself.
        WhenModalShown([&](QWidget *reportDialog) {
            WhenModalShown(
                [&](QWidget *window) {
                    auto *preview = qobject_cast<TReportPreview *>(window);
                    QVERIFY(preview);
                    verifyOnScreen(preview);
                    preview->activateWindow(); // as the desktop does with a window that opens
                    QVERIFY(QTest::qWaitForWindowActive(preview));
                    QWidget *focus = QApplication::focusWidget();
                    QVERIFY(focus);
                    focused = focus->objectName();
                    // Whatever the key opens is closed at once, as by Escape.
                    QTimer closer;
                    connect(&closer, &QTimer::timeout, [&] {
                        QWidget *modal = QApplication::activeModalWidget();
                        if (modal && modal != preview && modal->isVisible()) {
                            opened << QString::fromLatin1(modal->metaObject()->className());
                            modal->close();
                        }
                    });
                    closer.start(20);
                    QTest::keyClick(focus, key.key(), key.keyboardModifiers());
                    closer.stop();
                    preview->btnClose->click();
                },
                reportDialog);
            Child<QPushButton>(reportDialog, "btnShowReport")->click();
        });
        QVERIFY(ExecForm(Form::AccountsReport));
        QCOMPARE(focused, QStringLiteral("edPage"));
        QCOMPARE(opened, QStringList(opens));
    }
};

namespace {

// An X server of the test's own with a netbook's screen; it goes when the
// test's process goes, however that ends. Its display, or empty when it
// could not start.
QByteArray startXServer(pid_t &server)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        noXServer = QStringLiteral("Xvfb is missing: install xvfb (scripts/deps.sh)");
        return {};
    }
    int ready[2];
    if (pipe(ready) != 0)
        qFatal("no pipe");
    const QByteArray path = QFile::encodeName(program);
    const QByteArray fd = QByteArray::number(ready[1]);
    const QByteArray screen = QByteArray::number(kScreen.width()) + 'x' + QByteArray::number(kScreen.height()) + "x24";
    const pid_t parent = getpid();
    server = fork();
    if (server == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        close(ready[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execl(path.constData(), "Xvfb", "-displayfd", fd.constData(), "-screen", "0", screen.constData(), "-nolisten",
              "tcp", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    // The server writes its display number once it takes connections.
    QByteArray number;
    pollfd wait{ready[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, 20000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ready[0]);
    if (number.isEmpty()) {
        noXServer = QStringLiteral("Xvfb did not start");
        return {};
    }
    return ':' + number;
}

} // namespace

// The real X11 platform, not the offscreen one: its line edits take Ctrl+E
// (end of line) as they do on the desktops.
int main(int argc, char *argv[])
{
    InitTestEnvironment();
    pid_t server = -1;
    const QByteArray display = startXServer(server);
    if (display.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", display);
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        UseMessageBoxes();
        QLocale::setDefault(QLocale::c());
        TestWindowSizes tc;
        QTEST_SET_MAIN_SOURCE_PATH
        result = QTest::qExec(&tc, argc, argv);
    }
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    return result;
}

#include "tst_windowsizes.moc"
