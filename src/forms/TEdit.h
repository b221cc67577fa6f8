#pragma once

#include <QFocusEvent>
#include <QLineEdit>

namespace tavix {

// A single-line edit box that keeps its text unselected when it gets the focus, also by Tab or a
// shortcut where the toolkit would select it all: typing then adds to the text instead of
// replacing it.
class TEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* e) override {
        const int cursor = cursorPosition();
        const bool hadSelection = hasSelectedText();
        QLineEdit::focusInEvent(e);
        if (!hadSelection && hasSelectedText())
            setCursorPosition(cursor);
    }
};

} // namespace tavix
