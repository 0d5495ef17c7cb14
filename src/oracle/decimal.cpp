// Decimal NUMBER arithmetic on a 128-bit integer and a power-of-ten scale.
// A double operand stands for the decimal of at most 15 significant digits
// that reads back as it, which is the literal or stored decimal it came from.
// The common cases (integers, results that are exact doubles) never leave
// double arithmetic's speed.
#include "oracle/decimal.h"
#include <sqlite3.h>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace oracle {

namespace {

using i128 = __int128;

struct Dec {
    i128 m = 0;    // value = m / 10^scale
    int scale = 0;
};

constexpr int kMaxScale = 60;

i128 pow10(int n)
{
    i128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

int digitCount(i128 v)
{
    if (v < 0)
        v = -v;
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr double kExactInteger = 9007199254740992.0; // 2^53: integers below it are exact doubles

// v as an exact decimal; false for a value computed in binary (more than 15
// significant digits), text, and what has no finite value.
bool exact(sqlite3_value *v, Dec &d)
{
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_INTEGER) {
        d = {sqlite3_value_int64(v), 0};
        return true;
    }
    if (type != SQLITE_FLOAT)
        return false;
    const double x = sqlite3_value_double(v);
    if (!std::isfinite(x))
        return false;
    if (std::fabs(x) < kExactInteger && x == std::trunc(x)) {
        d = {static_cast<i128>(static_cast<long long>(x)), 0};
        return true;
    }
    // The decimal of at most 15 significant digits whose nearest double is x,
    // if there is one, is m / 10^k with k the fraction digits 15 significant
    // digits leave (such a decimal with fewer is one with trailing zeros).
    // Two such decimals never share a double, and m and 10^k are exact
    // doubles, so one correctly rounded division tells.
    const double magnitude = std::fabs(x);
    int whole = 0; // digits before the point
    while (whole < 16 && magnitude >= kPow10[whole])
        ++whole;
    const int k = 15 - whole;
    if (k <= 0)
        return false;
    const double m = std::nearbyint(x * kPow10[k]);
    if (m / kPow10[k] != x)
        return false;
    d = {static_cast<i128>(static_cast<long long>(m)), k};
    return true;
}

// m * 10^n without overflow.
bool scaleUp(i128 &m, int n)
{
    for (; n > 0; --n)
        if (__builtin_mul_overflow(m, i128(10), &m))
            return false;
    return true;
}

enum class Op { Add, Sub, Mul, Div };

bool compute(Op op, Dec x, Dec y, Dec &r)
{
    switch (op) {
    case Op::Sub:
        y.m = -y.m;
        [[fallthrough]];
    case Op::Add: {
        const int s = std::max(x.scale, y.scale);
        if (!scaleUp(x.m, s - x.scale) || !scaleUp(y.m, s - y.scale) || __builtin_add_overflow(x.m, y.m, &r.m))
            return false;
        r.scale = s;
        return true;
    }
    case Op::Mul:
        if (__builtin_mul_overflow(x.m, y.m, &r.m))
            return false;
        r.scale = x.scale + y.scale;
        return r.scale <= kMaxScale;
    case Op::Div: {
        if (y.m == 0)
            return false;
        // Enough digits of the quotient for the nearest double, a last
        // digit 1 marking a remainder so the rounding goes the right way.
        const int k = 36 - digitCount(x.m);
        if (k < 0 || !scaleUp(x.m, k))
            return false;
        r.m = x.m / y.m;
        const bool inexact = x.m % y.m != 0;
        r.scale = x.scale + k - y.scale;
        if (inexact) {
            r.m = r.m * 10 + (r.m < 0 || (r.m == 0 && (x.m < 0) != (y.m < 0)) ? -1 : 1);
            ++r.scale;
        }
        if (r.scale < 0) {
            if (!scaleUp(r.m, -r.scale))
                return false;
            r.scale = 0;
        }
        return r.scale <= kMaxScale + 40;
    }
    }
    return false;
}

void result(sqlite3_context *ctx, Dec r, bool real)
{
    while (r.scale > 0 && r.m % 10 == 0) {
        r.m /= 10;
        --r.scale;
    }
    if (!real && r.scale == 0 && r.m >= INT64_MIN && r.m <= INT64_MAX) {
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(r.m));
        return;
    }
    // The double nearest the decimal: one correctly rounded division when
    // both parts are exact doubles, else through its text.
    if (r.scale <= 22 && r.m > -i128(kExactInteger) && r.m < i128(kExactInteger)) {
        sqlite3_result_double(ctx, double(static_cast<long long>(r.m)) / kPow10[r.scale]);
        return;
    }
    char digits[128];
    int n = 0;
    const bool negative = r.m < 0;
    i128 m = negative ? -r.m : r.m;
    do {
        digits[n++] = char('0' + int(m % 10));
        m /= 10;
    } while (m != 0);
    char text[200];
    int t = 0;
    if (negative)
        text[t++] = '-';
    if (n <= r.scale) {
        text[t++] = '0';
        text[t++] = '.';
        for (int z = r.scale - n; z > 0; --z)
            text[t++] = '0';
        while (n > 0)
            text[t++] = digits[--n];
    } else {
        while (n > 0) {
            if (n == r.scale)
                text[t++] = '.';
            text[t++] = digits[--n];
        }
    }
    double v = 0;
    std::from_chars(text, text + t, v);
    sqlite3_result_double(ctx, v);
}

void arithmetic(sqlite3_context *ctx, sqlite3_value **argv, Op op)
{
    sqlite3_value *a = argv[0], *b = argv[1];
    if (sqlite3_value_type(a) == SQLITE_NULL || sqlite3_value_type(b) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Text that reads as a number counts as one, as in the engine's own operators.
    const int ta = sqlite3_value_numeric_type(a), tb = sqlite3_value_numeric_type(b);
    if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER && op != Op::Div) {
        const sqlite3_int64 x = sqlite3_value_int64(a), y = sqlite3_value_int64(b);
        sqlite3_int64 r = 0;
        const bool overflow = op == Op::Add   ? __builtin_add_overflow(x, y, &r)
                              : op == Op::Sub ? __builtin_sub_overflow(x, y, &r)
                                              : __builtin_mul_overflow(x, y, &r);
        if (!overflow) {
            sqlite3_result_int64(ctx, r);
            return;
        }
    }
    // Two integers that are exact doubles divide correctly rounded as doubles.
    if (op == Op::Div && ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
        const double u = double(sqlite3_value_int64(a)), w = double(sqlite3_value_int64(b));
        if (std::fabs(u) < kExactInteger && std::fabs(w) < kExactInteger) {
            sqlite3_result_double(ctx, u / w);
            return;
        }
    }
    Dec x, y, r;
    if (exact(a, x) && exact(b, y) && compute(op, x, y, r)) {
        result(ctx, r, op == Op::Div);
        return;
    }
    const double u = sqlite3_value_double(a), w = sqlite3_value_double(b);
    const double v = op == Op::Add ? u + w : op == Op::Sub ? u - w : op == Op::Mul ? u * w : u / w;
    // NUMBER holds magnitudes below 1E+126: past them Oracle overflows, never
    // an infinity.
    if (!std::isfinite(v) || std::fabs(v) >= 1e126)
        sqlite3_result_error(ctx, "ORA-01426: numeric overflow", -1);
    else
        sqlite3_result_double(ctx, v);
}

void oraAdd(sqlite3_context *ctx, int, sqlite3_value **argv) { arithmetic(ctx, argv, Op::Add); }
void oraSub(sqlite3_context *ctx, int, sqlite3_value **argv) { arithmetic(ctx, argv, Op::Sub); }
void oraMul(sqlite3_context *ctx, int, sqlite3_value **argv) { arithmetic(ctx, argv, Op::Mul); }
// The divisor comes through ORA_DIVISOR, which refuses zero and text that is no number.
void oraDiv(sqlite3_context *ctx, int, sqlite3_value **argv) { arithmetic(ctx, argv, Op::Div); }

// SUM as a decimal: the exact sum of the values that are exact decimals,
// beside the double sum that serves once any value is not (or the exact sum
// outgrows 128 bits). Integers only give an integer, as the engine's SUM does.
struct SumState {
    Dec exact;
    double binary;
    sqlite3_int64 values;  // non-NULL values in the group or window
    sqlite3_int64 inexact; // of them, values that are no exact decimal
    sqlite3_int64 reals;   // of them, values that are no integers
    bool overflow;
};

void sumAdd(SumState &st, sqlite3_value *v, int sign)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return;
    const int type = sqlite3_value_numeric_type(v);
    st.values += sign;
    st.reals += type != SQLITE_INTEGER ? sign : 0;
    st.binary += sign * sqlite3_value_double(v);
    Dec d;
    if (!exact(v, d)) {
        st.inexact += sign;
        return;
    }
    if (st.overflow)
        return;
    d.m *= sign;
    const int s = std::max(st.exact.scale, d.scale);
    if (!scaleUp(st.exact.m, s - st.exact.scale) || !scaleUp(d.m, s - d.scale)
        || __builtin_add_overflow(st.exact.m, d.m, &st.exact.m))
        st.overflow = true;
    st.exact.scale = s;
}

