#include "data/settings.h"
#include "platform/inifile.h"
#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>

namespace data {

QString ModuleSettings::filePath()
{
    const QString env = qEnvironmentVariable("ORVEX_MODULE_CONFIG");
    if (!env.isEmpty())
        return env;
    // The binary that holds this code: the library when loaded by a host.
    Dl_info info{};
    QString dir;
    if (dladdr(reinterpret_cast<void *>(&ModuleSettings::filePath), &info) && info.dli_fname)
        dir = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    else
        dir = QDir::currentPath();
    return QDir(dir).filePath(QStringLiteral("orvex-module.ini"));
}

ModuleSettings ModuleSettings::load()
{
    ModuleSettings s;
    const QString path = filePath();
    if (!QFileInfo::exists(path))
        return s;
    const platform::IniFile ini = platform::IniFile::load(path);
    const QString conn = QStringLiteral("Connection");
    s.serverName = ini.value(conn, QStringLiteral("SERVER NAME"));
    s.userName = ini.value(conn, QStringLiteral("USER NAME"));
    s.password = ini.value(conn, QStringLiteral("PASSWORD"));
    s.rolePassword = ini.value(QStringLiteral("Role"), QStringLiteral("RolePassword"));
    s.sourceFile = path;
    return s;
}

} // namespace data
