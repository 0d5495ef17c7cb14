// Role passwords keep their case from the settings file through the module's
// own connection (its role statement) to the stored hash, and check against
// every stored form of a hash.
#include "support.h"

#include "data/datamodule.h"
#include "data/utilities.h"

#include <QTemporaryDir>

using namespace hostdb;

TEST(HostDbRolePassword, TheModulesOwnConnectionEnablesTheRoleWhateverTheCase)
{
    const struct {
        const char *stored;   // the host database's password
        const char *settings; // the module's RolePassword
        bool enabled;
    } cases[] = {
        {"ABC1", "ABC1", true},       {"Abc1", "Abc1", true},     {"abc1", "abc1", true},
        {"a b", "a b", true},         {"1abc", "1abc", true},     {"S3cretPw_xyz", "S3cretPw_xyz", true},
        {"Abc1", "ABC1", false},      {"abc1", "Abc1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.settings);
        TempHostDb host(-1);
        setRolePassword(host.dir(), QString::fromUtf8(c.stored));
        QTemporaryDir tmp;
        QFile ini(tmp.filePath(QStringLiteral("orvex-module.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Connection]\nSERVER NAME=" + host.dir().toUtf8() + "\nUSER NAME=orvex$admin\nPASSWORD=x\n"
                  "[Role]\nRolePassword=" + QByteArray(c.settings) + "\n");
        ini.close();
        qputenv("ORVEX_MODULE_CONFIG", QFile::encodeName(ini.fileName()));
        {
            data::TDataModule_Library dm(nullptr, tmp.path());
            // The first query makes the module connect by itself (role, NLS, company).
            try {
                EXPECT_EQ(data::EmpresaAtual().asString(), QStringLiteral("1"));
                EXPECT_TRUE(c.enabled) << "enabled with the wrong case";
                db::Query q;
                q.setSql({QStringLiteral("select count(*) from session_roles where role = 'ORVEX_USER'")});
                q.open();
                EXPECT_EQ(q.fields(0).asInteger(), 1);
            } catch (const platform::EDatabaseError &e) {
                EXPECT_FALSE(c.enabled) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QStringLiteral("ORA-01979"))) << e.message().toStdString();
                EXPECT_FALSE(e.message().contains(QString::fromUtf8(c.settings))) << "the password is shown";
            }
        }
        qunsetenv("ORVEX_MODULE_CONFIG");
    }
}

// Every stored form of the hash checks the password through SET ROLE (the
// same table of forms as the server's test).
TEST(HostDbRolePassword, EveryStoredFormChecksThePassword)
{
    TempHostDb host(-1);
    const QString pw = QStringLiteral("R0le_Pw-test");
    auto c = host.connect();
    for (const StoredFormCase &f : storedFormCases(pw)) {
        SCOPED_TRACE(f.name);
        c->execute(QStringLiteral("update orvex.senha_papel set hash = ?1, salt = ?2, iteracoes = ?3"),
                   {db::Value::fromString(f.hash), f.salt.isEmpty() ? db::Value() : db::Value::fromString(f.salt),
                    f.iterations ? db::Value::fromInteger(f.iterations) : db::Value()});
        for (const QString &given : {pw, pw.toLower()}) {
            const bool enables = f.matches && given == pw;
            try {
                c->execute(QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY \"%1\"").arg(given), {});
                EXPECT_TRUE(enables) << "enabled by " << given.toStdString();
            } catch (const platform::EDatabaseError &e) {
                EXPECT_FALSE(enables) << e.message().toStdString();
                EXPECT_TRUE(e.message().startsWith(QLatin1String("ORA-01979"))) << e.message().toStdString();
            }
            auto roles = c->execute(QStringLiteral("select count(*) from session_roles"), {});
            ASSERT_TRUE(roles->next());
            EXPECT_EQ(roles->value(0).asString(), enables ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }
}
