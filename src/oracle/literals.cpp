// Oracle's date, timestamp and interval literals (see literals.h).
#include "oracle/literals.h"
#include "oracle/dates.h"
#include <QRegularExpression>
#include <QStringList>

namespace oracle {

namespace {

// Shared error for a value that does not match the whole pattern; one regex serves both literal
// kinds.
const QString kNoMatch = QStringLiteral("ORA-01861: literal does not match format string");

} // namespace

// The value must match one anchored pattern as a whole. The checks then run in order (year, month,
// day, then the time fields), and the first failure sets error. Fields read before the failure
// stay filled. For example '2023-13-01' stops at ORA-01843 with y set to 2023 and mo set to 13.
DateLiteral readDateLiteral(QStringView value, bool timestamp)
{
    DateLiteral out;
    static const QRegularExpression date(QStringLiteral("^\\s*(-?\\d{1,4})-(\\d{1,2})-(\\d{1,2})\\s*$"));
    static const QRegularExpression stamp(
        QStringLiteral("^\\s*(-?\\d{1,4})-(\\d{1,2})-(\\d{1,2})\\s+(\\d{1,2}):(\\d{1,2}):(\\d{1,2})(?:\\.(\\d{0,9}))?\\s*$"));
    const QRegularExpressionMatch m = (timestamp ? stamp : date).match(value);
    if (!m.hasMatch()) {
        out.error = kNoMatch;
        return out;
    }
    out.y = m.captured(1).toInt();
    out.mo = m.captured(2).toInt();
    out.d = m.captured(3).toInt();
    // The year takes at most four digits, so a positive year cannot pass 9999 and only the low
    // side needs a check. A value such as '-9999-01-01' matches the pattern but is refused here.
    if (out.y == 0 || out.y < -4713) {
        out.error = QStringLiteral("ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
        return out;
    }
    if (out.mo < 1 || out.mo > 12) {
        out.error = QStringLiteral("ORA-01843: not a valid month");
        return out;
    }
    if (out.d < 1 || out.d > monthDays(out.y, out.mo)) {
        out.error = QStringLiteral("ORA-01847: day of month must be between 1 and last day of month");
        return out;
    }
    // The time groups are one or two digits with no sign, so only the upper bounds need a check.
    // Unlike the date checks, these set error without returning early. The fraction is kept as
    // text: up to nine digits, and empty when the point has no digits after it.
    if (timestamp) {
        out.h = m.captured(4).toInt();
        out.mi = m.captured(5).toInt();
        out.s = m.captured(6).toInt();
        out.fraction = m.captured(7);
        if (out.h > 23)
            out.error = QStringLiteral("ORA-01850: hour must be between 0 and 23");
        else if (out.mi > 59)
            out.error = QStringLiteral("ORA-01851: minutes must be between 0 and 59");
        else if (out.s > 59)
            out.error = QStringLiteral("ORA-01852: seconds must be between 0 and 59");
    }
    return out;
}

IntervalLiteral readIntervalLiteral(QStringView value, const QString &leading, int precision, const QString &trailing)
{
    IntervalLiteral out;
    static const QStringList order = {QStringLiteral("YEAR"), QStringLiteral("MONTH"), QStringLiteral("DAY"),
                                      QStringLiteral("HOUR"), QStringLiteral("MINUTE"), QStringLiteral("SECOND")};
    // The index into order ranks the units: 0 YEAR, 1 MONTH, 2 DAY up to 5 SECOND. With no
    // trailing unit the interval has the single field first.
    const qsizetype first = order.indexOf(leading);
    const qsizetype last = trailing.isEmpty() ? first : order.indexOf(trailing);
    // YEAR TO MONTH, or within DAY to SECOND, from the larger unit to the smaller.
    if (first < 0 || last < first || (first <= 1) != (last <= 1) || (!trailing.isEmpty() && last == first)) {
        out.error = QStringLiteral("ORA-00923: FROM keyword not found where expected");
        return out;
    }
    out.months = first <= 1;
    // The sign is taken off before matching, because the field pattern below has no place for it.
    QString v = value.trimmed().toString();
    if (v.startsWith(QLatin1Char('-')) || v.startsWith(QLatin1Char('+'))) {
        out.negative = v.startsWith(QLatin1Char('-'));
        v = v.mid(1);
    }
    // The fields' separators: '-' between years and months, ' ' between days
    // and hours, ':' between hours, minutes and seconds.
    QString pattern;
    // The loop builds one digit group per unit. For example, DAY TO SECOND builds
    // (\d+)\s+(\d+):(\d+):(\d+)(?:\.(\d*))?. Only SECOND gets the optional fraction group, which
    // is therefore always the last capture.
    for (qsizetype u = first; u <= last; ++u) {
        if (u > first)
            pattern += u == 1 ? QStringLiteral("-") : u == 3 ? QStringLiteral("\\s+") : QStringLiteral(":");
        pattern += QStringLiteral("(\\d+)");
        if (u == 5)
            pattern += QStringLiteral("(?:\\.(\\d*))?");
    }
    const QRegularExpression re(QLatin1Char('^') + pattern + QLatin1Char('$'));
    const QRegularExpressionMatch m = re.match(v);
    if (!m.hasMatch()) {
        out.error = QStringLiteral("ORA-01867: the interval is invalid");
        return out;
    }
    // Only the leading field's digit count is limited, by the given precision or 2 by default. So
    // INTERVAL '123' DAY fails, while '99' passes.
    const int leadingDigits = int(m.captured(1).size());
    if (leadingDigits > (precision < 0 ? 2 : precision)) {
        out.error = QStringLiteral("ORA-01873: the leading precision of the interval is too small");
        return out;
    }
    // perUnit gives months for YEAR and MONTH and seconds for the other units. limit bounds only
    // the non-leading fields. YEAR and DAY are only ever leading, so their zero entries are never
    // read.
    static const qint64 perUnit[] = {12, 1, 86400, 3600, 60, 1};
    static const qint64 limit[] = {0, 12, 0, 24, 60, 60};
    static const char *const range[] = {"", "ORA-01843: not a valid month", "", "ORA-01850: hour must be between 0 and 23",
                                        "ORA-01851: minutes must be between 0 and 59", "ORA-01852: seconds must be between 0 and 59"};
    qint64 total = 0;
    for (qsizetype u = first; u <= last; ++u) {
        const qint64 n = m.captured(int(u - first + 1)).toLongLong();
        if (u > first && n >= limit[u]) {
            out.error = QString::fromLatin1(range[u]);
            return out;
        }
        // Worked example: DAY TO SECOND '1 02:03:04' gives 86400+7200+180+4 = 93784 seconds. YEAR
        // TO MONTH '2-3' gives 2*12+3 = 27 months.
        total += n * perUnit[u];
    }
    out.count = total;
    // The fraction sits in the group just past the seconds, at index last-first+2. It is empty
    // when no fraction was given.
    if (last == 5)
        out.fraction = m.captured(int(last - first + 2));
    return out;
}

} // namespace oracle
