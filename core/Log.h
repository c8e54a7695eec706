#pragma once

#include <QLoggingCategory>
#include <QString>

// The program's logging categories, one per layer and one for the files of
// the books (backup, restore, settings).
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcDb)
Q_DECLARE_LOGGING_CATEGORY(lcEngine)
Q_DECLARE_LOGGING_CATEGORY(lcFiles)
Q_DECLARE_LOGGING_CATEGORY(lcReports)
Q_DECLARE_LOGGING_CATEGORY(lcUi)

// Where the log goes. The program writes the file; the command-line tools
// write only to stderr, and only when asked.
struct LogOptions
{
    bool toFile = true;            // <UserDataFolder()>/quorbel.log
    bool toStderr = false;         // QUORBEL_LOG_STDERR=1 turns it on as well
    qint64 rotateAt = 1024 * 1024; // bytes; the file then moves to quorbel.log.1
    int keptFiles = 3;             // quorbel.log.1 (newest) to quorbel.log.<keptFiles>
};

inline const QString LogFileName = QStringLiteral("quorbel.log");

// Sends every message of the process (Qt's own too) to the log, one line
// each: local time (ISO 8601), level, category, text. Debug lines are off;
// QT_LOGGING_RULES can turn them on. A file that cannot be written leaves
// the log on stderr; the log never stops the program. Called again, it
// closes the file and starts over with the new options.
void InstallLog(const LogOptions &options = {});

// The file the log writes to; empty when it writes none.
QString LogFilePath();
