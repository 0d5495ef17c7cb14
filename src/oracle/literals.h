#pragma once
// Oracle's ANSI date and timestamp literals and its interval literals: their
// text checked and read as Oracle reads it.
#include <QString>
#include <QStringView>

namespace oracle {

// DATE 'YYYY-MM-DD' and TIMESTAMP 'YYYY-MM-DD HH24:MI:SS[.FF]'.
struct DateLiteral {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    QString fraction;  // the digits after the seconds' point, if any
    QString error;     // Oracle's error, empty when the literal is good
};
DateLiteral readDateLiteral(QStringView value, bool timestamp);

// INTERVAL 'value' leading[(precision)] [TO trailing]: months for YEAR and
// MONTH intervals, else seconds (with a fraction).
struct IntervalLiteral {
    bool months = false;
    qint64 count = 0;     // months, or whole seconds
    QString fraction;     // digits of a fraction of a second
    bool negative = false;
    QString error;
};
// leading and trailing in upper case (trailing empty when there is none);
// precision -1 for the default.
IntervalLiteral readIntervalLiteral(QStringView value, const QString &leading, int precision, const QString &trailing);

} // namespace oracle
