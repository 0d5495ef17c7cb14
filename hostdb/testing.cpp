#include "hostdb/testing.h"
#include "hostdb/hostdb.h"
#include "hostdb/password.h"

#include "db/sqlite_backend.h"
#include "platform/exceptions.h"

namespace hostdb {

TempHostDb::TempHostDb(qint64 labels, quint64 seed, const QDate &today)
{
    if (!m_tmp.isValid())
        throw platform::Exception(QStringLiteral("no temporary directory: %1").arg(m_tmp.errorString()));
    m_rolePassword = randomRolePassword();
    if (labels < 0) {
        createSchema(dir());
    } else {
        Options o;
        o.labels = labels;
        o.seed = seed;
        o.today = today;
        generate(dir(), o);
    }
    // A cheap cost, which the stored form names: every test's SET ROLE checks
    // it, and the real cost takes a good part of a second.
    setStoredRoleHash(dir(), password::pbkdf2Form(m_rolePassword, 1000));
    registerStoredCode();
}

TempHostDb::~TempHostDb() = default;

QString TempHostDb::dir() const
{
    return m_tmp.path() + QStringLiteral("/host");
}

QStringList TempHostDb::params() const
{
    return {QStringLiteral("SERVER NAME=") + dir()};
}

std::unique_ptr<db::Connection> TempHostDb::connect(const QStringList &extraParams) const
{
    return db::sqlite::open(dir(), params() + extraParams);
}

void TempHostDb::exec(const QString &oracleSql, const std::vector<db::Value> &params)
{
    if (!m_conn)
        m_conn = connect();
    auto cursor = m_conn->execute(oracleSql, params);
    while (cursor->next()) {
    }
}

std::vector<StoredFormCase> storedFormCases(const QString &pw)
{
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QString saltHex = QString::fromLatin1(salt.toHex());
    const QString older = QString::fromLatin1(password::pbkdf2Sha256(pw.toUtf8(), salt, 2000).toHex());
    const QString bcrypt = password::storedForm(pw, password::Scheme::Bcrypt);
    const QString tagged = QStringLiteral("pbkdf2-sha256$2000$%1$%2").arg(saltHex, older);
    return {
        {"bcrypt", bcrypt, {}, 0, true},
        {"PBKDF2, tagged", tagged, {}, 0, true},
        {"PBKDF2, the older form", older, saltHex, 2000, true},
        {"the tagged form ignores the older columns", tagged, QStringLiteral("00"), 1, true},
        {"another password's bcrypt", password::storedForm(pw + QLatin1Char('x'), password::Scheme::Bcrypt), {}, 0, false},
        {"another password's PBKDF2", password::pbkdf2Form(pw + QLatin1Char('x'), 2000), {}, 0, false},
        {"bcrypt's other variant tag", QStringLiteral("$2b$") + bcrypt.mid(4), {}, 0, false},
        {"an unknown algorithm", QStringLiteral("pbkdf2-sha1$2000$%1$%2").arg(saltHex, older), {}, 0, false},
        {"no iterations", QStringLiteral("pbkdf2-sha256$0$%1$%2").arg(saltHex, older), {}, 0, false},
        {"a tag without its parts", QStringLiteral("pbkdf2-sha256$2000$"), {}, 0, false},
        {"the older form without its salt and count", older, {}, 0, false},
        {"the older form with another count", older, saltHex, 2001, false},
    };
}

} // namespace hostdb
