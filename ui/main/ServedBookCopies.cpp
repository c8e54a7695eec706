/*
 * Backs up and restores the served book through the ServerBackup calls. The server's host and
 * database name are read from the books' folder only to name them in messages. Each function logs
 * to the files category and shows the user the outcome, passing on the detail text that the call
 * fills in on failure. Restore first asks for confirmation. Once a restore has been tried, it
 * posts a data-changed message to the main window, whether or not it succeeded.
 */
#include "ServedBookCopies.h"

#include "AppData.h"
#include "Events.h"
#include "Globals.h"
#include "Log.h"
#include "Messages.h"
#include "ServerBackup.h"

#include <QDir>

void BackupServedBookTo(const QString &target)
{
    // Read only for the success message; the backup call itself gets just the target.
    const ServerSettings server = ReadServerSettings(BooksFolder());
    QString detail;
    if (!BackupServedBook(target, detail)) {
        qCWarning(lcFiles).noquote() << "Backup of the served book to" << target << "failed:" << detail;
        ShowError(QStringLiteral("Failed to backup the Database. Try different location.\r\n\r\n%1").arg(detail));
        return;
    }
    qCInfo(lcFiles).noquote() << "Backup of the served book written to" << target;
    ShowInfo(QStringLiteral("Database Backup Success.\r\n\r\nSaved the Database \"%1\" on %2 to \"%3\".")
                 .arg(server.Database, server.Host, QDir::toNativeSeparators(target)));
}

void RestoreServedBookFrom(const QString &source)
{
    const ServerSettings server = ReadServerSettings(BooksFolder());
    // Declining ends here without touching the book or posting any message.
    if (!AskYesNo(QStringLiteral("Restore replaces the Database \"%1\" on %2, which every desk uses, with \"%3\" "
                                 "now.\r\n\r\nEvery other desk must close the program first. Continue?")
                      .arg(server.Database, server.Host, QDir::toNativeSeparators(source))))
        return;
    QString detail;
    // Dereferences the global AppData, so the data module must already be open.
    const bool restored = RestoreServedBook(*AppData, source, detail);
    // Whatever happened, the views show the book as it now is.
    PostToMainWindow(WM_ACCOUNTING_DATA_CHANGED);
    if (!restored) {
        qCWarning(lcFiles).noquote() << "Restore of the served book from" << source << "failed:" << detail;
        ShowError(QStringLiteral("Failed to restore the Database.\r\n\r\n%1").arg(detail));
        return;
    }
    qCInfo(lcFiles).noquote() << "The served book was restored from" << source;
    ShowInfo(QStringLiteral("Database Restored.\r\n\r\nThe Database \"%1\" on %2 now holds \"%3\".")
                 .arg(server.Database, server.Host, QDir::toNativeSeparators(source)));
}
