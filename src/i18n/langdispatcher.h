#pragma once
// The language dispatcher: the active language number of the module, followed
// by every translation table linked to it (see i18n/translation.h).
// Languages: 1 Portuguese, 2 Spanish, 3 English. Any number is accepted; a
// number outside 1..3 is kept but changes no window.
#include <QObject>
#include <QStringList>

namespace i18n {

class LangDispatcher : public QObject {
    Q_OBJECT
    Q_PROPERTY(int activeLanguage READ activeLanguage WRITE setActiveLanguage NOTIFY languageChanged)
    Q_PROPERTY(QString language READ language)
public:
    // Translation tables that name a dispatcher link to it by its object name,
    // also when they were made before it.
    explicit LangDispatcher(const QString &name, QObject *parent = nullptr);
    ~LangDispatcher() override;

    static constexpr int Portuguese = 1;
    static constexpr int Spanish = 2;
    static constexpr int English = 3;

    int activeLanguage() const { return m_active; }
    void setActiveLanguage(int number);
    // "Portuguese", "Spanish" or "English"; empty outside 1..3.
    QString language() const;
    QStringList languageNames() const;

    // The live dispatcher of that name (case-insensitive), else nullptr.
    static LangDispatcher *find(const QString &name);

signals:
    void languageChanged(int number);

private:
    int m_active = Portuguese;
};

// The name of the module's main dispatcher.
inline constexpr const char *kMainDispatcherName = "siLangDispatcher_Main";

} // namespace i18n
