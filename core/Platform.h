#pragma once

#include <QString>

// What differs between Linux and Windows lives here and only here.

// The user's own folder for the program's data (the log, per-user books):
// ~/.local/share/Quorbel on Linux, %APPDATA%\Quorbel on Windows. Created
// when missing; empty when it cannot be made.
QString UserDataFolder();
