#pragma once

#include <QApplication>
#include <exception>
#include <functional>
#include <utility>

class QWidget;

namespace tavix {

// Shows an exception that left a handler: a message box titled "Tavix" with an error icon and
// OK (through the platform, so tests see it). The program then goes on with the next event.
void ReportException(const std::exception_ptr& error);

// Runs a handler, reporting anything it throws; exceptions never cross Qt's own frames.
template <typename F, typename... Args> void RunHandler(F&& handler, Args&&... args) {
    try {
        std::forward<F>(handler)(std::forward<Args>(args)...);
    } catch (...) {
        ReportException(std::current_exception());
    }
}

// A callable for Qt connections (the signal's arguments are dropped) that runs a handler
// taking no arguments through RunHandler.
template <typename F> auto Guarded(F handler) {
    return [handler = std::move(handler)]() mutable { RunHandler(handler); };
}

// The application object: the last line of the general error report.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace tavix
