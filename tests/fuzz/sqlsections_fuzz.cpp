// libFuzzer target for the SQL text rewriting: SubstituiTexto and the
// switching of tagged sections must end and never crash on any input.
// Input: a flag byte, then UTF-8 text; '\x01' separates the SQL text from the
// tags, '\x02' separates tags.
#include "data/sqlsections.h"
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool ativar = data[0] & 1;
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype cut = input.indexOf(QChar(1));
    const QString sql = cut < 0 ? input : input.left(cut);
    const QStringList tags = cut < 0 ? QStringList{QStringLiteral("P_DATA")} : input.mid(cut + 1).split(QChar(2));

    const QString once = data::AtivaSecoesTexto(sql, tags, ativar);
    data::AtivaSecoesTexto(once, tags, !ativar);

    // Doubling colons and halving them again gives the text back.
    const QString doubled = data::SubstituiTexto(sql, QStringLiteral(":"), QStringLiteral("::"));
    if (data::SubstituiTexto(doubled, QStringLiteral("::"), QStringLiteral(":")) != sql)
        std::abort();
    for (const QString &t : tags)
        if (data::SubstituiTexto(sql, t, t) != sql)
            std::abort();
    return 0;
}
