#pragma once

#include <QString>

// Stored passwords (MULTIUSER.USERPASS) are Argon2id strings from libsodium:
// salt, parameters and hash in one text. Any other stored value is a legacy
// password kept in plain text.

// True when the stored value is an Argon2id string.
bool IsPasswordHash(const QString &stored);

// The stored form of a new password; throws std::runtime_error when the
// hash cannot be made (e.g. no memory for it).
QString HashPassword(const QString &password);

// Whether the typed text, exactly as given, is the password behind the
// stored value (verified against the hash, or compared as plain text).
bool PasswordMatches(const QString &typed, const QString &stored);
