#pragma once
// Role passwords are kept as salted, slow hashes, never in clear. The stored
// form (SENHA_PAPEL.HASH) names its algorithm and parameters, so the cost can
// be raised later without breaking stored hashes:
//   pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>   PBKDF2-HMAC-SHA256
//   $2a$<cost>$<salt><hash>                            bcrypt (modular crypt form)
// The older form is a bare PBKDF2-SHA256 hash in hex with its salt (hex) and
// iteration count in the columns SALT and ITERACOES; it still verifies.
#include <QByteArray>
#include <QString>

namespace hostdb::password {

constexpr int pbkdf2Iterations = 600000; // OWASP's figure for PBKDF2-HMAC-SHA256
constexpr int bcryptCost = 12;           // 2^12 rounds: about 0.3 s on a server

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations);
QByteArray randomSalt();                               // 16 bytes
bool equalConstantTime(const QByteArray &a, const QByteArray &b);

// PBKDF2 for the embedded database (checked in C++ there); bcrypt for a
// server, whose check runs in its pgcrypto (PL/pgSQL would take seconds for
// PBKDF2's iterations). bcrypt reads 72 bytes at most and no NUL: a longer
// password gets PBKDF2 instead.
enum class Scheme { Pbkdf2Sha256, Bcrypt };
QString storedForm(const QString &password, Scheme scheme);
// The PBKDF2 form at a given cost (tests take a small one; the form says it).
QString pbkdf2Form(const QString &password, int iterations);

// True when password matches a stored form; legacySalt and legacyIterations
// are the older form's columns (unused for the tagged forms). An unknown or
// malformed form matches nothing.
bool verify(const QString &password, const QString &stored, const QString &legacySalt = {}, qint64 legacyIterations = 0);

} // namespace hostdb::password
