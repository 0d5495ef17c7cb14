/*
 * Applies per-window translation tables. Each Translation registers in a process-wide list, so
 * linkAll can attach it to a dispatcher made later. Once linked, every languageChanged runs
 * setLanguage. setLanguage looks each component up by name at that moment, sets its caption or
 * hint, pushes the standard texts to the platform and calls the custom handlers.
 */
#include "i18n/translation.h"
#include "i18n/langdispatcher.h"
#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QVariant>

namespace i18n {

namespace {
// Every live table, so a dispatcher created after its windows can still find them; each destructor
// removes its own entry.
std::vector<Translation *> &tables()
{
    static std::vector<Translation *> t;
    return t;
}
} // namespace

void setCaption(QObject *obj, const QString &text, bool isWindow)
{
    if (!obj)
        return;
    // A declared "caption" property wins over all the widget-type setters below.
    if (obj->property("caption").isValid()) {
        obj->setProperty("caption", text);
        return;
    }
    if (isWindow) {
        if (auto *w = qobject_cast<QWidget *>(obj))
            w->setWindowTitle(text);
        return;
    }
    // Order matters for the last branch: only a top-level widget of none of these types gets its
    // window title.
    if (auto *b = qobject_cast<QAbstractButton *>(obj))
        b->setText(text);
    else if (auto *l = qobject_cast<QLabel *>(obj))
        l->setText(text);
    else if (auto *g = qobject_cast<QGroupBox *>(obj))
        g->setTitle(text);
    else if (auto *m = qobject_cast<QMenu *>(obj))
        m->setTitle(text);
    else if (auto *a = qobject_cast<QAction *>(obj))
        a->setText(text);
    else if (auto *w = qobject_cast<QWidget *>(obj); w && w->isWindow())
        w->setWindowTitle(text);
}

void setHint(QObject *obj, const QString &text)
{
    if (!obj)
        return;
    if (obj->property("hint").isValid())
        obj->setProperty("hint", text);
    else if (auto *a = qobject_cast<QAction *>(obj))
        a->setToolTip(text);
    else if (auto *w = qobject_cast<QWidget *>(obj))
        w->setToolTip(text);
}

Translation::Translation(QWidget *window, const QString &dispatcherName)
    : QObject(window), m_window(window), m_dispatcherName(dispatcherName)
{
    tables().push_back(this);
    if (LangDispatcher *d = LangDispatcher::find(dispatcherName))
        link(d);
}

Translation::~Translation()
{
    std::erase(tables(), this);
}

void Translation::linkAll(LangDispatcher *d)
{
    // Only unlinked tables whose name matches, compared without case, are linked, so a table
    // already following a dispatcher is not connected again.
    for (Translation *t : tables())
        if (t->m_dispatcher.isNull() && t->m_dispatcherName.compare(d->objectName(), Qt::CaseInsensitive) == 0)
            t->link(d);
}

void Translation::link(LangDispatcher *d)
{
    m_dispatcher = d;
    connect(d, &LangDispatcher::languageChanged, this, &Translation::setLanguage);
    setLanguage(d->activeLanguage());
}

void Translation::refresh()
{
    setLanguage(m_language);
}

void Translation::addCaption(const QString &component, const QString &pt, const QString &es, const QString &en)
{
    m_entries.push_back({component, false, {pt, es, en}});
    // Language 1 is what the window already shows; under 2 or 3 the new entry applies at once,
    // e.g. language 2 picks texts[1], the Spanish text.
    if (m_language != 1)
        setCaption(this->component(component), m_entries.back().texts[m_language - 1], this->component(component) == m_window);
}

void Translation::addHint(const QString &component, const QString &pt, const QString &es, const QString &en)
{
    m_entries.push_back({component, true, {pt, es, en}});
    if (m_language != 1)
        setHint(this->component(component), m_entries.back().texts[m_language - 1]);
}

void Translation::addStdText(platform::StdText id, const QString &pt, const QString &es, const QString &en)
{
    // Stored only; the platform text changes on the next setLanguage or refresh.
    m_stdTexts.emplace_back(id, Texts{pt, es, en});
}

void Translation::addCustom(std::function<void(int)> apply)
{
    m_custom.push_back(std::move(apply));
}

QObject *Translation::component(const QString &name) const
{
    if (!m_window)
        return nullptr;
    // findChild searches all descendants and gives null for an unknown name, which setCaption and
    // setHint then ignore.
    if (name.isEmpty() || name == m_window->objectName() || (!m_windowKey.isEmpty() && name == m_windowKey))
        return m_window;
    return m_window->findChild<QObject *>(name);
}

void Translation::setLanguage(int number)
{
    // Checked before storing, so a bad number also leaves language() as it was.
    if (number < 1 || number > 3)
        return;
    m_language = number;
    const int i = number - 1;
    for (const Entry &e : m_entries) {
        QObject *obj = component(e.component);
        if (e.hint)
            setHint(obj, e.texts[i]);
        else
            setCaption(obj, e.texts[i], obj == m_window);
    }
    for (const auto &[id, texts] : m_stdTexts)
        platform::setStdText(id, texts[i]);
    // Custom handlers run last, after every table text is in place, and get the 1-based number.
    for (const auto &fn : m_custom)
        fn(number);
}

} // namespace i18n
