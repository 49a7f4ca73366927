#pragma once

#include <QString>

namespace vtserver {

// Password storage: PBKDF2-HMAC-SHA256 with a random salt per record. A stored hash reads
// "pbkdf2-sha256$<iterations>$<salt base64>$<key base64>".
namespace passwords {

constexpr int kDefaultIterations = 10000;

// Hashes a password with a fresh random salt.
QString hash(const QString& password, int iterations = kDefaultIterations);

// True when the password matches the stored hash. A malformed stored hash never matches.
bool verify(const QString& password, const QString& stored);

// Random texts for the demo accounts: digits only, and letters plus digits without the
// characters that are easy to confuse when read aloud (0/O, 1/l/I).
QString randomDigits(int length);
QString randomAdminPassword(int length);

} // namespace passwords
} // namespace vtserver
