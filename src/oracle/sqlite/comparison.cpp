// GREATEST, LEAST, DECODE, LISTAGG and the CONNECT BY step check.
#include "oracle/sqlite/builtins.h"
#include "oracle/decimal.h"
#include <QRegularExpression>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace oracle {

// GREATEST and LEAST: NULL when any argument is; the first argument's kind
// (number or text) decides how all compare, as Oracle converts the others.
void greatestOrLeast(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool greatest)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    const int first = sqlite3_value_type(argv[0]);
    if (first == SQLITE_INTEGER || first == SQLITE_FLOAT) {
        int best = 0;
        double bestValue = 0;
        for (int i = 0; i < argc; ++i) {
            double d = 0;
            if (!numberArg(ctx, argv[i], d))
                return;
            if (i == 0 || (greatest ? d > bestValue : d < bestValue)) {
                best = i;
                bestValue = d;
            }
        }
        if (sqlite3_value_type(argv[best]) == SQLITE_TEXT)
            resultNumber(ctx, bestValue);
        else
            sqlite3_result_value(ctx, argv[best]);
        return;
    }
    QString best;
    for (int i = 0; i < argc; ++i) {
        const QString t = qtext(argv[i]);
        // Oracle compares VARCHAR2 by the characters' codes (binary collation).
        if (i == 0 || (greatest ? t > best : t < best))
            best = t;
    }
    resultQString(ctx, best);
}

void oraGreatest(sqlite3_context *ctx, int argc, sqlite3_value **argv) { greatestOrLeast(ctx, argc, argv, true); }

void oraLeast(sqlite3_context *ctx, int argc, sqlite3_value **argv) { greatestOrLeast(ctx, argc, argv, false); }

// LISTAGG(value, separator) WITHIN GROUP (ORDER BY key [DESC], ...) as an
// aggregate: ORA_LISTAGG(value, separator, key1, order1, key2, ...), where an
// order is 0 for ASC and 1 for DESC, plus 2 where the NULLs go to the other
// end than Oracle's default (ASC NULLS FIRST, DESC NULLS LAST).
struct ListAggState {
    std::vector<std::pair<std::vector<QVariant>, QString>> items; // sort keys, value
    std::vector<bool> descending;                                 // per key
    std::vector<bool> nullsFirst;                                 // per key
    QString separator;
    qint64 bytes = 0; // of the result so far
};

struct ListAgg {
    ListAggState *state;
};

QVariant sortKey(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_NULL:
        return {};
    default:
        return qtext(v);
    }
}

void listAggStep(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto *agg = static_cast<ListAgg *>(sqlite3_aggregate_context(ctx, sizeof(ListAgg)));
    if (!agg)
        return;
    if (!agg->state) {
        agg->state = new ListAggState;
        agg->state->separator = argc > 1 ? qtext(argv[1]) : QString();
        for (int k = 2; k + 1 < argc; k += 2) {
            const int order = sqlite3_value_int(argv[k + 1]);
            const bool desc = (order & 1) != 0;
            agg->state->descending.push_back(desc);
            agg->state->nullsFirst.push_back(desc != ((order & 2) != 0));
        }
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return; // NULL values are left out
    // Oracle's LISTAGG gives a VARCHAR2: past its size it fails, and here
    // before the values pile up.
    ListAggState &st = *agg->state;
    int len = 0;
    textOf(argv[0], len);
    st.bytes += len + (st.items.empty() ? 0 : st.separator.toUtf8().size());
    if (st.bytes > kMaxSqlText) {
        sqlite3_result_error(ctx, kTooLong, -1);
        return;
    }
    std::vector<QVariant> keys;
    for (int k = 2; k + 1 < argc; k += 2)
        keys.push_back(sortKey(argv[k]));
    st.items.emplace_back(std::move(keys), qtext(argv[0]));
}

void listAggFinal(sqlite3_context *ctx)
{
    auto *agg = static_cast<ListAgg *>(sqlite3_aggregate_context(ctx, 0));
    if (!agg || !agg->state) {
        sqlite3_result_null(ctx);
        return;
    }
    std::unique_ptr<ListAggState> state(agg->state);
    agg->state = nullptr;
    // NULL keys sort last ascending, first descending, as Oracle's do,
    // unless NULLS FIRST or LAST says otherwise.
    auto less = [](const QVariant &a, const QVariant &b) {
        if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double)
            return a.toDouble() < b.toDouble();
        return a.toString() < b.toString();
    };
    const std::vector<bool> &desc = state->descending;
    const std::vector<bool> &nullsFirst = state->nullsFirst;
    std::stable_sort(state->items.begin(), state->items.end(), [&](const auto &x, const auto &y) {
        for (size_t k = 0; k < desc.size(); ++k) {
            const bool xNull = !x.first[k].isValid(), yNull = !y.first[k].isValid();
            if (xNull || yNull) {
                if (xNull == yNull)
                    continue;
                return xNull == nullsFirst[k];
            }
            const QVariant &a = desc[k] ? y.first[k] : x.first[k];
            const QVariant &b = desc[k] ? x.first[k] : y.first[k];
            if (less(a, b))
                return true;
            if (less(b, a))
                return false;
        }
        return false;
    });
    QStringList values;
    for (const auto &i : state->items)
        values << i.second;
    resultQString(ctx, values.join(state->separator));
}

// ORA_DECODE(subject, search1, search2, ...): the place (from 1) of the first
// search value the subject matches as the engine's IS does (NULL matches
// NULL, no conversion between numbers and text), or 0. DECODE of a computed
// subject becomes CASE ORA_DECODE(...) WHEN 1 THEN ..., which evaluates the
// subject once instead of once per search value.
bool sameForDecode(sqlite3_value *a, sqlite3_value *b)
{
    const int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL)
        return ta == tb;
    const bool na = ta == SQLITE_INTEGER || ta == SQLITE_FLOAT, nb = tb == SQLITE_INTEGER || tb == SQLITE_FLOAT;
    if (na || nb) {
        if (!na || !nb)
            return false;
        if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER)
            return sqlite3_value_int64(a) == sqlite3_value_int64(b);
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    }
    if (ta != tb)
        return false;
    const void *pa = ta == SQLITE_TEXT ? static_cast<const void *>(sqlite3_value_text(a)) : sqlite3_value_blob(a);
    const void *pb = tb == SQLITE_TEXT ? static_cast<const void *>(sqlite3_value_text(b)) : sqlite3_value_blob(b);
    const int la = sqlite3_value_bytes(a), lb = sqlite3_value_bytes(b);
    return la == lb && (la == 0 || std::memcmp(pa, pb, size_t(la)) == 0);
}

void oraDecode(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    for (int i = 1; i < argc; ++i)
        if (sameForDecode(argv[0], argv[i])) {
            sqlite3_result_int(ctx, i);
            return;
        }
    sqlite3_result_int(ctx, 0);
}

// ORA_CONNECT_CHECK(loop, level) in a CONNECT BY walk: 1, or the error of a
// row that is its own ancestor or of a hierarchy deeper than any real one.
void oraConnectCheck(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    constexpr sqlite3_int64 kMaxLevel = 1000000;
    if (sqlite3_value_int64(argv[0]) != 0)
        sqlite3_result_error(ctx, "ORA-01436: CONNECT BY loop in user data", -1);
    else if (sqlite3_value_int64(argv[1]) >= kMaxLevel)
        sqlite3_result_error(ctx, "ORA-30009: Not enough memory for CONNECT BY operation", -1);
    else
        sqlite3_result_int(ctx, 1);
}

} // namespace oracle
