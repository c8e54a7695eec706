/*
 * Stores passwords as libsodium Argon2id strings and checks typed text against them, falling back
 * to an exact comparison for stored values that are not such strings.
 */
#include "Passwords.h"

#include <sodium.h>

#include <stdexcept>

namespace {

void ensureSodium()
{
    // sodium_init runs once per process; a failure is kept, so every later call throws.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("The password library could not be started.");
}

} // namespace

bool IsPasswordHash(const QString &stored)
{
    return stored.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX));
}

QString HashPassword(const QString &password)
{
    ensureSodium();
    const QByteArray text = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, text.constData(), static_cast<unsigned long long>(text.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw std::runtime_error("The password could not be stored.");
    // The library writes a NUL-terminated ASCII string into out.
    return QString::fromLatin1(out);
}

bool PasswordMatches(const QString &typed, const QString &stored)
{
    // Legacy values are compared exactly, case included.
    if (!IsPasswordHash(stored))
        return typed == stored;
    ensureSodium();
    const QByteArray hash = stored.toLatin1();
    const QByteArray text = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), text.constData(), static_cast<unsigned long long>(text.size()))
        == 0;
}
