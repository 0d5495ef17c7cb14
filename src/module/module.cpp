#include "module/module.h"
#include "module/ex_report.h"
#include "data/datamodule.h"
#include "data/utilities.h"
#include "db/connection.h"
#include "i18n/langdispatcher.h"
#include "i18n/languageformats.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/messagebox.h"
#include <climits>

namespace module {

namespace {

enum class State { NotLoaded, Loaded, LoadFailed, Released };

State g_state = State::NotLoaded;
QString *g_loadFailure = nullptr; // a pointer: no static object whose order matters

void ensureAvailable()
{
    const QString reason = unavailableReason();
    if (!reason.isEmpty())
        throw platform::Exception(reason);
}

} // namespace

QString unavailableReason()
{
    switch (g_state) {
    case State::Loaded:
        return {};
    case State::NotLoaded:
        return QStringLiteral("O módulo RProdutoEstoque não foi carregado.");
    case State::LoadFailed:
        return QStringLiteral("O módulo RProdutoEstoque não pôde ser carregado: %1")
            .arg(g_loadFailure ? *g_loadFailure : QString());
    case State::Released:
        return QStringLiteral("O módulo RProdutoEstoque já foi liberado (LibExit).");
    }
    return {};
}

void setLoadFailure(const QString &reason)
{
    g_state = State::LoadFailed;
    delete g_loadFailure;
    g_loadFailure = new QString(reason);
}

void load()
{
    platform::Application &app = platform::Application::instance();
    app.setTitle(QStringLiteral("RProdutoEstoque"));
    for (const SharedDialogs &d : sharedDialogs())
        d.create(app.mainWindow());
    app.createForm<data::TDataModule_Library>();
    // Heap text: the shared settings outlive this library once it is unloaded.
    platform::formatSettings().shortDateFormat = QString::fromLatin1("dd/mm/yyyy");
    i18n::followLanguageFormats(data::DataModule_Library->siLangDispatcher_Main->activeLanguage());
    g_state = State::Loaded;
}

void unload()
{
    platform::Application::shutdown();
    g_state = State::NotLoaded;
    delete g_loadFailure;
    g_loadFailure = nullptr;
}

void dbSync(void *handleBanco)
{
    ensureAvailable();
    platform::Application &app = platform::Application::instance();
    data::TDataModule_Library *dm = data::DataModule_Library;
    if (!dm)
        throw platform::Exception(QStringLiteral("O módulo de dados não existe."));
    // Checked before anything changes: a null handle leaves Database1 as it was.
    auto *handle = static_cast<db::EngineHandle>(handleBanco);
    if (!handle)
        throw platform::EDatabaseError(QStringLiteral("DBSync recebeu um handle de banco de dados nulo."));
    // 1, 2: the application's window and the error dialog as exception handler.
    app.mainWindow();
    installErrorHandler();
    // 3: datasets closed; a host handle is dropped, a connection of our own closed.
    db::Database &database = *dm->Database1;
    database.close();
    // 4, 5: the session rows, read and deleted through the host's connection.
    database.setHandle(handle);
    const QString text = data::ParametrosSessaoBDE();
    // 6, 7, 8: the parameter list replaced whole, then attached again.
    database.setHandle(nullptr);
    QStringList params = text.split(QStringLiteral("\r\n"));
    if (!params.isEmpty() && params.last().isEmpty())
        params.removeLast();
    database.setParams(params);
    database.setHandle(handle);
    // 9: the language; anything but an integer gives 1.
    qint64 language = 1;
    if (!platform::TryStrToInt(database.param(QStringLiteral("LANGUAGE")), language) || language < INT_MIN
        || language > INT_MAX)
        language = 1;
    dm->siLangDispatcher_Main->setActiveLanguage(int(language));
    // Separators and names of a desktop without regional settings follow it.
    i18n::followLanguageFormats(int(language));
}

void exFRProdutoEstoque(bool modal)
{
    ensureAvailable();
    openReportWindow(modal);
}

void libExit()
{
    if (g_state != State::Loaded && g_state != State::Released)
        return;
    // The handler dies with the error dialog; clear it first all the same.
    if (platform::Application *app = platform::Application::existing())
        app->clearOnException();
    for (const SharedDialogs &d : sharedDialogs())
        d.destroy();
    data::TDataModule_Library *dm = data::DataModule_Library;
    data::DataModule_Library = nullptr;
    delete dm;
    g_state = State::Released;
}

bool clocksAgree(platform::TDateTime server, platform::TDateTime local)
{
    return !(server - 0.125 > local || server + 0.125 < local);
}

bool checkServerClock()
{
    const platform::TDateTime server = data::DataHoraServidor();
    const platform::TDateTime local = platform::Now();
    if (clocksAgree(server, local))
        return true;
    platform::messageDlg(QStringLiteral("Data/hora do servidor é muito diferente do computador local."),
                         platform::MsgDlgType::Warning, platform::mbOK);
    return false;
}

} // namespace module
