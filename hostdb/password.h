#pragma once
// Role passwords are kept as salted PBKDF2-HMAC-SHA256 hashes, never in clear.
#include <QByteArray>
#include <QString>

namespace hostdb::password {

constexpr int defaultIterations = 20000;

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations);
QByteArray randomSalt();                               // 16 bytes
bool equalConstantTime(const QByteArray &a, const QByteArray &b);

// What a host database keeps of a password: a fresh salt, the iteration count
// and the hash, salt and hash in lower-case hex.
struct StoredHash {
    QString salt;
    int iterations = defaultIterations;
    QString hash;
};
StoredHash hashForStorage(const QString &password);

} // namespace hostdb::password
