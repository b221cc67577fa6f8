#include "ui/Fonts.h"

#include <QStringList>

namespace tavix {

void InstallFontSubstitutes() {
    // Latin faces first in metric-compatible form where one exists, then the CJK font the set-up
    // installs, so Chinese captions always render.
    const QString cjk = QStringLiteral("WenQuanYi Micro Hei");
    const QStringList latin = {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                               cjk, QStringLiteral("Noto Sans CJK SC"),
                               QStringLiteral("Sans Serif")};
    const QStringList chinese = {cjk, QStringLiteral("Noto Sans CJK SC"),
                                 QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")};
    for (const char* family :
         {"MS Sans Serif", "Arial", "Comic Sans MS", "Copperplate Gothic Light"})
        QFont::insertSubstitutions(QString::fromUtf8(family), latin);
    for (const char* family : {"幼圆", "方正姚体"})
        QFont::insertSubstitutions(QString::fromUtf8(family), chinese);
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
