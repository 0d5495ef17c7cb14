#pragma once
// A fresh host database per test with "Data_Base" attached to it, F_Erro made
// and installed, and message boxes answered from a script.
#include "db/database.h"
#include "db/query.h"
#include "db/sqlite_backend.h"
#include "errors/erro.h"
#include "errors/errordialog.h"
#include "hostdb/hostdb.h"
#include "platform/application.h"
#include "platform/testing.h"
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace errors_test {

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        hostdb::createSchema(m_dir.path());
        hostdb::registerStoredCode();
        m_conn = db::sqlite::open(m_dir.path());
        m_database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        m_database->setHandle(m_conn.get());
        m_dialog = errors::createErrorDialog();
        errors::installExceptionHandler();
    }

    void TearDown() override
    {
        platform::testing::clearModalActions();
        errors::destroyErrorDialog();
        platform::Application::instance().clearOnException();
        platform::Application::processMessages();
        m_database.reset();
        m_conn.reset();
    }

    // Runs Oracle-dialect text on the host's connection.
    void exec(const QString &sql)
    {
        db::Query q;
        q.setSql({sql});
        q.execSQL();
    }

    qint64 count(const QString &table)
    {
        db::Query q;
        q.setSql({QStringLiteral("select count(*) N from ") + table});
        q.open();
        return q.fieldByName(QStringLiteral("N")).asInteger();
    }

    // An exception escaping an event handler of one of the module's windows.
    static void raise(const QString &text)
    {
        platform::Application::dispatch([text] { throw platform::Exception(text); });
    }

    sqlite3 *native() { return db::sqlite::nativeHandle(m_conn.get()); }

    // Replaces one stored function on this connection by one that fails with text.
    void failStoredCode(const char *sqlName, int args, const QString &text)
    {
        m_failTexts.push_back(std::make_unique<QByteArray>(text.toUtf8()));
        const int rc = sqlite3_create_function_v2(
            native(), sqlName, args, SQLITE_UTF8, m_failTexts.back().get(),
            [](sqlite3_context *ctx, int, sqlite3_value **) {
                const auto *t = static_cast<const QByteArray *>(sqlite3_user_data(ctx));
                sqlite3_result_error(ctx, t->constData(), int(t->size()));
            },
            nullptr, nullptr, nullptr);
        ASSERT_EQ(rc, SQLITE_OK);
    }

    // Replaces the wording function by one that records its argument and
    // answers with wording.
    void recordWording(const QString &wording)
    {
        m_wording = wording.toUtf8();
        const int rc = sqlite3_create_function_v2(
            native(), "ORVEX__PKG_ERRO__MENSAGEM_ERRO", 1, SQLITE_UTF8, this,
            [](sqlite3_context *ctx, int, sqlite3_value **argv) {
                auto *self = static_cast<HostFixture *>(sqlite3_user_data(ctx));
                const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
                self->m_lookedUp << QString::fromUtf8(t, sqlite3_value_bytes(argv[0]));
                sqlite3_result_text(ctx, self->m_wording.constData(), int(self->m_wording.size()), SQLITE_TRANSIENT);
            },
            nullptr, nullptr, nullptr);
        ASSERT_EQ(rc, SQLITE_OK);
    }

    // A company and the session's current company.
    void addCompany(int code, const QString &name)
    {
        exec(QStringLiteral("insert into orvex_fis.empresa (codigo_empresa, razao_social) values (%1, '%2')")
                 .arg(code)
                 .arg(name));
    }
    void setCompany(int code)
    {
        exec(QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(%1); END;").arg(code));
    }

    // A pending inconsistency that grava_inconsistencia will list.
    void addPending(int company, const QString &date, int key, const QString &kind, const QString &document,
                    const QString &error)
    {
        db::Query q;
        q.setSql({QStringLiteral("insert into orvex_fis.inconsistencia_pendente"
                                 " (codigo_empresa, data, chave, especie, documento, descricao_erro)"
                                 " values (:e, to_date(:d, 'dd/mm/yyyy'), :k, :s, :doc, :err)")});
        q.paramByName(QStringLiteral("e")).setAsInteger(company);
        q.paramByName(QStringLiteral("d")).setAsString(date);
        q.paramByName(QStringLiteral("k")).setAsInteger(key);
        q.paramByName(QStringLiteral("s")).setAsString(kind);
        q.paramByName(QStringLiteral("doc")).setAsString(document);
        q.paramByName(QStringLiteral("err")).setAsString(error);
        q.execSQL();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<db::Connection> m_conn;
    std::unique_ptr<db::Database> m_database;
    errors::TF_Erro *m_dialog = nullptr;
    platform::testing::ScriptedMessageBoxes m_boxes;
    QStringList m_lookedUp;
    QByteArray m_wording;
    std::vector<std::unique_ptr<QByteArray>> m_failTexts;
};

} // namespace errors_test
