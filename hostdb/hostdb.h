#pragma once
// The host database stand-in: a directory with one SQLite file per schema
// (SCHEMA.sqlite), which the engine attaches under the schema's name. DATE
// columns hold days since 1899-12-30 (platform::TDateTime), midnight for plain
// dates. The same host database can live on a PostgreSQL server instead
// (createOnServer). Every function here throws platform::Exception with a
// readable text.
#include "platform/exceptions.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace hostdb {

// ORVEX, ORVEX_FIS, ORVEX_VEN, ORVEX_PCP, ORVEX_MAT.
QStringList schemaNames();

// DIR/SCHEMA.sqlite.
QString schemaFile(const QString &dir, const QString &schema);

// True when dir holds the file of every schema.
bool isHostDatabase(const QString &dir);

// Creates the schema files with every table, key and index in dir (made when
// missing), and the fixed rows of the stored code (error wordings). No demo
// data and no role password: see setRolePassword. Refuses a dir that already
// holds a schema file.
void createSchema(const QString &dir);

// Stores a salted hash of the password of the role ORVEX_USER (never the
// password itself), replacing the one before.
void setRolePassword(const QString &dir, const QString &password);
// The same with a stored form made by the caller (see hostdb/password.h).
void setStoredRoleHash(const QString &dir, const QString &storedForm);

// A random password of the deployed form: 29 upper-case letters and digits,
// starting with a letter (an unquoted Oracle identifier).
QString randomRolePassword();

struct Options {
    qint64 labels = 20000;
    quint64 seed = 1;
    // Print dates run over the months before this day; together with the seed
    // it fixes every generated value.
    QDate today = QDate::currentDate();
    // Empty: no role password is stored (setRolePassword can do it later).
    QString rolePassword;
};

struct GenerateStats {
    qint64 companies = 0;
    qint64 warehouses = 0;
    qint64 lines = 0;
    qint64 products = 0;
    qint64 labels = 0;
    qint64 labelsInStock = 0; // neither cancelled nor shipped
    double loadSeconds = 0;   // rows written
    double indexSeconds = 0;  // indexes and planner statistics made after the load
};

// createSchema, then the demo data: companies with bitmap logos and company
// permissions, warehouses, product lines, products and opts.labels labels.
GenerateStats generate(const QString &dir, const Options &opts = {});

// Creates a new host database with the demo data in dir, whole or not at all:
// dir must not exist or be an empty directory (not a link). It is built in a
// directory beside dir that mkdir makes under an unpredictable name
// (".NAME.creating-PID.RANDOM") and renamed to dir at the end; on failure that
// directory goes and dir is untouched. A directory left by a creation that was
// killed is recognised by its name and removed by the next call. prepare, when
// given, runs first on the directory being built (a role-password file). The
// directory is readable by its owner only, and so are its files (unless the
// umask asks for less).
GenerateStats createDatabase(const QString &dir, const Options &opts,
                             const std::function<void(const QString &buildDir)> &prepare = {});

// Removes what creations of dir that died left beside it (their process is
// gone): directories ".NAME.creating-PID.RANDOM" of the running user, walked
// without following links; a creation under way, a link or another user's
// directory is left alone.
void removeAbandonedCreations(const QString &dir);

// A host database on a PostgreSQL server: params is a connection parameter
// list as db::connect takes it ("SERVER NAME" a server address, "USER NAME",
// "PASSWORD"); the database it names must exist. The same schemas (lower case
// on the server), tables, keys, indexes, fixed rows, stored code (PL/pgSQL,
// with pgcrypto for the role password) and demo data as generate makes, in one
// transaction: the database holds the whole host database or nothing of it.
// Throws HostDatabaseExists when the database holds any of its schemas.
GenerateStats createOnServer(const QStringList &params, const Options &opts);

class HostDatabaseExists : public platform::Exception {
public:
    using Exception::Exception;
};

// The parameter list the programs connect with. address is a host database
// directory or a server address (db::isServerAddress). In a
// directory the user is a name (user, else $USER, else orvex); on a server it
// is the login (user, else the address's or libpq's default), its password
// from ORVEX_DB_PASSWORD, else the address, PGPASSWORD or ~/.pgpass as libpq
// finds them: never from a command line.
QStringList connectionParams(const QString &address, const QString &user);

// The system account this process runs as (its effective user), upper-cased
// as USER is; its number when the account has no name. A host database
// directory has no logins: whoever may read its files reads everything, so
// its company permissions follow this account, never a name the caller gives.
QString systemAccount();

// Announces the stored code to the engine and installs it on every SQLite
// connection the engine opens from now on; on a server connection it makes
// the session's temporary tables (the functions live in the database). Safe
// to call more than once.
void registerStoredCode();

} // namespace hostdb
