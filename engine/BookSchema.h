#pragma once

#include <QStringList>

#include <functional>

class DbConnection;

// The statements of core/schema.sql, the one description of a book's
// tables, in the order written. Throws DbError when the script is missing
// from the program.
QStringList SchemaStatements();

// Gives a book made before `table` existed the statements of the schema
// that `belongs` picks, in one transaction; a book that has the table is
// left as it is. Throws DbError.
void EnsureSchemaPart(DbConnection &db, const QString &table, const std::function<bool(const QString &)> &belongs);
