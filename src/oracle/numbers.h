#pragma once
// Oracle's NUMBER as text and back, and its rounding, for the built-ins.
#include "oracle/functions.h"
#include <string>

namespace oracle {

bool isIntegral(double v);
bool parseNumber(const char *s, int n, double &out, bool &integral);
double roundHalfAway(double x, int places);
double truncPlaces(double x, int places);

} // namespace oracle
