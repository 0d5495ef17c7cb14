#include "platform/exceptions.h"

namespace platform {

Exception::~Exception() = default;
EAbort::~EAbort() = default;
EConvertError::~EConvertError() = default;
EDatabaseError::~EDatabaseError() = default;

} // namespace platform
