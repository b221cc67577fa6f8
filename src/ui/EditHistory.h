#pragma once

#include "doc/Composition.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QUndoStack;

namespace tavix {

class TFrmTavix;

// Everything one step can change, and everything an undo puts back: the composition (the
// stage's layers, the glasses' unblended picture and blend, the item records) and the few
// controls that go with it: the edit target, the angle control and the member-name box. Pictures
// are shared with the stage and with the neighbouring steps until one of them is written.
struct CompositionState {
    Composition composition;

    int editLayer = -1; // index into the composition's layers, -1 for none
    QImage editIcon;

    QString angleText;
    QString angleHint; // as shown
    bool angleCounterClockwise = false;
    QColor angleColour;
    QRect angleGeometry;

    QString memberText;
    QString memberHint;
    bool renameVisible = false;

    static CompositionState Capture(const TFrmTavix& w);
    // True when the composition or the member-name box differ; the edit target and the angle
    // control alone do not make a step.
    bool CompositionDiffers(const CompositionState& other) const;
    bool MemberNameDiffers(const CompositionState& other) const;
};

// The undo history of the main window: a QUndoStack of composition steps with our own byte limit
// on top of its count limit. A step is recorded around the code that makes it (Scope or Record);
// nested recordings make one step.
class EditHistory {
public:
    static constexpr int kStepLimit = 50;
    static constexpr std::int64_t kByteLimit = 200LL * 1024 * 1024;

    explicit EditHistory(TFrmTavix& window);
    ~EditHistory();
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    QUndoStack& stack() { return *stack_; }
    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();
    // Forgets every step (the start-up's changes are not the user's to undo).
    void clear();
    int count() const;
    // The bytes of the pictures only the history holds (those not on the stage), each shared
    // picture counted once: every picture of its compositions (the chosen ones too) and the
    // edit icons.
    std::int64_t ownBytes() const;
    void setByteLimitForTests(std::int64_t bytes) { byteLimit_ = bytes; }

    // Records one step around its lifetime: the state when it is made is "before", the state
    // when it ends is "after"; nothing is pushed when nothing changed. Inner scopes fold into
    // the outermost one. A scope made during an undo or a redo records nothing.
    class Scope {
    public:
        explicit Scope(EditHistory& history, int flippedLayer = -1);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        // The layer the step mirrored (an index into stageLayers()); its picture is then kept
        // by neither side. A flipped layer that keeps an unblended picture (the glasses) leaves
        // out that one instead.
        void setFlipped(int layer) { flipped_ = layer; }

    private:
        EditHistory& history_;
        bool counted_ = false;
        bool outermost_ = false;
        int flipped_ = -1;
        std::unique_ptr<CompositionState> before_;
    };

    template <typename Change> void Record(Change&& change) {
        Scope scope(*this);
        change();
    }

private:
    friend class Scope;
    class Step;
    struct StepData;
    void push(CompositionState before, CompositionState after, int flipped);
    void trimToByteLimit();
    // Puts one side of a step (its after side or its before side) on the window, which shows
    // the other side.
    void apply(const StepData& step, bool after);

    TFrmTavix& window_;
    std::unique_ptr<QUndoStack> stack_;
    std::int64_t byteLimit_ = kByteLimit;
    int depth_ = 0;
    bool applying_ = false;
};

} // namespace tavix
