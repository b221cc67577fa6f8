#pragma once

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace tavix {

// A single-line edit box that keeps its text unselected when it gets the focus, also by Tab or a
// shortcut where the toolkit would select it all: typing then adds to the text instead of
// replacing it. Every key typed into the box stays there: none goes on to the window, as in the
// form framework, whose form saw no key of its edit boxes.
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
    void keyPressEvent(QKeyEvent* e) override {
        QLineEdit::keyPressEvent(e);
        e->accept();
    }
};

} // namespace tavix
