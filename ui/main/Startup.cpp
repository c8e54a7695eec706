/*
 * Runs the program from process start to exit, together with the start-up steps it calls in order.
 * After the single-instance lock and the books' folder, it puts staged restores in place, removes
 * the maintenance tool and resets the database choice, and may ask about the demo book. It then
 * opens the data module and accounting engine, settles a restored book, makes the forms and enters
 * the event loop. Each step reads or sets shared globals: DatabaseFileName, SettingsFilePath,
 * IsDemoDatabase, StartupFailed, AppData and Accounting. Order matters, since ChooseDatabase
 * overrides what RemoveMaintenanceTool reset. Termination requests are checked between stages,
 * because no event loop runs there.
 */
#include "Startup.h"

#include "Accounting.h"
#include "AppData.h"
#include "BookCopies.h"
#include "BooksFolder.h"
#include "DayTotals.h"
#include "Globals.h"
#include "Log.h"
#include "MainWindow.h"
#include "MessageBoxes.h"
#include "Messages.h"
#include "RunWithDemoDB.h"
#include "SettingsFile.h"
#include "SingleInstance.h"
#include "Splash.h"
#include "TerminationSignals.h"
#include "UserStore.h"
#include "WindowForms.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>

// Defaults to 2500 ms. waitForFileSystem sleeps this long before each swap of a book file that
// already exists.
int FileSwapWaitMs = 2500;

namespace {

void waitForFileSystem()
{
    QThread::msleep(static_cast<unsigned long>(FileSwapWaitMs));
}

} // namespace

QString MaintenanceToolPath()
{
    return BooksFolder() + MaintenanceToolFileName;
}

void FinishStagedRestores()
{
    // A book with no restore file beside it is skipped without any wait.
    for (const QString &book : BookPaths()) {
        if (!QFile::exists(RestoreFileFor(book)))
            continue;
        // The wait is paid only when a current file exists to be replaced. For example, two books
        // of which only one has a staged restore cost one 2500 ms wait at most.
        if (QFile::exists(book))
            waitForFileSystem();
        QString detail;
        switch (FinishStagedRestore(book, detail)) {
        case SwapOutcome::Swapped:
            qCInfo(lcFiles).noquote() << "Restore put in place:" << book << "- the book it replaces is kept as"
                                      << KeptBookFor(book) << "until the restored one opens";
            break;
        case SwapOutcome::Failed:
            qCWarning(lcFiles).noquote() << "Restore not put in place:" << book << "is unchanged -" << detail;
            ShowError(QStringLiteral("The restored Database could not be put in place:\r\n%1\r\n\r\n"
                                     "The Database \"%2\" is unchanged. The restore will be tried again at the "
                                     "next start.")
                          .arg(detail, QDir::toNativeSeparators(book)));
            break;
        case SwapOutcome::NothingStaged:
            break;
        }
    }
}

// A restored book is kept only once it has opened; one that did not open
// gives its place back to the book it replaced. Nothing is settled when
// start-up stopped before it tried the book (an unusable settings file).
void SettleOpenedBook()
{
    // The sentinel value in the settings file shows that start-up got far enough to try the book.
    // A null SettingsFile or any other value means it did not.
    const bool triedTheBook = SettingsFile
        && SettingsFile->readInteger(SettingsSentinelSection, SettingsSentinelKey, 0) == SettingsSentinelValue;
    if (!triedTheBook)
        return;
    const QString book = BooksFolder() + DatabaseFileName;
    // Looked up before SettleRestoredBook runs, so the success log below depends on whether a kept
    // copy existed before settling.
    const bool restored = QFile::exists(KeptBookFor(book));
    // The second argument tells whether the book opened. As the messages show, a true result means
    // the replaced book was put back.
    if (SettleRestoredBook(book, !StartupFailed)) {
        qCWarning(lcFiles).noquote() << "Restore rolled back: the restored book did not open; the book it replaced"
                                     << "is back at" << book;
        ShowError(QStringLiteral("The restored Database could not be opened, so the Database it replaced was put "
                                 "back.\r\nThe restored file was kept as \"%1\".")
                      .arg(QDir::toNativeSeparators(QFileInfo(book).absolutePath()
                                                    + QStringLiteral("/Database_Restore_Failed.FDB"))));
    } else if (restored && !StartupFailed) {
        qCInfo(lcFiles).noquote() << "Restore done: the restored book" << book << "opened";
    }
}

void RemoveMaintenanceTool()
{
    if (QFile::remove(MaintenanceToolPath()))
        qCInfo(lcApp).noquote() << "Removed the maintenance tool" << MaintenanceToolPath();
    // Returns to the real book and its Settings.ini and clears the failure and demo flags, so
    // ChooseDatabase always starts from the real book.
    DatabaseFileName = RealDatabaseFileName;
    SettingsFilePath = BooksFolder() + QStringLiteral("Settings.ini");
    StartupFailed = false;
    IsDemoDatabase = false;
}

void ChooseDatabase()
{
    auto store = OpenUserStore();
    // Without a readable, writable user store the question is skipped and the real book stays
    // chosen.
    if (store->status() != QSettings::NoError || !store->isWritable())
        return;
    TfrmRunWithDemoDB prompt;
    const QVariant shown = store->value(ShowDemoDBMegKey);
    // Only an explicit stored 0 skips the question; a missing key, as on a first start, or any
    // other value asks.
    if (shown.isValid() && shown.toInt() == 0)
        return;
    qCInfo(lcUi) << "Asking whether to open the demo book";
    if (prompt.AskTheUser()) {
        DatabaseFileName = DemoDatabaseFileName;
        SettingsFilePath = BooksFolder() + QStringLiteral("Demo/Settings.ini");
        IsDemoDatabase = true;
    }
    // Stored whatever the answer: 0 when the box is ticked, otherwise 1.
    store->setValue(ShowDemoDBMegKey, prompt.chDoNotShow->isChecked() ? 0 : 1);
    store->sync();
    // If the answer could not be written, the demo choice is undone and the real book is used.
    if (store->status() != QSettings::NoError) {
        DatabaseFileName = RealDatabaseFileName;
        SettingsFilePath = BooksFolder() + QStringLiteral("Settings.ini");
        IsDemoDatabase = false;
    }
}

