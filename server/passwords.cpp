#include "passwords.h"

#include <QCryptographicHash>
#include <QList>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace vtserver::passwords {

namespace {

quint64 g_keyDerivations = 0; // passwords are checked on the main thread only

constexpr auto kScheme = "pbkdf2-sha256";
constexpr int kMaxIterations = 10'000'000;

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    auto* generator = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        bytes[i] = char(generator->bounded(256));
    return bytes;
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

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations,
                        int keyLength)
{
    if (iterations < 1 || keyLength < 1)
        return {};
    constexpr int hashLength = 32;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    QByteArray key;
    key.reserve(keyLength);
    for (quint32 block = 1; key.size() < keyLength; ++block) {
        const char counter[4] = {char(block >> 24), char(block >> 16), char(block >> 8),
                                 char(block)};
        mac.reset();
        mac.addData(salt);
        mac.addData(counter, 4);
        QByteArray u = mac.result();
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (int j = 0; j < hashLength; ++j)
                t[j] = char(t[j] ^ u[j]);
        }
        key.append(t);
    }
    key.truncate(keyLength);
    return key;
}

quint64 keyDerivations()
{
    return g_keyDerivations;
}

QString hash(const QString& password, int iterations)
{
    const QByteArray salt = randomBytes(kSaltBytes);
    const QByteArray key = pbkdf2Sha256(password.toUtf8(), salt, iterations, kKeyBytes);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(kScheme))
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool verify(const QString& password, const QString& stored)
{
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
    if (!salt || !expected || expected.decoded.isEmpty())
        return false;
    ++g_keyDerivations;
    const QByteArray key =
        pbkdf2Sha256(password.toUtf8(), *salt, iterations, int(expected.decoded.size()));
    return constantTimeEquals(key, *expected);
}

bool constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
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
