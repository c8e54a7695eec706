#include "Startup.h"

#include "AppData.h"
#include "BookCopies.h"
#include "DayTotals.h"
#include "Accounting.h"
#include "WindowForms.h"
#include "Globals.h"
#include "MessageBoxes.h"
#include "Messages.h"
#include "RunWithDemoDB.h"
#include "SingleInstance.h"
#include "SettingsFile.h"
#include "Splash.h"
#include "TerminationSignals.h"
#include "UserStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>

int FileSwapWaitMs = 2500;

namespace {

void waitForFileSystem()
{
    QThread::msleep(static_cast<unsigned long>(FileSwapWaitMs));
}

} // namespace

QString MaintenanceToolPath()
{
    return ProgramFolder() + MaintenanceToolFileName;
}

void FinishStagedRestores()
{
    for (const QString &book : BookPaths()) {
        if (!QFile::exists(RestoreFileFor(book)))
            continue;
        if (QFile::exists(book))
            waitForFileSystem();
        QString detail;
        if (FinishStagedRestore(book, detail) == SwapOutcome::Failed)
            ShowError(QStringLiteral("The restored Database could not be put in place:\r\n%1\r\n\r\n"
                                     "The Database \"%2\" is unchanged. The restore will be tried again at the "
                                     "next start.")
                          .arg(detail, QDir::toNativeSeparators(book)));
    }
}

// A restored book is kept only once it has opened; one that did not open
// gives its place back to the book it replaced. Nothing is settled when
// start-up stopped before it tried the book (an unusable settings file).
void SettleOpenedBook()
{
    const bool triedTheBook = SettingsFile
                              && SettingsFile->readInteger(SettingsSentinelSection, SettingsSentinelKey, 0)
                                     == SettingsSentinelValue;
    if (!triedTheBook)
        return;
    const QString book = ProgramFolder() + DatabaseFileName;
    if (SettleRestoredBook(book, !StartupFailed))
        ShowError(QStringLiteral("The restored Database could not be opened, so the Database it replaced was put "
                                 "back.\r\nThe restored file was kept as \"%1\".")
                      .arg(QDir::toNativeSeparators(QFileInfo(book).absolutePath() + QStringLiteral("/Database_Restore_Failed.FDB"))));
}

void RemoveMaintenanceTool()
{
    QFile::remove(MaintenanceToolPath());
    DatabaseFileName = RealDatabaseFileName;
    SettingsFilePath = ProgramFolder() + QStringLiteral("Settings.ini");
    StartupFailed = false;
    IsDemoDatabase = false;
}

void ChooseDatabase()
{
    auto store = OpenUserStore();
    if (store->status() != QSettings::NoError || !store->isWritable())
        return;
    TfrmRunWithDemoDB prompt;
    const QVariant shown = store->value(ShowDemoDBMegKey);
    if (shown.isValid() && shown.toInt() == 0)
        return;
    if (prompt.AskTheUser()) {
        DatabaseFileName = DemoDatabaseFileName;
        SettingsFilePath = ProgramFolder() + QStringLiteral("Demo/Settings.ini");
        IsDemoDatabase = true;
    }
    store->setValue(ShowDemoDBMegKey, prompt.chDoNotShow->isChecked() ? 0 : 1);
    store->sync();
    if (store->status() != QSettings::NoError) {
        DatabaseFileName = RealDatabaseFileName;
        SettingsFilePath = ProgramFolder() + QStringLiteral("Settings.ini");
        IsDemoDatabase = false;
    }
}

bool DatabaseFileExists()
{
    return QFile::exists(ProgramFolder() + DatabaseFileName);
}

int RunApplication(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorbel"));
    QApplication::setOrganizationName(QStringLiteral("Vistrel"));
    UseMessageBoxes();

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &CloseOnTermination);

    std::unique_ptr<QLockFile> lock;
    QString lockError;
    switch (TakeSingleInstanceLock(lock, lockError)) {
    case InstanceLock::AlreadyRunning:
        ShowError(QStringLiteral("Quorbel is Already Running"));
        return 1;
    case InstanceLock::Failed:
        ShowError(lockError);
        return 1;
    case InstanceLock::Taken:
        break;
    }

    FinishStagedRestores();
    RemoveMaintenanceTool();
    ChooseDatabase();
    if (termination.received())
        return 0;
    if (!DatabaseFileExists()) {
        ShowError(QStringLiteral("Database file Not Exists."));
        return 1;
    }

    // A book made before its stored totals gets them while the data module
    // opens it; a splash of its own shows how far that has come.
    std::unique_ptr<TfrmSplash> preparing;
    DayTotals::StartupProgress = [&preparing](int done, int total) {
        if (!preparing) {
            preparing = std::make_unique<TfrmSplash>();
            preparing->ShowNow();
        }
        preparing->ChangeProgress(QStringLiteral("Preparing the Database for this version..."), done, total);
    };
    auto data = std::make_unique<TAppData>();
    DayTotals::StartupProgress = nullptr;
    preparing.reset();
    AppData = data.get();
    std::unique_ptr<TAccounting> engine;
    if (!StartupFailed) {
        engine = std::make_unique<TAccounting>();
        Accounting = engine.get();
    }
    if (StartupFailed) {
        Accounting = nullptr;
        engine.reset();
        data->SQLConnection.close();
        SettleOpenedBook();
        AppData = nullptr;
        data.reset();
        return 1;
    }
    SettleOpenedBook();

    CreateForms();
    frmSplash->show();
    frmSplash->ChangeStatus(QStringLiteral("Loading..."));
    int result = 0;
    // A termination met while the splash or the login ran its events has
    // closed the window already; the loop would then wait for nothing.
    if (!termination.received())
        ShowMainForm();
    if (!termination.received())
        result = QApplication::exec();

    DestroyForms();
    Accounting = nullptr;
    engine.reset();
    AppData = nullptr;
    data.reset();
    return result;
}
