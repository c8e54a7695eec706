#include "Startup.h"

#include "AppData.h"
#include "Accounting.h"
#include "WindowForms.h"
#include "Globals.h"
#include "Messages.h"
#include "RunWithDemoDB.h"
#include "SingleInstance.h"
#include "Splash.h"
#include "UserStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLockFile>
#include <QThread>

#include <cstdio>

int FileSwapWaitMs = 2500;

namespace {

void waitForFileSystem()
{
    QThread::msleep(static_cast<unsigned long>(FileSwapWaitMs));
}

} // namespace

void FinishStagedRestore()
{
    if (!QFile::exists(RestoreFileName))
        return;
    if (QFile::exists(RealDatabaseFileName))
        waitForFileSystem();
    // The books are replaced only by a complete copy, in one rename: a copy
    // that fails half-way leaves the old database in place.
    const QString incoming = RealDatabaseFileName + QStringLiteral(".restoring");
    QFile::remove(incoming);
    bool replaced = QFile::copy(RestoreFileName, incoming)
                    && std::rename(QFile::encodeName(incoming).constData(),
                                   QFile::encodeName(RealDatabaseFileName).constData())
                           == 0;
    waitForFileSystem();
    if (replaced)
        QFile::remove(RestoreFileName);
    else
        QFile::remove(incoming);
}

void RemoveMaintenanceTool()
{
    if (QFile::exists(MaintenanceToolFileName))
        QFile::remove(MaintenanceToolFileName);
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

    FinishStagedRestore();
    RemoveMaintenanceTool();
    ChooseDatabase();
    if (!DatabaseFileExists()) {
        ShowError(QStringLiteral("Database file Not Exists."));
        return 1;
    }

    auto data = std::make_unique<TAppData>();
    AppData = data.get();
    if (StartupFailed)
        return 1;
    auto engine = std::make_unique<TAccounting>();
    Accounting = engine.get();
    if (StartupFailed)
        return 1;

    CreateForms();
    frmSplash->show();
    frmSplash->ChangeStatus(QStringLiteral("Loading..."));
    ShowMainForm();
    const int result = QApplication::exec();

    DestroyForms();
    Accounting = nullptr;
    engine.reset();
    AppData = nullptr;
    data.reset();
    return result;
}
