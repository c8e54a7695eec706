#pragma once

#include <QString>

class DbError;

// What the command-line tools share about the book they open and who runs them.
namespace ToolBook {

// The text a tool shows when the book does not open: a plain sentence when
// the program holds the embedded book (the engine's own text goes to the
// log), else the engine's text.
QString OpenFailureText(const DbError &error);

// The name the trail gives a run of `tool` without a user's password:
// "quorbel-import by <login>", the system's login of whoever started it.
QString RunBy(const QString &tool);

// `text` without control characters, as a terminal shows it: a bank's or a
// book's text must not move the cursor or rewrite the screen.
QString Printable(const QString &text);

} // namespace ToolBook
