#include "forms/ErrorReport.h"
#include "forms/Platform.h"
#include "imaging/Alpha.h"
#include "ui/Fonts.h"
#include "ui/FrmTavix.h"
#include "ui/Language.h"
#include "ui/TavixWindows.h"

#include <QTimer>
#include <exception>

int main(int argc, char** argv) {
    tavix::TApplication app(argc, argv);
    tavix::MatchReaderAllocationLimit();
    tavix::InstallFontSubstitutes();
    tavix::InstallLanguage(app, tavix::ChooseLanguage(app.arguments(),
                                                      tavix::TFrmTavix::applicationDirectory(),
                                                      tavix::SystemLocaleName()));
    // "--camera-file VIDEO" (or "--camera-file=VIDEO") plays a video as the camera.
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--camera-file") && i + 1 < arguments.size())
            tavix::UseCameraFile(arguments[++i]);
        else if (arguments[i].startsWith(QLatin1String("--camera-file=")))
            tavix::UseCameraFile(arguments[i].mid(14));
    }
    tavix::TavixWindows windows;
    // Closing the main window ends the program; the secondary windows never keep it alive.
    windows.FrmTavix->setAttribute(Qt::WA_QuitOnClose, true);
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QCoreApplication::quit);
    windows.FrmTavix->show();
    // A photo named on the command line ("Open with" in a file manager) replaces the album's first
    // photo once the window is up, so a bad file is reported over the open window.
    QTimer::singleShot(0, windows.FrmTavix.get(), [&windows] {
        try {
            windows.FrmTavix->OpenPhotoArgument(QCoreApplication::arguments());
        } catch (...) {
            tavix::ReportException(std::current_exception());
        }
    });
    return app.exec();
}
