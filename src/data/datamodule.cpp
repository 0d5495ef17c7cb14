#include "data/datamodule.h"
#include "data/settings.h"
#include "db/query.h"
#include "i18n/systemtexts.h"
#include "platform/application.h"
#include "platform/format.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace data {

TDataModule_Library *DataModule_Library = nullptr;

namespace {

const QString kDatabaseName = QStringLiteral("Data_Base");

// Replaces the password in every text of a database error.
platform::EDatabaseError scrub(const platform::EDatabaseError &e, const QString &secret)
{
    auto clean = [&](QString s) {
        if (!secret.isEmpty())
            s.replace(secret, QStringLiteral("********"));
        return s;
    };
    return platform::EDatabaseError(clean(e.message()), clean(e.databaseText()), clean(e.statement()), e.code());
}

} // namespace

QString roleStatement(const QString &rolePassword)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,29}$"));
    QString secret;
    if (plain.match(rolePassword).hasMatch()) {
        secret = rolePassword;
    } else {
        if (rolePassword.contains(QLatin1Char('"')) || rolePassword.contains(QLatin1Char('\n'))
            || rolePassword.contains(QLatin1Char('\r')) || rolePassword.contains(QChar(0)))
            throw platform::EDatabaseError(
                QStringLiteral("A senha do papel ORVEX_USER contém caracteres que não podem ser usados."));
        secret = QLatin1Char('"') + rolePassword + QLatin1Char('"');
    }
    return QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY ") + secret;
}

QStringList TDataModule_Library::designTimeParams()
{
    return designTimeParams(ModuleSettings::load());
}

QStringList TDataModule_Library::designTimeParams(const ModuleSettings &s)
{
    return {
        QStringLiteral("SERVER NAME=") + s.serverName,
        QStringLiteral("NET PROTOCOL=TNS"),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),
        QStringLiteral("LANGDRIVER=BLLT1PT0"),
        QStringLiteral("SQLQRYMODE=SERVER"),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),
        QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),
        QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),
        QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ENABLE INTEGERS=FALSE"),
        QStringLiteral("LIST SYNONYMS=NONE"),
        QStringLiteral("ROWSET SIZE=20"),
        QStringLiteral("BLOBS TO CACHE=6144"),
        QStringLiteral("BLOB SIZE=8192"),
        QStringLiteral("USER NAME=") + s.userName,
        QStringLiteral("PASSWORD=") + s.password,
        QStringLiteral("DEFAULT COMPANY=1"),
    };
}

TDataModule_Library::TDataModule_Library(QObject *owner, const QString &programDir)
    : QObject(owner), m_programDir(programDir)
{
    setObjectName(QStringLiteral("DataModule_Library"));
    siLangDispatcher_Main = new i18n::LangDispatcher(QString::fromLatin1(i18n::kMainDispatcherName), this);
    // Qt's own texts and our messages below the windows follow the language too.
    new i18n::SystemTexts(siLangDispatcher_Main, this);

    Database1 = std::make_unique<db::Database>(kDatabaseName, QStringLiteral("Default"));
    Database1->setDriverName(QStringLiteral("ORACLE"));
    Database1->setLoginPrompt(false);
    ModuleSettings settings;
    try {
        settings = ModuleSettings::load();
    } catch (const platform::Exception &e) {
        // An unreadable settings file rules out a connection of our own; the
        // host's handle still works.
        platform::Application::instance().handleException(this, e);
    }
    Database1->setParams(designTimeParams(settings));
    Database1->afterConnect = [this](db::Database &sender) { Database1AfterConnect(sender); };

    cxLocalizer = new i18n::Localizer(this);
    cxLocalizer->setObjectName(QStringLiteral("cxLocalizer"));
    DataModule_Library = this;
    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library()
{
    if (DataModule_Library == this)
        DataModule_Library = nullptr;
    // Gives up the host's handle, closes a connection of our own.
    Database1.reset();
}

void TDataModule_Library::DataModuleCreate()
{
    const QString dir = m_programDir.isEmpty() ? QCoreApplication::applicationDirPath() : m_programDir;
    const QString path = QDir(dir).filePath(translationFileName());
    if (!QFileInfo::exists(path))
        return;
    try {
        cxLocalizer->loadFromFile(path);
        cxLocalizer->setLanguageIndex(1);
        cxLocalizer->setActive(true);
    } catch (const platform::Exception &e) {
        platform::Application::instance().handleException(this, e);
    }
}

void TDataModule_Library::Database1AfterConnect(db::Database &sender)
{
    db::Query q(sender.databaseName());
    const QString rolePassword = ModuleSettings::load().rolePassword;
    q.setSql({roleStatement(rolePassword)});
    try {
        q.execSQL();
    } catch (const platform::EDatabaseError &e) {
        throw scrub(e, rolePassword);
    }
    q.setSql({QStringLiteral("BEGIN ORVEX.SET_NLS_PARAMETERS; END;")});
    q.execSQL();

    double company = 1;
    if (!platform::TryStrToFloat(sender.param(QStringLiteral("DEFAULT COMPANY")), company))
        company = 1;
    q.setSql({QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;")});
    q.paramByName(QStringLiteral("empresa")).setAsFloat(company);
    q.execSQL();
}

void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    db::Query q(kDatabaseName);
    q.setSql({QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;")});
    q.paramByName(QStringLiteral("empresa")).setAsFloat(codigo_empresa);
    q.execSQL();
}

} // namespace data
