#pragma once
// The texts the module does not write in its windows' tables: Qt's own (the
// print dialog, edit-box menus, standard buttons of Qt's dialogs), from Qt's
// translation catalogues, and the module's own messages raised below the
// window layer (platform::StdText::CannotPrint, and what printing
// tells when it is done: PrintedTo, SavedTo). Both follow a language
// dispatcher: 1 Portuguese (Qt's pt_BR catalogue), 2 Spanish (es), 3 English
// (Qt's built-in texts); another number changes nothing. Without a catalogue
// Qt's English stays and nothing fails.
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QTranslator;

namespace i18n {

class LangDispatcher;

class SystemTexts : public QObject {
    Q_OBJECT
public:
    // Owned by parent; follows dispatcher (its current language at once).
    explicit SystemTexts(LangDispatcher *dispatcher, QObject *parent = nullptr);
    ~SystemTexts() override; // Qt's texts go back to English

    // The locale of the catalogue installed ("pt_BR", "es"), empty for none.
    QString installedLocale() const { return m_locale; }

    // Where Qt's catalogues are read (Qt's translations directory unless set;
    // an empty text restores that).
    static QString catalogueDirectory();
    static void setCatalogueDirectory(const QString &dir);

    void apply(int language);

private:
    QPointer<LangDispatcher> m_dispatcher;
    std::unique_ptr<QTranslator> m_translator;
    QString m_locale;
};

} // namespace i18n
