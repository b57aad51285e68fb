#pragma once
// Undoable removal of a station from the list ("Remove Station"); undo puts it back at its index.

#include <QUndoCommand>

#include "document/MyDocument.h"

namespace ostrel {

class RemoveStation : public QUndoCommand {
public:
    RemoveStation(MyDocument* document, int index);
    void undo() override;
    void redo() override;

private:
    MyDocument* document_;
    int index_;
    Station station_;
};

}  // namespace ostrel
