#pragma once

#include <QString>
#include <QStringList>

class DbConnection;

// Backup, restore and the staged swap of a book. Every file named here lives
// in the folder of the book it belongs to, never in the current folder.

inline const QString RestoreFileName = QStringLiteral("Database_Restore.FDB");
inline const QString KeptBookFileName = QStringLiteral("Database_Before_Restore.FDB");

// The staged restore and the kept book that belong to a book file.
QString RestoreFileFor(const QString &bookPath);
QString KeptBookFor(const QString &bookPath);

// The full paths of both books, the real and the demo one.
QStringList BookPaths();

// False, with the reason, when the file cannot be opened as a database of
// this program (its tables are missing, or it is no database at all).
bool IsBookFile(const QString &path, QString &reason);
// False, with the reason, when the database open on `db` lacks a table of
// the books. Throws DbError.
bool HoldsTheBooksTables(DbConnection &db, QString &reason);

// True when the file holds a book as this program's backups do: a copy of a
// book's database (it opens as one, IsBookFile) or a served book's backup by
// the server (a Firebird backup that defines the books' tables). Files of
// any other kind, Firebird databases and backups of other programs
// included, are not; only a file that begins as a database is opened.
bool IsBookBackup(const QString &path);

// True when the path names a file the program keeps beside its books (a
// book, its settings, a staged restore, a kept book, the deployment values),
// whether it exists yet or not.
bool IsFileOfTheBooks(const QString &path);

// Copies the book to the target; the target is replaced only by a complete
// copy, and a file of the books is never a target.
enum class BackupOutcome { Saved, NoBook, TargetIsBookFile, CopyFailed };
BackupOutcome BackupBook(const QString &bookPath, const QString &target, QString &detail);

// Stages a copy of the source to replace the book at the next start, after
// checking the copy is a book.
enum class StageOutcome { Staged, NotABook, CopyFailed };
StageOutcome StageRestore(const QString &source, const QString &bookPath, QString &detail);

// Puts a staged restore in place of its book: the replaced book is kept
// beside it as KeptBookFileName until the restored one has opened. Returns
// false with the reason when a restore was waiting and could not be put in
// place; the books are then as they were.
enum class SwapOutcome { NothingStaged, Swapped, Failed };
SwapOutcome FinishStagedRestore(const QString &bookPath, QString &detail);

// After the program tried to open a book: when it opened, the kept book is
// no longer needed; when it did not and a kept book waits, the kept book
// goes back in place and the restored one is set aside as
// "Database_Restore_Failed.FDB". True when it put a kept book back.
bool SettleRestoredBook(const QString &bookPath, bool opened);
