#include "ui/Fonts.h"

#include <QStringList>

namespace tavix {

void InstallFontSubstitutes() {
    const QStringList fallbacks = {
        QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei"),
        QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Sans Serif")};
    for (const char* family : {"MS Sans Serif", "幼圆", "方正姚体", "Comic Sans MS", "Arial",
                               "Copperplate Gothic Light"})
        QFont::insertSubstitutions(QString::fromUtf8(family), fallbacks);
}

QFont NamedFont(const QString& family, int pixelHeight) {
    QFont f(family);
    f.setPixelSize(pixelHeight);
    return f;
}

QFont WindowFont() {
    return NamedFont(QStringLiteral("MS Sans Serif"), 11);
}

} // namespace tavix
