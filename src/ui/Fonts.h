#pragma once

#include <QFont>
#include <QString>

namespace tavix {

// The fonts the windows ask for by name ("MS Sans Serif", "幼圆", "方正姚体", …) fall back to the
// system sans and the CJK font the set-up installs. Call once after the application object exists.
void InstallFontSubstitutes();

// A font of the given family at a height in pixels.
QFont NamedFont(const QString& family, int pixelHeight);

// "MS Sans Serif", 11 pixels: the windows' default font.
QFont WindowFont();

} // namespace tavix
