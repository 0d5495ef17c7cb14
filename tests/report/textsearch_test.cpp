// Finding a word in a text run as the preview's find bar does: letter case
// and accents told apart or not, the hit given in the run's own characters
// (so a highlight covers "EXPORTAÇÃO" whole when "exportacao" finds it).
#include "report/textsearch.h"

#include <gtest/gtest.h>

using report::TextSearch;

namespace {

TEST(TextSearch, CaseAndAccentsAreToldApartAsAsked)
{
    const struct Case {
        const char *needle, *haystack;
        bool matchCase, matchAccents;
        int start, length; // the first hit; -1: none
    } cases[] = {
        {"exportacao", "PICANHA EXPORTAÇÃO", false, false, 8, 10},
        {"exportacao", "PICANHA EXPORTAÇÃO", false, true, -1, 0},
        {"exportação", "PICANHA EXPORTAÇÃO", false, true, 8, 10},
        {"EXPORTACAO", "PICANHA EXPORTAÇÃO", true, false, 8, 10},
        {"Exportacao", "PICANHA EXPORTAÇÃO", true, false, -1, 0},
        {"EXPORTAÇÃO", "PICANHA EXPORTACAO", false, false, 8, 10}, // the needle's accents go too
        {"EXPORTAÇÃO", "PICANHA EXPORTACAO", false, true, -1, 0},
        {"ÇÃO", "Produção", false, true, 5, 3},
        {"ÇÃO", "Produção", true, true, -1, 0},
        {"cao", "Produção", true, false, 5, 3},
        {"coxao", "Coxão mole", false, false, 0, 5},
        {"acem", "ACÉM EXPORTAÇÃO CX 27KG", false, false, 0, 4},
        {"zurich", "Zürich", false, false, 0, 6},
        {"c", "ç", true, false, 0, 1},
        {"ç", "c", true, true, -1, 0},
        // Already decomposed text: the marks after the last letter are part of the hit.
        {"producao", "Produc\u0327a\u0303o", false, false, 0, 10},
        {"ca", "Produc\u0327a\u0303o", false, false, 5, 4},
        {"ção", "Produc\u0327a\u0303o", false, true, -1, 0},
        // Beyond the first plane: the pair of code units stays one character.
        {"ok", "\U0001F600 ok", false, false, 3, 2},
        {"", "Produção", false, false, -1, 0},
        {"\u0301", "café", false, false, -1, 0}, // a mark alone folds to nothing
        {"Picanha", "Picanha maturada", true, true, 0, 7},
        {"picanha", "Picanha maturada", true, false, -1, 0},
    };
    for (const Case &c : cases) {
        const QString needle = QString::fromUtf8(c.needle), haystack = QString::fromUtf8(c.haystack);
        SCOPED_TRACE(std::string(c.needle) + " in " + c.haystack + (c.matchCase ? " case" : "") +
                     (c.matchAccents ? " accents" : ""));
        const auto hits = TextSearch::matches(haystack, needle, c.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive,
                                              c.matchAccents);
        if (c.start < 0) {
            EXPECT_TRUE(hits.empty());
            continue;
        }
        ASSERT_FALSE(hits.empty());
        EXPECT_EQ(hits.front().first, c.start);
        EXPECT_EQ(hits.front().second, c.length);
    }
}

// Hits do not overlap, and every one of a run is found, with or without accents.
TEST(TextSearch, EveryHitOfARunOnceWithoutOverlap)
{
    using Hits = std::vector<std::pair<qsizetype, qsizetype>>;
    EXPECT_EQ(TextSearch::matches(u"aaa", u"aa", Qt::CaseSensitive, true), (Hits{{0, 2}}));
    EXPECT_EQ(TextSearch::matches(u"ãaa", u"aa", Qt::CaseSensitive, false), (Hits{{0, 2}}));
    EXPECT_EQ(TextSearch::matches(QString::fromUtf8("Ação, acao, AÇÃO"), u"acao", Qt::CaseInsensitive, false),
              (Hits{{0, 4}, {6, 4}, {12, 4}}));
}

} // namespace
