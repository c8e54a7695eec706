#pragma once

#include <exception>

// Served books: two clients that change the same row at once (an
// account's balance) meet an update conflict or a deadlock. The engine then
// rolls the whole operation back and runs it again a few times, each after a
// short randomized wait, before it gives up.
namespace Retry {

inline constexpr int MaxTries = 10;

// True for the engine's update conflict, deadlock and lock conflict, and
// for a row another client deleted meanwhile.
bool IsConflict(const std::exception &e);

// True for a key stored twice: another client may have stored it first (a
// name, a day's total, a statement line), which the operation's own checks
// see when it runs again. Run again once; the same failure again is no race.
bool IsDuplicateKey(const std::exception &e);

// Waits before try number `tried + 1`: a few milliseconds, more each time
// up to the sixth, at random so the clients that met do not meet again.
void Pause(int tried);

} // namespace Retry
