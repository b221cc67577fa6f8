// The general error report: whatever a handler throws ends as a message box, never as a crash.
#include "forms/ErrorReport.h"

#include "forms/Platform.h"

#include <QApplication>

namespace tavix {

void ReportException(const std::exception_ptr& error) {
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    platform().showError(QApplication::activeWindow(), message);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("tavix")); // the user's folders: ~/.local/share/tavix
    setApplicationDisplayName(QStringLiteral("Tavix"));
    setQuitOnLastWindowClosed(false);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportException(std::current_exception());
        return true;
    }
}

} // namespace tavix
