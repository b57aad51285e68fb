#pragma once
// Undoable edit of one field of one station ("Edit"); an absent old value is restored as absent.

#include <QUndoCommand>

#include <string>

#include "document/MyDocument.h"

namespace ostrel {

class ChangeStationValue : public QUndoCommand {
public:
    ChangeStationValue(MyDocument* document, int index, std::string key,
                       MyDocument::StationValue oldValue, MyDocument::StationValue newValue);
    void undo() override;
    void redo() override;

private:
    MyDocument* document_;
    int index_;
    std::string key_;
    MyDocument::StationValue oldValue_, newValue_;
};

}  // namespace ostrel
