/*
 * Turns passwords into self-describing text records, checks passwords against them, and draws
 * random passwords from fixed alphabets. Hashing and checking share one key derivation; the
 * iteration count and salt it needs travel in the record itself, so a record made with another
 * count still verifies. Randomness comes from the system generator, and nothing is kept between
 * calls.
 */
#include "passwords.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace vtserver::passwords {

namespace {

constexpr auto kScheme = "pbkdf2-sha256";
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
// Limits the count read back from a stored record, since the time of a derivation grows with it.
constexpr int kMaxIterations = 10'000'000;

QByteArray derive(const QString& password, const QByteArray& salt, int iterations, int length)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, quint64(length));
}

QString randomFrom(const QString& alphabet, int length)
{
    QString text;
    text.reserve(length);
    auto* generator = QRandomGenerator::system();
    for (int i = 0; i < length; ++i)
        text.append(alphabet.at(int(generator->bounded(quint32(alphabet.size())))));
    return text;
}

} // namespace

QString hash(const QString& password, int iterations)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    for (char& byte : salt)
        byte = char(QRandomGenerator::system()->bounded(256));
    const QByteArray key = derive(password, salt, iterations, kKeyBytes);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(kScheme))
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool verify(const QString& password, const QString& stored)
{
    // Base64 has no "$", so a well-formed record splits into exactly four parts.
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != QLatin1String(kScheme))
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations)
        return false;
    const auto decode = [](const QString& text) {
        return QByteArray::fromBase64Encoding(text.toLatin1(),
                                              QByteArray::AbortOnBase64DecodingErrors);
    };
    const auto salt = decode(parts.at(2));
    const auto expected = decode(parts.at(3));
    // An empty key is refused because a derivation of length 0 would equal it for every password.
    if (!salt || !expected || expected.decoded.isEmpty())
        return false;
    // The key is derived at the stored key's length, so that length need not be kKeyBytes.
    return derive(password, *salt, iterations, int(expected.decoded.size())) == *expected;
}

QString randomDigits(int length)
{
    return randomFrom(QStringLiteral("0123456789"), length);
}

QString randomAdminPassword(int length)
{
    return randomFrom(QStringLiteral("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789"),
                      length);
}

} // namespace vtserver::passwords
