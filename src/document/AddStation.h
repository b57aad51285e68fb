#pragma once
// Undoable insertion of a station into the list ("Add Station"); undo removes it again.

#include "document/DocumentCommand.h"
#include "document/MyDocument.h"

namespace ostrel {

class AddStation : public DocumentCommand {
public:
    AddStation(MyDocument* document, int index, Station station);

protected:
    void apply() override;
    void revert() override;

private:
    int index_;
    Station station_;
};

}  // namespace ostrel
