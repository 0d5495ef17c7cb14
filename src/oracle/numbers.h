#pragma once
// Oracle's NUMBER as text and back, and its rounding, for the built-ins.
#include "oracle/functions.h"
#include <QString>
#include <string>

namespace oracle {

// A number format model read once ("FM999G990D00", "S9.99", "$9,999MI" ...).
struct NumberFormat {
    QString intPart, decPart; // the places before and after the decimal point, upper case
    bool fm = false, leadingS = false, trailingS = false, trailingMI = false, dollar = false;
    bool sessionPoint = false; // D: the session's decimal character
    int intPlaces = 0, decPlaces = 0;
    int width = 0;             // of the ### written when the number does not fit
    qsizetype firstZero = -1;  // the first '0' place of intPart
};
NumberFormat compileOracleNumberFormat(const QString &format);
QString formatOracleNumber(double v, const NumberFormat &format, const QString &numericChars);

bool isIntegral(double v);
bool parseNumber(const char *s, int n, double &out, bool &integral);
double roundHalfAway(double x, int places);
double truncPlaces(double x, int places);

} // namespace oracle
