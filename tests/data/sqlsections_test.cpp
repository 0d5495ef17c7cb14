#include "data/sqlsections.h"
#include "data/utilities.h"
#include <gtest/gtest.h>

using data::AtivaSecoesTexto;
using data::SubstituiTexto;

TEST(SubstituiTexto, ReplacesLeftToRightWithoutRescanning)
{
    struct Case {
        QString texto, procura, troca, expected;
    };
    const Case cases[] = {
        {"a:b", ":", "::", "a::b"},
        {"a::b", ":", "::", "a::::b"},
        {"a::::b", "::", ":", "a::b"},
        {"a:::b", "::", ":", "a::b"},       // non-overlapping from the left
        {"aaa", "aa", "b", "ba"},
        {"abc", "", "x", "abc"},            // empty Procura: unchanged
        {"abc", "b", "bb", "abbc"},         // replacement never rescanned
        {"ABC", "b", "x", "ABC"},           // case-sensitive
        {"", "x", "y", ""},
        {"xx", "x", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.texto.toStdString() + " / " + c.procura.toStdString());
        EXPECT_EQ(SubstituiTexto(c.texto, c.procura, c.troca), c.expected);
    }
}

namespace {
const QString kOn = QStringLiteral("WHERE 1=1\n/*P_PRODUTO(I)*/ AND L.SEQUENCIAL_PRODUTO      = :P_PRODUTO /*P_PRODUTO(F)*/\n");
const QString kOff = QStringLiteral("WHERE 1=1\n/*P_PRODUTO(R) AND L.SEQUENCIAL_PRODUTO      = ::P_PRODUTO P_PRODUTO(R)*/\n");
} // namespace

TEST(AtivaSecoes, SwitchesSectionsByTag)
{
    struct Case {
        const char *name;
        QString sql;
        QStringList tags;
        bool ativar;
        QString expected;
    };
    const Case cases[] = {
        {"off", kOn, {"P_PRODUTO"}, false, kOff},
        {"on", kOff, {"P_PRODUTO"}, true, kOn},
        {"already off", kOff, {"P_PRODUTO"}, false, kOff},
        {"already on", kOn, {"P_PRODUTO"}, true, kOn},
        {"other tag untouched", kOn, {"P_LINHA"}, false, kOn},
        {"start marker without end", "/*P_DATA(I)*/ AND D = :D\n", {"P_DATA"}, false, "/*P_DATA(I)*/ AND D = :D\n"},
        {"end marker before the start: only the section after it",
         "/*T(F)*/ :a /*T(I)*/ :b /*T(F)*/", {"T"}, false, "/*T(F)*/ :a /*T(R) ::b T(R)*/"},
        {"several sections of one tag",
         "/*T(I)*/:a/*T(F)*/ x=:x /*T(I)*/:b/*T(F)*/", {"T"}, false,
         "/*T(R)::aT(R)*/ x=:x /*T(R)::bT(R)*/"},
        {"several tags in one call",
         "/*A(I)*/:a/*A(F)*/ /*B(I)*/:b/*B(F)*/", {"A", "B"}, false, "/*A(R)::aA(R)*/ /*B(R)::bB(R)*/"},
        {"doubled colons of its own",
         "/*T(I)*/ x = '::' || :p /*T(F)*/", {"T"}, false, "/*T(R) x = '::::' || ::p T(R)*/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AtivaSecoesTexto(c.sql, c.tags, c.ativar), c.expected);
    }
}

TEST(AtivaSecoes, OffThenOnRestoresTheTextExactly)
{
    const QString texts[] = {
        kOn,
        "/*T(I)*/ a = ':' || :p || '::' || ':::' /*T(F)*/\n/*T(I)*/ b = :q /*T(F)*/",
        "/*A(I)*/:a/*A(F)*/ /*B(I)*/ :b::c /*B(F)*/ tail :t",
    };
    for (const QString &t : texts) {
        SCOPED_TRACE(t.toStdString());
        const QString off = AtivaSecoesTexto(t, {"T", "A", "B", "P_PRODUTO"}, false);
        EXPECT_NE(off, t);
        EXPECT_EQ(AtivaSecoesTexto(off, {"T", "A", "B", "P_PRODUTO"}, true), t);
    }
}

TEST(AtivaSecoes, QueryKeepsTheValuesOfRemainingParameters)
{
    db::Query q;
    q.setSql({"SELECT * FROM X WHERE C = :C", "/*P(I)*/ AND P = :P /*P(F)*/"});
    q.paramByName("C").setAsInteger(7);
    q.paramByName("P").setAsInteger(3);
    data::AtivaSecoesSQL(q, {"P"}, false);
    EXPECT_EQ(q.sql(), QStringList({"SELECT * FROM X WHERE C = :C", "/*P(R) AND P = ::P P(R)*/"}));
    ASSERT_EQ(q.paramCount(), 1);
    EXPECT_EQ(q.paramByName("C").value().asInteger(), 7);
    data::AtivaSecoesSQL(q, {"P"}, true);
    EXPECT_EQ(q.paramCount(), 2);
    EXPECT_EQ(q.paramByName("C").value().asInteger(), 7);
}
