#pragma once

#include <QString>

class DbConnection;

// The event every committed change to the books posts, from the triggers
// core/schema.sql gives the books' tables; the clients of a served book
// listen for it (core/BookEvents).
namespace ChangeEvents {

inline const QString BooksChanged = QStringLiteral("QUORBEL_BOOKS_CHANGED");

// Gives a book made before the event its triggers, as core/schema.sql
// writes them, in one transaction. Throws DbError.
void Ensure(DbConnection &db);

} // namespace ChangeEvents
