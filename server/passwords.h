#pragma once

#include <QByteArray>
#include <QString>

namespace vtserver {

// Password storage: PBKDF2-HMAC-SHA256 with a random salt per record. A stored hash reads
// "pbkdf2-sha256$<iterations>$<salt base64>$<key base64>".
namespace passwords {

constexpr int kDefaultIterations = 10000;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;

// PBKDF2 (RFC 8018) with HMAC-SHA256 as the pseudo-random function.
QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations,
                        int keyLength);

// Hashes a password with a fresh random salt.
QString hash(const QString& password, int iterations = kDefaultIterations);

// True when the password matches the stored hash. The key comparison takes the same time
// whatever the position of the first difference. A malformed stored hash never matches.
bool verify(const QString& password, const QString& stored);

// How many stored hashes verify() has computed a key for so far in this process: the work that
// answering a password costs, which must not tell whether an account exists.
quint64 keyDerivations();

bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

// Random texts for the demo accounts: digits only, and letters plus digits without the
// characters that are easy to confuse when read aloud (0/O, 1/l/I).
QString randomDigits(int length);
QString randomAdminPassword(int length);

} // namespace passwords
} // namespace vtserver
