#pragma once
// Role passwords are kept as salted PBKDF2-HMAC-SHA256 hashes, never in clear.
#include <QByteArray>
#include <QString>

namespace hostdb::password {

constexpr int defaultIterations = 20000;

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations);
QByteArray randomSalt();                               // 16 bytes
bool equalConstantTime(const QByteArray &a, const QByteArray &b);

} // namespace hostdb::password
