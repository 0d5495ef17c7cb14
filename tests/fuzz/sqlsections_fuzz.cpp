// libFuzzer target for the SQL text rewriting: SubstituiTexto and the
// switching of tagged sections end on any input, and on statements built from
// the input they keep their properties: switching off then on gives the text
// back, switching twice equals switching once, and text outside the switched
// sections never changes.
//
// Input: a flag byte, then UTF-8 text; '\x01' separates the SQL text from the
// tags, '\x02' separates tags. The same text, cut at '\x01' into pieces, also
// builds a statement of plain pieces and sections of the report's tags.
#include "data/sqlsections.h"
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>

namespace {

[[noreturn]] void fail(const char *what, const QString &a, const QString &b)
{
    std::fprintf(stderr, "%s\n--- got\n%s\n--- expected\n%s\n", what, qPrintable(a), qPrintable(b));
    std::abort();
}

// Tags of the report's statements: none is a part of another, as in the
// statements themselves.
const QString kTags[] = {QStringLiteral("P_PRODUTO"), QStringLiteral("P_CODIGO_EMPRESA"), QStringLiteral("P_LINHA"),
                         QStringLiteral("P_DATA")};

QString on(const QString &tag, const QString &inner)
{
    return QStringLiteral("/*") + tag + QStringLiteral("(I)*/") + inner + QStringLiteral("/*") + tag + QStringLiteral("(F)*/");
}

// The switched-off form, written out independently of the code under test.
QString off(const QString &tag, QString inner)
{
    inner.replace(QLatin1Char(':'), QStringLiteral("::"));
    return QStringLiteral("/*") + tag + QStringLiteral("(R)") + inner + tag + QStringLiteral("(R)*/");
}

// Checks the properties on a statement built from pieces of the input: even
// pieces are plain text, odd pieces are sections (first character picks the
// tag). '*' is kept out of the text so that no marker forms by chance.
void checkBuiltStatement(const QString &input, unsigned mask)
{
    QStringList switched;
    for (int t = 0; t < 4; ++t)
        if (mask & (1u << t))
            switched << kTags[t];
    QString live, expectedOff;
    const QStringList pieces = input.split(QChar(1));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        QString text = pieces[i];
        text.replace(QLatin1Char('*'), QLatin1Char('#')).remove(QChar(2));
        if (i % 2 == 0) {
            live += text;
            expectedOff += text;
            continue;
        }
        const int t = text.isEmpty() ? 0 : int(text.front().unicode() % 4);
        live += on(kTags[t], text);
        expectedOff += (mask & (1u << t)) ? off(kTags[t], text) : on(kTags[t], text);
    }

    const QString switchedOff = data::AtivaSecoesTexto(live, switched, false);
    if (switchedOff != expectedOff)
        fail("switching off changed more or less than its sections", switchedOff, expectedOff);
    if (data::AtivaSecoesTexto(switchedOff, switched, false) != switchedOff)
        fail("switching off twice differs from once", data::AtivaSecoesTexto(switchedOff, switched, false), switchedOff);
    const QString back = data::AtivaSecoesTexto(switchedOff, switched, true);
    if (back != live)
        fail("switching off then on lost the text", back, live);
    if (data::AtivaSecoesTexto(live, switched, true) != live)
        fail("switching on a live statement changed it", data::AtivaSecoesTexto(live, switched, true), live);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool ativar = data[0] & 1;
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype cut = input.indexOf(QChar(1));
    const QString sql = cut < 0 ? input : input.left(cut);
    const QStringList tags = cut < 0 ? QStringList{QStringLiteral("P_DATA")} : input.mid(cut + 1).split(QChar(2));

    // Any text and any tags: the switching ends and never crashes.
    const QString once = data::AtivaSecoesTexto(sql, tags, ativar);
    data::AtivaSecoesTexto(once, tags, !ativar);

    checkBuiltStatement(input, (data[0] >> 1) & 0xF);

    // Doubling colons and halving them again gives the text back.
    const QString doubled = data::SubstituiTexto(sql, QStringLiteral(":"), QStringLiteral("::"));
    if (data::SubstituiTexto(doubled, QStringLiteral("::"), QStringLiteral(":")) != sql)
        fail("colons doubled and halved", data::SubstituiTexto(doubled, QStringLiteral("::"), QStringLiteral(":")), sql);
    for (const QString &t : tags)
        if (data::SubstituiTexto(sql, t, t) != sql)
            fail("replacing a text by itself", data::SubstituiTexto(sql, t, t), sql);
    return 0;
}
