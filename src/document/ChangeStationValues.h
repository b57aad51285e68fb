#pragma once
// Undoable edit of fields of stations ("Edit"): one field of one station from the table, or every
// field a bulk action changes (activation, reference station, displacement scale) as one step.
// Done the first time by key, so that derived fields follow; undone and redone by putting back
// exactly the fields the step changed, to the last digit, so that a later change of other fields
// (also one too large to be undone) survives the undo.

#include <vector>

#include "document/DocumentCommand.h"
#include "document/MyDocument.h"

namespace ostrel {

class ChangeStationValues : public DocumentCommand {
public:
    ChangeStationValues(MyDocument* document, std::vector<StationEdit> edits);

protected:
    void apply() override;
    void revert() override;

private:
    std::vector<StationEdit> edits_;
    std::vector<StationChange> changes_;  // each edited station before and after the step
    bool recorded_ = false;               // applied once: `after` is known, the edits are spent
};

}  // namespace ostrel
