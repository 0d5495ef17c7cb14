#pragma once
// The Enter key rule of the suite's windows (their key-press handler): Enter
// moves the focus to the next control; in a data grid it moves to the next
// column (back to the first after the last) and goes on to the grid; in a
// multi-line text box it stays a line break. Other keys pass unchanged.
#include "platform/form.h"

namespace forms {

void EnterKeyRule(platform::TForm &form, QChar &key);

} // namespace forms
