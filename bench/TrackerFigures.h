#pragma once

#include <QApplication>
#include <functional>

namespace tavix::bench {

// The benchmark program's application. After every event it delivers it calls `afterEvent`
// (when set): a figure notes the moment a window has finished a piece of work without a hook in
// the window itself.
class BenchApplication : public QApplication {
public:
    BenchApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override {
        const bool done = QApplication::notify(receiver, event);
        if (afterEvent)
            afterEvent();
        return done;
    }
    std::function<void()> afterEvent;
};

// The live mirror in the camera window on the recorded sequence (prints one line per figure; 0
// when every figure could be taken). Needs the face model and a BenchApplication.
int PrintTrackerFigures();

} // namespace tavix::bench
