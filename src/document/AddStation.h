#pragma once
// Undoable insertion of a station into the list ("Add Station"); undo removes it again.

#include <QUndoCommand>

#include "document/MyDocument.h"

namespace ostrel {

class AddStation : public QUndoCommand {
public:
    AddStation(MyDocument* document, int index, Station station);
    void undo() override;
    void redo() override;

private:
    MyDocument* document_;
    int index_;
    Station station_;
};

}  // namespace ostrel
