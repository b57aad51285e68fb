#pragma once
// Base of the document's undo commands: tells the document when a step is undone or redone (not
// when it is first done), so that the end-of-undo work runs however the stack is driven (the Edit
// menu, a QUndoView, a QUndoGroup).

#include <QUndoCommand>

namespace ostrel {

class MyDocument;

class DocumentCommand : public QUndoCommand {
public:
    DocumentCommand(MyDocument* document, const QString& text) : QUndoCommand(text), document_(document) {}
    void undo() final;
    void redo() final;

protected:
    virtual void apply() = 0;
    virtual void revert() = 0;
    MyDocument* document_;

private:
    bool done_ = false;
};

}  // namespace ostrel
