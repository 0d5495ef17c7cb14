/*
 * Loads translation files into a Localizer, picks the section at language index 1 and checks that,
 * while active, resourceString answers with the loaded text and otherwise with the default passed
 * in. A file that fails to parse or open throws platform::Exception and leaves the strings loaded
 * before it in force.
 */
#include "i18n/localizer.h"
#include "platform/exceptions.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using i18n::Localizer;

namespace {

// Each call truncates and rewrites the same file in dir, so one path serves every case in turn.
QString writeFile(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = dir.filePath("traducaodevexpress.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return path;
}

} // namespace

TEST(Localizer, SelectsTheLanguageOfIndexOne)
{
    struct Case {
        const char *name;
        QByteArray file;
        QString languageId;
        QString groupBy; // what a grid shows
    };
    // Index 1 picks the second of two sections and the only one of one; with no numbered section
    // the id is empty yet custom strings still answer, and bytes that are not UTF-8 come out as
    // the accented text expected.
    const Case cases[] = {
        {"two languages: the second",
         "[1033]\nscxGridGroupByBoxCaption=Drag here\n\n[1046]\r\nscxGridGroupByBoxCaption=Arraste aqui\r\n",
         "1046", "Arraste aqui"},
        {"one language: that one", "; comment\n[1046]\nscxGridGroupByBoxCaption=Arraste aqui\n", "1046", "Arraste aqui"},
        {"custom strings only: no language",
         "[Custom Resource Strings]\nscxGridGroupByBoxCaption=Custom\n", "", "Custom"},
        {"empty file", "", "", "built-in"},
        {"untranslated name", "[1033]\nx=y\n[1046]\nother=z\n", "1046", "built-in"},
        {"Windows code page", "[1033]\n[1046]\nscxGridGroupByBoxCaption=Sem informa\xE7\xF5" "es\n", "1046",
         QString::fromUtf8("Sem informações")},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Localizer loc;
        loc.loadFromFile(writeFile(dir, c.file));
        loc.setLanguageIndex(1);
        loc.setActive(true);
        EXPECT_EQ(loc.languageId(), c.languageId);
        EXPECT_EQ(i18n::resourceString(i18n::rs::GridGroupByBox, "built-in"), c.groupBy);
    }
    // Every Localizer of the loop is gone here, and the lookup is back to the default.
    EXPECT_EQ(i18n::resourceString(i18n::rs::GridGroupByBox, "built-in"), "built-in");
}

TEST(Localizer, MalformedOrUnreadableFileRaisesAndKeepsThePrevious)
{
    QTemporaryDir dir;
    Localizer loc;
    loc.loadFromFile(writeFile(dir, "[1046]\nscxGridNoDataInfoText=Sem dados\n"));
    loc.setLanguageIndex(1);
    loc.setActive(true);
    const QByteArray bad[] = {"[1046\nx=y\n", "entry before any section=1\n", "[1046]\nno equals sign\n"};
    for (const QByteArray &text : bad) {
        SCOPED_TRACE(text.constData());
        EXPECT_THROW(loc.loadFromFile(writeFile(dir, text)), platform::Exception);
        EXPECT_EQ(i18n::resourceString(i18n::rs::GridNoData, "No data"), "Sem dados");
    }
    EXPECT_THROW(loc.loadFromFile(dir.filePath("missing.ini")), platform::Exception);
}