bool DatabaseFileExists()
{
    return QFile::exists(BooksFolder() + DatabaseFileName);
}

int RunApplication(int argc, char *argv[])
{
    InstallLog();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorbel"));
    QApplication::setApplicationVersion(QStringLiteral(QUORBEL_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Vistrel"));
    // The desktop matches the windows to the installed menu entry by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("quorbel"));
    UseMessageBoxes();

    // A request to end is met at every stage: a dialog or message box of
    // start-up closes at once, and between the stages, where no event loop
    // runs, start-up looks for a request itself and stops there.
    TerminationSignals termination;
    TerminationCloser closer(termination);
    qCInfo(lcApp).noquote() << "Quorbel" << QApplication::applicationVersion() << "started from" << ProgramFolder();

    std::unique_ptr<QLockFile> lock;
    QString lockError;
    // The lock object lives in `lock` until RunApplication returns, and QLockFile unlocks when
    // destroyed, so the lock covers the whole run.
    switch (TakeSingleInstanceLock(lock, lockError)) {
    case InstanceLock::AlreadyRunning:
        qCInfo(lcApp) << "Not started: Quorbel is already running";
        ShowError(QStringLiteral("Quorbel is Already Running"));
        return 1;
    case InstanceLock::Failed:
        qCWarning(lcApp).noquote() << "Not started: no single-instance lock -" << lockError;
        ShowError(lockError);
        return 1;
    case InstanceLock::Taken:
        break;
    }
    // An end requested during this stage exits with 0, not with an error code.
    if (termination.requested())
        return 0;

    QString booksError;
    if (!PrepareBooksFolder(booksError)) {
        qCWarning(lcApp).noquote() << "Not started: the books' folder" << BooksFolder() << "-" << booksError;
        ShowError(QStringLiteral("The folder for the Database could not be prepared:\r\n%1").arg(booksError));
        return 1;
    }
    // Staged restores are put in place before ChooseDatabase, so whichever book is chosen is
    // already swapped before it opens.
    FinishStagedRestores();
    RemoveMaintenanceTool();
    if (termination.requested())
        return 0;
    ChooseDatabase();
    if (termination.requested())
        return 0;
    const QString book = BooksFolder() + DatabaseFileName;
    if (!DatabaseFileExists()) {
        qCWarning(lcApp).noquote() << "Not started: no book at" << book;
        ShowError(QStringLiteral("Database file Not Exists."));
        return 1;
    }
    qCInfo(lcApp).noquote() << (IsDemoDatabase ? "Opening the demo book" : "Opening the book") << book;

    // A book made before its stored totals gets them while the data module
    // opens it; a splash of its own shows how far that has come.
    std::unique_ptr<TfrmSplash> preparing;
    // The progress splash is made only on the first report, so a book that needs no preparation
    // never shows it. The lambda captures the local `preparing` by reference.
    DayTotals::StartupProgress = [&preparing](int done, int total) {
        if (!preparing) {
            preparing = std::make_unique<TfrmSplash>();
            preparing->ShowNow();
        }
        preparing->ChangeProgress(QStringLiteral("Preparing the Database for this version..."), done, total);
    };
    // Constructing TAppData opens the book; StartupFailed is read afterwards to learn whether that
    // worked.
    auto data = std::make_unique<TAppData>();
    // Cleared at once, so the callback, which refers to this function's local, is not kept past
    // the opening.
    DayTotals::StartupProgress = nullptr;
    preparing.reset();
    AppData = data.get();
    std::unique_ptr<TAccounting> engine;
    if (!StartupFailed) {
        engine = std::make_unique<TAccounting>();
        Accounting = engine.get();
    }
    // Checked again after the engine is made. On failure everything is torn down in reverse order,
    // and the connection is closed before SettleOpenedBook, which may put the replaced book file
    // back.
    if (StartupFailed) {
        qCWarning(lcApp) << "Start-up failed; the program ends";
        Accounting = nullptr;
        engine.reset();
        data->SQLConnection.close();
        SettleOpenedBook();
        AppData = nullptr;
        data.reset();
        return 1;
    }
    // On success, a restored book is kept.
    SettleOpenedBook();

    int result = 0;
    if (!termination.requested()) {
        CreateForms();
        frmSplash->show();
        frmSplash->ChangeStatus(QStringLiteral("Loading..."));
        qCInfo(lcUi) << "Windows made: showing the main window";
        if (!termination.requested())
            ShowMainForm();
        // A request met while the window showed (its login runs there)
        // closes it now that the show is over; the loop would wait for
        // nothing.
        if (!termination.requested())
            result = QApplication::exec();
        else if (frmMain->isVisible())
            frmMain->CloseWithoutAsking();
    }

    // Teardown runs in reverse order of creation: forms, engine, then data module. Each global is
    // cleared before its object is destroyed.
    DestroyForms();
    Accounting = nullptr;
    engine.reset();
    AppData = nullptr;
    data.reset();
    qCInfo(lcApp) << "Quorbel ended with exit code" << result;
    return result;
}
