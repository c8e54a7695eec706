/*
 * Defines the program-wide state and works out the program and books folders. Each folder is
 * returned with one trailing slash.
 */
#include "Globals.h"

#include "SettingsFile.h"

#include <QCoreApplication>
#include <QDir>

QString LoggedUserName;
int LoggedUserType = 0;
QString SettingsFilePath;
QString DatabaseFileName = RealDatabaseFileName;
bool IsDemoDatabase = false;
std::unique_ptr<TSettingsFile> SettingsFile;
bool StartupFailed = false;
QPointer<QObject> MainWindowHandle;
QString StatusBarText;
int CashBookAccID = -1;
int PettyCashAccID = -1;
int DebtorsAccID = -1;
int CreditorsAccID = -1;
TDebCreGridFilters DebCreGridFilters;
bool FilterControlsUpdating = false;
bool TransSmryFiltersLoaded = false;
bool MainFormLoading = false;
bool PreferencesChanged = false;

namespace {
QString &booksFolderChoice()
{
    // A function-local static, empty until SetBooksFolder runs, so BooksFolder falls back to
    // ProgramFolder.
    static QString folder;
    return folder;
}

QString withSlash(QString folder)
{
    // Adds the slash only when missing, so "C:/Books/" and "C:/Books" both give "C:/Books/".
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}
} // namespace

QString ProgramFolder()
{
    return withSlash(QCoreApplication::applicationDirPath());
}

QString BooksFolder()
{
    const QString &folder = booksFolderChoice();
    return folder.isEmpty() ? ProgramFolder() : folder;
}

void SetBooksFolder(const QString &folder)
{
    // absolutePath resolves a relative folder against the current directory before the slash is
    // added.
    booksFolderChoice() = withSlash(QDir(folder).absolutePath());
}
