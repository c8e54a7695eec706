/*
 * Checks that the database file exists in the program folder, sets the settings path, builds the
 * application data and exits with 1 on a missing file or a failed start-up.
 */
#include "AppData.h"
#include "Globals.h"
#include "Messages.h"

#include <QApplication>
#include <QFile>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    DatabaseFileName = RealDatabaseFileName;
    SettingsFilePath = ProgramFolder() + QStringLiteral("Settings.ini");
    if (!QFile::exists(ProgramFolder() + DatabaseFileName)) {
        ShowError(QStringLiteral("Database file Not Exists."));
        return 1;
    }
    TAppData data;
    AppData = &data;
    return StartupFailed ? 1 : 0;
}
