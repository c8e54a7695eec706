/*
 * Drives the main window of a program built by the Program fixture through what a user meets:
 * login and title on first show, toolbar pages choosing bottom tabs, the status-bar timer,
 * minimizing to the tray, filter switches, the exit question and what close saves, termination
 * signals, bringing back a window placed off screen, shortcut keys and F5 reload. Each test builds
 * its own Program. Tests that pass false call show themselves, after writing settings the first
 * show must read. Dialogs are answered from WhenModalShown callbacks, and questions from
 * program.messages, whose answers list gives the replies in turn.
 */
#include "AskToChangeApp.h"
#include "DateTime.h"
#include "Events.h"
#include "FrmLogin.h"
#include "Globals.h"
#include "Helpers.h"
#include "MainWindow.h"
#include "ModalDriver.h"
#include "Passwords.h"
#include "ProgramFixture.h"
#include "SettingsFile.h"
#include "Startup.h"
#include "TerminationSignals.h"
#include "TestSupport.h"
#include "ToggleSwitch.h"
#include "WindowForms.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <csignal>

namespace {
// Settings section of the main window; every key read or written below lives in it.
const QString kMain = QStringLiteral("UMainForm");
}

class TestMainWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TerminationSignals> m_termination;

private slots:
    // Made before any book is opened, as the program makes it. Each test
    // that ends the program makes its own TerminationCloser.
    void initTestCase() { m_termination = std::make_unique<TerminationSignals>(); }
    void cleanupTestCase() { m_termination.reset(); }

    // Set before every test, so any file swap waits only 1 ms.
    void init() { FileSwapWaitMs = 1; }

    void firstShowLogsInAndTitlesTheWindow()
    {
        // The window is not shown yet, so the height written below is already stored when the
        // first show reads it.
        Program program(false);
        // The test's screen is 800 pixels wide, less than the window's
        // narrowest: the stored height is what can be seen applied.
        SettingsFile->writeInteger(kMain, "MainFormHeight", 500);
        program.show();
        QVERIFY(frmLogin->Authenticated);
        QCOMPARE(LoggedUserName, QStringLiteral("Administrator"));
        // The fresh book has no passwords, so the first show gives exactly one warning and the
        // user is logged in as Administrator.
        QCOMPARE(program.messages.texts(), QStringList("Please add a Password to Quorbel in Settings."));
        QCOMPARE(frmMain->windowTitle(), QStringLiteral("Welcome, Administrator! - Quorbel"));
        QCOMPARE(frmMain->ToolBarPage->currentWidget(), frmMain->tlbrPageHome);
        QCOMPARE(frmMain->height(), 500);
        QCOMPARE(MainWindowHandle.data(), frmMain);
    }

    void toolbarPagesSelectTheirViews()
    {
        Program program;
        frmMain->ToolBarPage->setCurrentWidget(frmMain->tlbrPageAccounting);
        // Each toolbar page brings up its own bottom tab: Accounting the transaction summary,
        // debtors and creditors their tab, Reports the widgets tab.
        QCOMPARE(frmMain->BottomTabPage->currentWidget(), frmMain->bTabTransSmry);
        frmMain->ToolBarPage->setCurrentWidget(frmMain->tlbrPageDebCre);
        QCOMPARE(frmMain->BottomTabPage->currentWidget(), frmMain->bTabDebCre);
        frmMain->ToolBarPage->setCurrentWidget(frmMain->tlbrPageReports);
        QCOMPARE(frmMain->BottomTabPage->currentWidget(), frmMain->bTabWidgets);
    }

    void statusTextsShareOneTimer()
    {
        Program program;
        ShowStatusBarText("first");
        ShowStatusBarText("second");
        // The label is checked only after posted events are delivered; two texts in a row leave
        // the last one shown.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(frmMain->StatusBarLabel->text(), QStringLiteral("second"));
        QVERIFY(frmMain->StatusBarResetTimer->isActive());
        const int left = frmMain->StatusBarResetTimer->remainingTime();
        QTest::qWait(50);
        ShowStatusBarText("third");
        QCoreApplication::sendPostedEvents();
        // The third text does not restart the running timer: 50 ms later its remaining time is
        // below the value read before.
        QVERIFY(frmMain->StatusBarResetTimer->remainingTime() < left);
        // Firing the timeout by hand empties the label.
        frmMain->StatusBarResetTimerTimer();
        QCOMPARE(frmMain->StatusBarLabel->text(), QString());
    }

    void balloonOnlyOnTheFirstThreeMinimizes()
    {
        Program program;
        TfrmMain::TrayAvailable = [] { return true; };
        SettingsFile->writeBool(kMain, "MinimizeToTray", false);
        // With MinimizeToTray off, a minimize is not counted.
        frmMain->ApplicationEventsMinimize();
        QCOMPARE(SettingsFile->readInteger(kMain, "MinimizeCount", -1), 0);
        SettingsFile->writeBool(kMain, "MinimizeToTray", true);
        // Four minimizes to the tray leave the count at 3: it stops growing after the third.
        for (int i = 0; i < 4; ++i)
            frmMain->ApplicationEventsMinimize();
        QCOMPARE(SettingsFile->readInteger(kMain, "MinimizeCount", -1), 3);
        QTRY_VERIFY(!frmMain->isVisible());
        // TrayAvailable is static, so the real check is put back for the tests that follow.
        TfrmMain::TrayAvailable = &QSystemTrayIcon::isSystemTrayAvailable;
    }

    // A desktop without a notification area: minimizing to the tray would
    // hide the window for good, so it minimizes the ordinary way.
    void withoutATrayTheWindowMinimizesNormally()
    {
        Program program;
        TfrmMain::TrayAvailable = [] { return false; };
        // The minimize comes from the window state here, not from ApplicationEventsMinimize; the
        // wait gives any hiding time to happen before visibility is checked.
        frmMain->setWindowState(Qt::WindowMinimized);
        QCoreApplication::processEvents();
        QTest::qWait(50);
        QVERIFY(frmMain->isVisible());
        QVERIFY(frmMain->isMinimized());
        // No tray, so no minimize is counted.
        QCOMPARE(SettingsFile->readInteger(kMain, "MinimizeCount", -1), 0);
        TfrmMain::TrayAvailable = &QSystemTrayIcon::isSystemTrayAvailable;
    }

    void editingTheNameSwitchesTheNameFilterOff()
    {
        Program program;
        // Spaces around the name are trimmed when the filter is switched on.
        frmMain->edDebCreFilterByName->setText("  acme ");
        frmMain->chDebCreFilterByName->click();
        QVERIFY(DebCreGridFilters.FilterByName);
        QCOMPARE(DebCreGridFilters.FilterName, QStringLiteral("acme"));
        // Any later edit of the name unticks the box and turns the filter off, but the new text is
        // still stored.
        frmMain->edDebCreFilterByName->setText("acm");
        QVERIFY(!frmMain->chDebCreFilterByName->isChecked());
        QVERIFY(!DebCreGridFilters.FilterByName);
        QCOMPARE(DebCreGridFilters.FilterName, QStringLiteral("acm"));

        frmMain->chDebCreFilterByDate->click();
        QVERIFY(DebCreGridFilters.FilterByDate);
        // Changing the from-date likewise switches the date filter off and stores the new date.
        frmMain->calDebCreFilterFrom->setDate(QDate(2026, 1, 1));
        QVERIFY(!frmMain->chDebCreFilterByDate->isChecked());
        QVERIFY(!DebCreGridFilters.FilterByDate);
        QCOMPARE(DateOf(DebCreGridFilters.FilterFromDate), QDate(2026, 1, 1));

        // Clicking sliDebCre clears IsDebtor.
        frmMain->sliDebCre->click();
        QVERIFY(!DebCreGridFilters.IsDebtor);
    }

    void exitAsksAndSavesTheWindow()
    {
        Program program;
        // The first exit question is answered No, so close is refused and the window stays up.
        program.messages.answers = {false};
        QVERIFY(!frmMain->close());
        QCOMPARE(program.messages.texts().last(), QStringLiteral("Are you sure you want Exit?"));
        QVERIFY(frmMain->isVisible());

        SettingsFile->writeBool(kMain, "AutoUpdate", false);
        frmMain->resize(900, 600);
        // The second close goes through and shows TfrmAskToChangeApp; its ticked box must be saved
        // as AskTOChangeApp false.
        WhenModalShown([](QWidget *w) {
            auto *prompt = qobject_cast<TfrmAskToChangeApp *>(w);
            prompt->chDoNotShow->setChecked(true);
            prompt->btnClose->click();
        });
        QVERIFY(frmMain->close());
        // A fresh TSettingsFile reads what close wrote to disk, not the settings held in memory.
        TSettingsFile saved(SettingsFilePath);
        QCOMPARE(saved.readInteger(kMain, "MainFormWidth", 0), 900);
        QCOMPARE(saved.readInteger(kMain, "MainFormHeight", 0), 600);
        QVERIFY(!saved.readBool(kMain, "AskTOChangeApp", true));
    }

    // Logout and shutdown send SIGTERM, a closed terminal or session SIGHUP:
    // the program saves and closes as from its close box, asks nothing, and
    // the engine is not stopped under it.
    void terminationSignalsCloseWithoutAsking_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void terminationSignalsCloseWithoutAsking()
    {
        QFETCH(int, signal);
        // Each run ties its own closer to the one shared signal handler.
        TerminationCloser closer(*m_termination);
        Program program;
        SettingsFile->writeBool(kMain, "AutoUpdate", false);
        frmMain->resize(900, 600);
        QVERIFY(frmMain->isVisible());
        // Messages from the first show are cleared, so the empty check afterwards covers only the
        // close.
        program.messages.clear();
        ::raise(signal);
        // The close happens later, from the event loop, so the check waits for it.
        QTRY_VERIFY(!frmMain->isVisible());
        QVERIFY(program.messages.messages.isEmpty());
        TSettingsFile saved(SettingsFilePath);
        QCOMPARE(saved.readInteger(kMain, "MainFormWidth", 0), 900);
        QTest::qWait(200); // the engine's own shutdown thread would act now
        // The test's own connection still reads the book's four accounts after the wait, so the
        // engine was not stopped by the signal.
        QCOMPARE(program.opened.count("ACCOUNTS"), 4);
    }

    // A request met before a dialog or message box opens closes it as soon
    // as it opens, with real boxes: the login, the first show's warning of a
    // book without passwords, a question (answered No). The window closes
    // once its show is over. A box still open after 5 s is a fault; the
    // watchdog closes it so the test fails instead of waiting for ever.
    void modalsOpenedAfterARequestCloseAtOnce_data()
    {
        // ownPassword adds a user with a password, so start-up asks for a login instead of giving
        // the no-password warning.
        QTest::addColumn<bool>("ownPassword");
        QTest::newRow("warning of a book without passwords") << false;
        QTest::newRow("login") << true;
    }
    void modalsOpenedAfterARequestCloseAtOnce()
    {
        QFETCH(bool, ownPassword);
        Program program(false);
        SettingsFile->writeBool(kMain, "AutoUpdate", false);
        if (ownPassword)
            program.opened.exec("insert into MULTIUSER (USERNAME, USERPASS, USERTYPE) values ('boss', :Pass, 0)",
                                {{"Pass", HashPassword("Boss-Own-4411")}});
        TerminationCloser closer(*m_termination);
        // The spy proves the request was taken in before anything is shown, so every box below
        // opens after it.
        QSignalSpy requests(m_termination.get(), &TerminationSignals::terminationRequested);
        ::raise(SIGTERM);
        QTRY_VERIFY(!requests.isEmpty());

        // Real message boxes are used from here on, instead of the recorder.
        UseMessageBoxes();
        QStringList leftOpen;
        QTimer watchdog;
        // Every 5 s the watchdog closes any modal still open and records its class, which makes
        // the empty check fail.
        connect(&watchdog, &QTimer::timeout, [&] {
            if (QWidget *open = QApplication::activeModalWidget()) {
                leftOpen << open->metaObject()->className();
                open->close();
            }
        });
        watchdog.start(5000);
        program.show();
        // A question asked after the request must come back No.
        QVERIFY(!AskYesNo("Are you sure you want Exit?"));
        QCOMPARE(leftOpen, QStringList());
        // With a password, the login is closed unanswered and Authenticated stays false; without
        // one, the user is in and the warning is what gets closed.
        QCOMPARE(frmLogin->Authenticated, !ownPassword);
        QTRY_VERIFY(!frmMain->isVisible());
    }

    void aPlaceOffEveryScreenIsBroughtBack_data()
    {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // Columns are top, left, width and height; the rows move the window far off screen, past
        // the edge, or make it larger than the screen.
        QTest::newRow("far below and right") << 30000 << 40000 << 600 << 400;
        QTest::newRow("far above and left") << -30000 << -40000 << 600 << 400;
        QTest::newRow("a screen that has gone to the right") << 100 << 5000 << 600 << 400;
        QTest::newRow("half past the bottom right") << 400 << 500 << 600 << 400;
        QTest::newRow("larger than the screen") << 10 << 10 << 5000 << 4000;
    }
    void aPlaceOffEveryScreenIsBroughtBack()
    {
        QFETCH(int, top);
        QFETCH(int, left);
        QFETCH(int, width);
        QFETCH(int, height);
        Program program(false);
        SettingsFile->writeInteger(kMain, "MainFormPosTop", top);
        SettingsFile->writeInteger(kMain, "MainFormPosLeft", left);
        SettingsFile->writeInteger(kMain, "MainFormWidth", width);
        SettingsFile->writeInteger(kMain, "MainFormHeight", height);
        program.show();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect frame = frmMain->frameGeometry();
        const QString where =
            QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
        // The whole window, unless it cannot be made that small.
        QVERIFY2(area.contains(frame.topLeft()), qPrintable(where));
        QVERIFY2(frame.height() <= area.height(), qPrintable(where));
        // The width may exceed the area only when the window is already at its narrowest, as on
        // the 800-pixel test screen.
        QVERIFY2(frame.width() <= area.width() || frmMain->width() == frmMain->minimumSizeHint().width()
                     || frmMain->width() == frmMain->minimumWidth(),
                 qPrintable(where));
    }

    void keysOpenTheCommonActions_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("opens");
        QTest::newRow("Ctrl+N") << QKeySequence(Qt::CTRL | Qt::Key_N) << "frmNewTransaction";
        QTest::newRow("Ctrl+Shift+A") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A) << "frmAccountsManager";
        QTest::newRow("Ctrl+Shift+C") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C) << "frmCategories";
        QTest::newRow("Ctrl+B") << QKeySequence(Qt::CTRL | Qt::Key_B) << "dbSaveDlg";
    }
    void keysOpenTheCommonActions()
    {
        QFETCH(QKeySequence, key);
        QFETCH(QString, opens);
        Program program;
        // Shortcuts fire only in the active window.
        QApplication::setActiveWindow(frmMain);
        QString opened;
        // Records the object name of whatever dialog the key opened, then closes it so the event
        // loop can go on.
        WhenModalShown([&](QWidget *w) {
            opened = w->objectName();
            w->close();
        });
        QTest::keySequence(frmMain, key);
        QTRY_COMPARE(opened, opens);
    }

    // A change the window was not told of (another copy of the report tool,
    // say) shows after F5.
    void f5ReloadsTheViews()
    {
        Program program;
        QApplication::setActiveWindow(frmMain);
        auto *debtors = Child<QTableView>(frmMain, "mainGrid");
        const int before = debtors->model()->rowCount();
        // The row is written through the test's own connection and the window is not told, so its
        // model keeps the old count until F5.
        program.opened.exec(
            QStringLiteral("insert into DEBTORS_AND_CREDITORS (NAME, AMOUNT, BALANCE, CATEGORY_ID, "
                           "IS_DEBTOR) values ('Joe', 40, 40, 1, 1)"));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(debtors->model()->rowCount(), before);
        QTest::keyClick(frmMain, Qt::Key_F5);
        QTRY_COMPARE(debtors->model()->rowCount(), before + 1);
    }

    void cancelledLoginSavesNothing()
    {
        Program program(false);
        // Authenticated is cleared as after a cancelled login; close then goes through without any
        // question.
        frmLogin->Authenticated = false;
        QVERIFY(frmMain->close());
        TSettingsFile saved(SettingsFilePath);
        // The file keeps a width of 1024, so close wrote no window size, and no message was shown.
        QCOMPARE(saved.readInteger(kMain, "MainFormWidth", 0), 1024);
        QVERIFY(program.messages.messages.isEmpty());
    }
};

QUORBEL_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
