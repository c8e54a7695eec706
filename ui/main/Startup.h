#pragma once

#include <QString>

// How long file swaps wait for the system to let go of a file. Tests
// shorten it.
extern int FileSwapWaitMs;

inline const QString MaintenanceToolFileName = QStringLiteral("VST_Maintain.exe");

// The maintenance tool's place in the books' folder.
QString MaintenanceToolPath();

// The start-up steps after the single-instance lock, in the order
// RunApplication takes them.
void FinishStagedRestores();  // of both books; a restore that fails is reported
void RemoveMaintenanceTool(); // and resets the database choice
void ChooseDatabase();        // asks about the demo book when the user store says so
bool DatabaseFileExists();

// Runs the whole program; returns the process exit code.
int RunApplication(int argc, char *argv[]);
