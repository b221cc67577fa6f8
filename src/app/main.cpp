#include "forms/ErrorReport.h"
#include "ui/Fonts.h"
#include "ui/FrmTavix.h"
#include "ui/Language.h"
#include "ui/TavixWindows.h"

int main(int argc, char** argv) {
    tavix::TApplication app(argc, argv);
    tavix::InstallFontSubstitutes();
    tavix::InstallLanguage(app, tavix::ChooseLanguage(app.arguments(),
                                                      tavix::TFrmTavix::applicationDirectory(),
                                                      tavix::SystemLocaleName()));
    tavix::TavixWindows windows;
    // Closing the main window ends the program; the secondary windows never keep it alive.
    windows.FrmTavix->setAttribute(Qt::WA_QuitOnClose, true);
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QCoreApplication::quit);
    windows.FrmTavix->show();
    return app.exec();
}
