#pragma once
// Helpers for reading produced pages in tests.
#include "report/document.h"
#include <QStringList>
#include <optional>

namespace report::testing {

// Texts of a page in produced order.
inline QStringList texts(Document &doc, int index)
{
    const Page *p = doc.page(index);
    return p ? p->allTexts() : QStringList();
}

// Every run whose text equals s, over one page.
inline std::vector<TextRun> runs(Document &doc, int index, const QString &s)
{
    std::vector<TextRun> out;
    if (const Page *p = doc.page(index))
        for (const TextRun &r : p->texts)
            if (p->text(r) == s)
                out.push_back(r);
    return out;
}

inline std::optional<TextRun> run(Document &doc, int index, const QString &s)
{
    auto all = runs(doc, index, s);
    return all.empty() ? std::nullopt : std::optional<TextRun>(all.front());
}

// Texts of every page, pages separated by "|".
inline QStringList allTexts(Document &doc)
{
    QStringList out;
    for (int i = 0; doc.page(i); ++i) {
        if (i)
            out << QStringLiteral("|");
        out << texts(doc, i);
    }
    return out;
}

} // namespace report::testing
