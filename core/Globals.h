#pragma once

#include "Records.h"

#include <QPointer>
#include <QString>

#include <memory>

class QObject;
class TSettingsFile;

// Program-wide state, used on the user-interface thread only.
extern QString LoggedUserName;
extern int LoggedUserType;
extern QString SettingsFilePath;
extern QString DatabaseFileName;
extern bool IsDemoDatabase;
extern std::unique_ptr<TSettingsFile> SettingsFile;
extern bool StartupFailed;
extern QPointer<QObject> MainWindowHandle;
extern QString StatusBarText;
extern int CashBookAccID;
extern int PettyCashAccID;
extern int DebtorsAccID;
extern int CreditorsAccID;
extern TDebCreGridFilters DebCreGridFilters;
extern bool FilterControlsUpdating;
extern bool TransSmryFiltersLoaded;
extern bool MainFormLoading;
extern bool PreferencesChanged;

inline const QString RealDatabaseFileName = QStringLiteral("Database.FDB");
inline const QString DemoDatabaseFileName = QStringLiteral("Demo/Database.FDB");

// The folder of the running executable, with a trailing '/': what ships
// with the program.
QString ProgramFolder();

// The folder of the books and every file that belongs to them (settings,
// deployment values, staged restores, the maintenance tool), with a trailing
// '/'. Chosen once at start-up (BooksFolder.h); the program's folder until
// then. Tests and tools point it at a folder of their own.
QString BooksFolder();
void SetBooksFolder(const QString &folder);
