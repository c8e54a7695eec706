#pragma once

#include "ServerConfig.h"

#include <QString>

// Backup and restore of a served book through the server's services, as
// gbak does: the live database file is never copied. The backup streams
// from the server to a file on this desk, the restore from a file on this
// desk to the server, so the user's chosen file may be anywhere the desk
// can write or read.
namespace ServerBackup {

// Writes a backup of the served book to `target`, readable by its owner
// only; the target is replaced only by a complete backup, synced to disk.
// False with the server's text in `detail`.
bool Backup(const ServerSettings &server, const QString &password, const QString &target, QString &detail);

// Replaces the served book with the backup in `source`, which must be a
// backup of a book (IsBookBackup): another file is refused before the server
// is asked. The book as it was is put back unless the restored one opens as
// this desk's user and holds the books' tables. The server refuses while any
// connection has the book open. False with the reason in `detail`.
bool Restore(const ServerSettings &server, const QString &password, const QString &source, QString &detail);

} // namespace ServerBackup

class TAppData;

// The program's own served book, on the data module's settings.
bool BackupServedBook(const QString &target, QString &detail);
// Closes the data module's connection (the server refuses a restore while
// any connection is open), restores, and opens the book again; the book is
// open afterwards whether the restore went through or not.
bool RestoreServedBook(TAppData &data, const QString &source, QString &detail);
