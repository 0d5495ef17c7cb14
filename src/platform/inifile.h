#pragma once
// A read-only ini text: [sections] of NAME=VALUE entries, kept in file order.
// Sections and names match without regard to case; values are taken as they
// stand (no list splitting, no escapes). Text is UTF-8 (with or without a BOM)
// or, when it is no valid UTF-8, the Windows Western code page.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace platform {

class IniFile {
public:
    using Entry = QPair<QString, QString>;

    // Throws platform::Exception naming the file when it cannot be read or a
    // line is neither blank, a comment (';' or '#'), a [section] nor NAME=VALUE
    // inside a section.
    static IniFile load(const QString &path);
    // The same for text in memory; the message names source.
    static IniFile parse(const QByteArray &data, const QString &source = {});

    QStringList sections() const;                 // in file order
    bool hasSection(const QString &section) const;
    QList<Entry> entries(const QString &section) const;
    // The value of name in section; defaultValue when absent.
    QString value(const QString &section, const QString &name, const QString &defaultValue = {}) const;

private:
    struct Section {
        QString name;
        QList<Entry> entries;
    };
    const Section *find(const QString &section) const;
    QList<Section> m_sections;
};

} // namespace platform
