#pragma once

#include "BookEvents.h"
#include "Db.h"

#include <QString>

#include <memory>

// The settings file counts as readable only while it holds this value; a
// file without it is rebuilt at start-up.
inline const QString SettingsSentinelSection = QStringLiteral("INITestSection");
inline const QString SettingsSentinelKey = QStringLiteral("INITestValue");
inline constexpr int SettingsSentinelValue = 100;

// The data module: the one database connection, the settings file and a
// factory of queries on that connection.
class TAppData
{
public:
    TAppData();  // runs DataModuleCreate
    ~TAppData(); // runs DataModuleDestroy

    DbConnection SQLConnection;
    // Served books only: the other desks' changes reload the views.
    std::unique_ptr<BookEvents> OtherDesksChanges;

    std::unique_ptr<Query> CreateQuery();
    void ResetINIFile();

    void DataModuleCreate();
    void DataModuleDestroy();
    void SQLConnectionBeforeConnect(DbConnection &connection);

    // Served books: starts listening for the other desks' changes.
    void ListenToOtherDesks();

private:
    void openSettingsFile();
    bool sentinelIsGood() const;
    bool writeDefaults();
};

extern TAppData *AppData;
