#pragma once
#include <QString>

namespace oracle {

// The embedded database's words for the common faults as Oracle's code and
// text ("ORA-NNNNN: ..."), empty when there is none or dbText is in Oracle's
// words already (raised by stored code). The authorizer's and the length
// limit's refusals are among them.
QString sqliteErrorText(const QString &dbText);

} // namespace oracle
