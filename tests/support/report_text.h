#pragma once
// Reading orvex-estoque's analytical PDF back as text (pdftotext -layout): its
// label rows added up and its grand total, for the tests that check a report
// is one consistent snapshot.
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <ostream>

namespace reporttext {

// Boxes, weight in grams and pieces: of a label, a total or a whole report.
struct Sums {
    qint64 boxes = 0, grams = 0, pieces = 0;
    bool operator==(const Sums &) const = default;
    Sums operator+(const Sums &o) const { return {boxes + o.boxes, grams + o.grams, pieces + o.pieces}; }
    Sums times(qint64 n) const { return {boxes * n, grams * n, pieces * n}; }
};

inline std::ostream &operator<<(std::ostream &os, const Sums &s)
{
    return os << s.boxes << " boxes, " << s.grams << " g, " << s.pieces << " pieces";
}

// A weight as the Portuguese report prints it: "1.234,567".
inline qint64 grams(QString weight)
{
    return qRound64(weight.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.')).toDouble() * 1000);
}

// The analytical report's label rows added up, and its grand total.
struct Printed {
    Sums rows, total;
    int totals = 0; // "Total Geral" lines seen
};

// pdftotext -layout of pages first..last (all when 0).
inline QString pdfText(const QString &pdf, int first = 0, int last = 0)
{
    QStringList args{QStringLiteral("-layout")};
    if (first > 0)
        args << QStringLiteral("-f") << QString::number(first);
    if (last > 0)
        args << QStringLiteral("-l") << QString::number(last);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// With lastPage, the grand total alone (it stands on the last page; reading a
// long report's text takes a while).
inline Printed readReport(const QString &pdf, int lastPage = 0)
{
    static const QRegularExpression row(QStringLiteral(
        R"(^\s*\d+\s+(?:\d+\s+)?(\d+)\s+([\d.]*\d,\d{3})\s+(\d+)\s+\d\d/\d\d/\d{4}\s+-?\d+\s*$)"));
    static const QRegularExpression total(QStringLiteral(R"(^Total Geral\s+(\d+)\s+([\d.]*\d,\d{3})\s+(\d+)\s*$)"));
    Printed out;
    for (const QString &line : pdfText(pdf, lastPage, lastPage).split(QLatin1Char('\n'))) {
        if (const auto m = row.match(line); m.hasMatch()) {
            out.rows = out.rows + Sums{m.captured(1).toLongLong(), grams(m.captured(2)), m.captured(3).toLongLong()};
        } else if (const auto t = total.match(line); t.hasMatch()) {
            out.total = {t.captured(1).toLongLong(), grams(t.captured(2)), t.captured(3).toLongLong()};
            ++out.totals;
        }
    }
    return out;
}

// The page count orvex-estoque reports on standard error ("FILE: N pages").
inline int pagesWritten(const QString &stderrText)
{
    static const QRegularExpression n(QStringLiteral(R"(: (\d+) pages)"));
    return n.match(stderrText).captured(1).toInt();
}

} // namespace reporttext
