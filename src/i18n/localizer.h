#pragma once
// The grid and editor localizer: replaces the built-in texts of our grid and
// editor widgets by the translations of a localizer file
// ("traducaodevexpress.ini"): one ini section per language, named by the
// language's numeric Windows locale id, in file order (index 0 first), plus an
// optional "Custom Resource Strings" section with texts of names of our own.
// Widgets ask resourceString(name, builtIn) for every text they show.
#include "platform/inifile.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace i18n {

class Localizer : public QObject {
    Q_OBJECT
public:
    explicit Localizer(QObject *parent = nullptr);
    ~Localizer() override;

    // Reads a localizer file. Throws platform::Exception when it cannot be
    // read or is malformed; the localizer is then left as it was.
    void loadFromFile(const QString &path);
    QString fileName() const { return m_fileName; }

    // Locale ids of the file's languages, in file order.
    QStringList languages() const { return m_languages; }
    // Selects a language by index; an index past the end selects the last
    // language (a file of one language uses that one); none when there is none.
    void setLanguageIndex(int index);
    int languageIndex() const { return m_index; }
    QString languageId() const;

    // While active (and while it is the newest active localizer) its texts
    // replace the built-in ones.
    void setActive(bool on);
    bool active() const { return m_active; }

    // The translation of a resource string in the selected language, or the
    // custom text of that name; nullopt when the file has neither.
    std::optional<QString> translate(const QString &name) const;

    static Localizer *current();

signals:
    void changed();

private:
    platform::IniFile m_ini;
    QString m_fileName;
    QStringList m_languages;
    int m_index = -1;
    bool m_active = false;
};

// The text a grid or editor widget shows for a resource string: the active
// localizer's translation, else builtIn.
QString resourceString(const QString &name, const QString &builtIn);

// Names of the resource strings our grid and editor widgets show.
namespace rs {
inline const QString GridGroupByBox = QStringLiteral("scxGridGroupByBoxCaption");
inline const QString GridNoData = QStringLiteral("scxGridNoDataInfoText");
inline const QString FilterAll = QStringLiteral("cxSFilterBoxAllCaption");
inline const QString FilterBlanks = QStringLiteral("cxSFilterBoxBlanksCaption");
inline const QString FilterCustom = QStringLiteral("cxSFilterBoxCustomCaption");
inline const QString DateToday = QStringLiteral("cxSDatePopupToday");
inline const QString DateClear = QStringLiteral("cxSDatePopupClear");
} // namespace rs

} // namespace i18n
