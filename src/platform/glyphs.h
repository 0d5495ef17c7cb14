#pragma once
// Glyphs of the tool-bar buttons: icons of the Adwaita theme that Debian ships
// (adwaita-icon-theme, read from /usr/share/icons), or a drawn mark when the
// theme is not installed. The page moves' arrows are always drawn, navy (grey
// when disabled), at the size and pixel ratio they are painted at.
#include <QIcon>

namespace platform {

enum class Glyph { View, Print, Exit, Export, Send, Find, Details, Chart, First, Prior, Next, Last, Setup, Open };

QIcon glyph(Glyph g);

} // namespace platform
