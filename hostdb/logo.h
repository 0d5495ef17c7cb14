#pragma once
// Company logos of the demo data: small Windows bitmap files, drawn pixel by
// pixel so that they come out the same on every machine.
#include <QByteArray>
#include <QColor>
#include <QString>

namespace hostdb {

// A 160 by 64 emblem: a disc of the given colour with the initials (A to Z)
// in white and a band of the same colour to its right. Returns BMP file bytes.
QByteArray makeLogoBmp(const QString &initials, const QColor &color);

} // namespace hostdb
