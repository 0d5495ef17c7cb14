#pragma once
// DataModule_Library: the shared non-visual container of the module. It holds
// Database1 (the database "Data_Base" every query of the module names), the
// language dispatcher siLangDispatcher_Main and the grid/editor localizer
// cxLocalizer. Made at load, owned by the application object, destroyed by
// LibExit; destroying it gives up the host's handle without closing it.
#include "data/settings.h"
#include "db/database.h"
#include "i18n/langdispatcher.h"
#include "i18n/localizer.h"
#include <QObject>
#include <QString>
#include <memory>

namespace data {

class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    // programDir: where the translation file is looked for; empty means the
    // directory of the running program (the host's executable).
    explicit TDataModule_Library(QObject *owner = nullptr, const QString &programDir = {});
    ~TDataModule_Library() override;

    i18n::LangDispatcher *siLangDispatcher_Main;
    std::unique_ptr<db::Database> Database1;
    i18n::Localizer *cxLocalizer;

    // The design-time parameter list of Database1, connection values from the
    // module's settings file.
    static QStringList designTimeParams();
    static QStringList designTimeParams(const ModuleSettings &settings);
    static QString translationFileName() { return QStringLiteral("traducaodevexpress.ini"); }

    // Runs after Database1 made a connection of its own: enables the role,
    // the session's language settings and its company ("DEFAULT COMPANY", else 1).
    void Database1AfterConnect(db::Database &sender);
    // Loads the translation file beside the host program into cxLocalizer.
    void DataModuleCreate();
    // Makes codigo_empresa the current company of the database session.
    void SetEmpresa(double codigo_empresa);

private:
    QString m_programDir;
};

// The single instance, set while it exists.
extern TDataModule_Library *DataModule_Library;

// The role statement for a password: a plain identifier goes unquoted, any
// other text between double quotes; a password that cannot be quoted (holding
// a double quote or a line break) raises EDatabaseError without its text.
QString roleStatement(const QString &rolePassword);

} // namespace data
