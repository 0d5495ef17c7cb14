#include "hostdb/password.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace hostdb::password {

// One 32-byte block is all a SHA-256 key needs (RFC 8018, section 5.2).
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    mac.addData(QByteArray::fromHex("00000001"));
    QByteArray u = mac.result();
    QByteArray out = u;
    for (int i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int k = 0; k < out.size(); ++k)
            out[k] = char(out[k] ^ u[k]);
    }
    return out;
}

QByteArray randomSalt()
{
    QByteArray s(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(s.data()), s.size() / 4);
    return s;
}

bool equalConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

StoredHash hashForStorage(const QString &password)
{
    StoredHash h;
    const QByteArray salt = randomSalt();
    h.salt = QString::fromLatin1(salt.toHex());
    h.hash = QString::fromLatin1(pbkdf2Sha256(password.toUtf8(), salt, h.iterations).toHex());
    return h;
}

} // namespace hostdb::password
