#pragma once

#include <functional>

class DbError;
struct TLastAccountingError;

// How a window answers a database failure in one of its handlers: the user
// sees the database's text in an error box, as for any unexpected failure,
// and the log keeps it. Any open transaction has rolled back by then.

// For a failure the caller caught itself, e.g. to put its controls back first.
void ShowDbFailure(const DbError &error);

// Runs a handler's work; a DbError is shown as above instead of escaping
// into the event loop. Whether the work went through.
bool GuardDb(const std::function<void()> &work);

// For an engine operation that returned false: its refusal in the engine's
// words, or its database failure shown as above.
void ShowEngineFailure(const TLastAccountingError &error);
