#pragma once
// A window's translation table: captions and hints of its components by
// component name, and standard message-box texts, in Portuguese (the stored
// texts), Spanish and English. It follows the language dispatcher it names,
// also when the dispatcher is made later than the window; a window made while
// the dispatcher holds 2 or 3 comes up in that language at once.
#include "platform/messagebox.h"
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

namespace i18n {

class LangDispatcher;

class Translation : public QObject {
    Q_OBJECT
public:
    // Owned by window; follows the dispatcher named dispatcherName.
    explicit Translation(QWidget *window, const QString &dispatcherName = QStringLiteral("siLangDispatcher_Main"));
    ~Translation() override;

    using Texts = std::array<QString, 3>; // Portuguese, Spanish, English

    // component: an object name inside the window; empty, the window's object
    // name or its class key (setWindowKey) names the window itself.
    void addCaption(const QString &component, const QString &pt, const QString &es, const QString &en);
    void addHint(const QString &component, const QString &pt, const QString &es, const QString &en);
    // A message-box title or button caption of the platform.
    void addStdText(platform::StdText id, const QString &pt, const QString &es, const QString &en);
    // Anything else a window translates itself (called with 1, 2 or 3).
    void addCustom(std::function<void(int language)> apply);
    void setWindowKey(const QString &key) { m_windowKey = key; }

    // Properties never changed by the table (kept for the windows that list them).
    void setExcludedProperties(const QStringList &names) { m_excluded = names; }
    QStringList excludedProperties() const { return m_excluded; }

    // Applies language 1..3; any other number changes nothing.
    void setLanguage(int number);
    // Applies the current language again (for components made after the entries).
    void refresh();
    // The language the window shows (1 until a translation was applied).
    int language() const { return m_language; }
    LangDispatcher *dispatcher() const { return m_dispatcher.data(); }

    // Links every table waiting for that dispatcher's name.
    static void linkAll(LangDispatcher *d);

private:
    struct Entry {
        QString component;
        bool hint;
        Texts texts;
    };
    QObject *component(const QString &name) const;
    void link(LangDispatcher *d);

    QWidget *m_window;
    QString m_dispatcherName;
    QPointer<LangDispatcher> m_dispatcher;
    QString m_windowKey;
    QStringList m_excluded;
    std::vector<Entry> m_entries;
    std::vector<std::pair<platform::StdText, Texts>> m_stdTexts;
    std::vector<std::function<void(int)>> m_custom;
    int m_language = 1;
};

// Sets a caption on any of our components: a window title, a button, label,
// group box, action or menu text, or a "caption" property.
void setCaption(QObject *obj, const QString &text, bool isWindow);
// Sets a hint (tool tip, or a "hint" property).
void setHint(QObject *obj, const QString &text);

} // namespace i18n
