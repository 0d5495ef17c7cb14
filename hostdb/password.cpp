#include "hostdb/password.h"

#include "platform/exceptions.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <crypt.h>
#include <openssl/evp.h>
#include <cstring>
#include <memory>

namespace hostdb::password {

namespace {

// bcrypt through the system's libxcrypt. "$2a$": the variant the server's
// pgcrypto knows (it reads "$2b$" as something else).
QString bcrypt(const QByteArray &password, const QByteArray &setting)
{
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const char *out = crypt_rn(password.constData(), setting.constData(), data.get(), int(sizeof(crypt_data)));
    const QString result = out && out[0] != '*' ? QString::fromLatin1(out) : QString();
    std::memset(data.get(), 0, sizeof(crypt_data));
    return result;
}

bool bcryptable(const QByteArray &password) { return password.size() <= 72 && !password.contains('\0'); }

} // namespace

// OpenSSL's PBKDF2: the check's cost is the iterations, not the loop around them.
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations)
{
    QByteArray out(32, '\0'); // one block is all a SHA-256 key needs (RFC 8018, section 5.2)
    if (iterations < 1
        || PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                             int(salt.size()), iterations, EVP_sha256(), int(out.size()),
                             reinterpret_cast<unsigned char *>(out.data())) != 1)
        throw platform::Exception(QStringLiteral("PBKDF2 failed"));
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

QString storedForm(const QString &password, Scheme scheme)
{
    const QByteArray pw = password.toUtf8();
    if (scheme == Scheme::Bcrypt && bcryptable(pw)) {
        char setting[CRYPT_GENSALT_OUTPUT_SIZE];
        // No random bytes given: libxcrypt takes them from the system.
        if (!crypt_gensalt_rn("$2a$", bcryptCost, nullptr, 0, setting, int(sizeof setting)))
            throw platform::Exception(QStringLiteral("no bcrypt salt from the system's crypt library"));
        const QString h = bcrypt(pw, setting);
        if (h.isEmpty())
            throw platform::Exception(QStringLiteral("the system's crypt library refused bcrypt"));
        return h;
    }
    return pbkdf2Form(password, pbkdf2Iterations);
}

QString pbkdf2Form(const QString &password, int iterations)
{
    const QByteArray salt = randomSalt();
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(pbkdf2Sha256(password.toUtf8(), salt, iterations).toHex()));
}

bool verify(const QString &password, const QString &stored, const QString &legacySalt, qint64 legacyIterations)
{
    const QByteArray pw = password.toUtf8();
    static const QRegularExpression bcryptForm(QStringLiteral("^\\$2a\\$[0-3][0-9]\\$[./A-Za-z0-9]{53}$"));
    static const QRegularExpression pbkdf2Form(
        QStringLiteral("^pbkdf2-sha256\\$([1-9][0-9]{0,8})\\$((?:[0-9a-f]{2})+)\\$([0-9a-f]{64})$"));
    static const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
    if (bcryptForm.match(stored).hasMatch())
        return bcryptable(pw) && equalConstantTime(bcrypt(pw, stored.toLatin1()).toLatin1(), stored.toLatin1());
    if (const auto m = pbkdf2Form.match(stored); m.hasMatch())
        return equalConstantTime(pbkdf2Sha256(pw, QByteArray::fromHex(m.captured(2).toLatin1()), m.captured(1).toInt()),
                                 QByteArray::fromHex(m.captured(3).toLatin1()));
    if (hex64.match(stored).hasMatch() && legacyIterations >= 1 && legacyIterations <= 99999999)
        return equalConstantTime(pbkdf2Sha256(pw, QByteArray::fromHex(legacySalt.toLatin1()), int(legacyIterations)),
                                 QByteArray::fromHex(stored.toLatin1()));
    return false;
}

} // namespace hostdb::password