// The aggregate context holds a pointer: SQLite does not align it for 128 bits.
SumState *sumState(sqlite3_context *ctx, bool create)
{
    auto *slot = static_cast<SumState **>(sqlite3_aggregate_context(ctx, create ? int(sizeof(SumState *)) : 0));
    if (!slot)
        return nullptr;
    if (!*slot && create)
        *slot = new SumState{};
    return *slot;
}
void sumStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (SumState *st = sumState(ctx, true))
        sumAdd(*st, argv[0], 1);
}
void sumInverse(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (SumState *st = sumState(ctx, true))
        sumAdd(*st, argv[0], -1);
}
void sumValue(sqlite3_context *ctx)
{
    const SumState *st = sumState(ctx, false);
    if (!st || st->values == 0)
        sqlite3_result_null(ctx);
    else if (st->inexact > 0 || st->overflow)
        sqlite3_result_double(ctx, st->binary);
    else
        result(ctx, st->exact, st->reals > 0);
}
void sumFinal(sqlite3_context *ctx)
{
    sumValue(ctx);
    if (auto **slot = static_cast<SumState **>(sqlite3_aggregate_context(ctx, 0))) {
        delete *slot;
        *slot = nullptr;
    }
}

} // namespace

int registerDecimalArithmetic(sqlite3 *db)
{
    using Fn = void (*)(sqlite3_context *, int, sqlite3_value **);
    const struct {
        const char *name;
        Fn fn;
    } defs[] = {{"ORA_ADD", oraAdd}, {"ORA_SUB", oraSub}, {"ORA_MUL", oraMul}, {"ORA_DIV", oraDiv}};
    for (const auto &d : defs) {
        const int rc = sqlite3_create_function_v2(db, d.name, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                                  nullptr, d.fn, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return rc;
    }
    return sqlite3_create_window_function(db, "ORA_SUM", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                          sumStep, sumFinal, sumValue, sumInverse, nullptr);
}

} // namespace oracle
