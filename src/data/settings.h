#pragma once
// The module's own settings: the connection used when Database1 connects by
// itself ("SERVER NAME", "USER NAME", "PASSWORD") and the role password
// (RolePassword). They live in one file, orvex-module.ini beside the library
// (the environment variable ORVEX_MODULE_CONFIG names another file):
//
//   [Connection]
//   SERVER NAME=/srv/orvex/hostdb
//   USER NAME=orvex$admin
//   PASSWORD=...
//   [Role]
//   RolePassword=...
//
// A missing file or entry gives an empty value. Passwords are never logged or shown.
#include <QString>

namespace data {

struct ModuleSettings {
    QString serverName;
    QString userName;
    QString password;
    QString rolePassword;
    QString sourceFile; // the file read, empty when there was none

    // Reads the settings file. Throws platform::Exception when the file exists
    // but cannot be read or is malformed.
    static ModuleSettings load();
    // Where load() reads: ORVEX_MODULE_CONFIG, else orvex-module.ini beside
    // the binary (library or program) holding this code.
    static QString filePath();
};

} // namespace data
