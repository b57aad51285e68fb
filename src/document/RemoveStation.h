#pragma once
// Undoable removal of a station from the list ("Remove Station"); undo inserts it again.

#include "document/DocumentCommand.h"
#include "document/MyDocument.h"

namespace ostrel {

class RemoveStation : public DocumentCommand {
public:
    RemoveStation(MyDocument* document, int index);

protected:
    void apply() override;
    void revert() override;

private:
    int index_;
    Station station_;
};

}  // namespace ostrel
