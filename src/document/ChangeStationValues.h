#pragma once
// Undoable edit of fields of stations ("Edit"): one field of one station from the table, or every
// field a bulk action changes (activation, reference station, displacement scale) as one step.
// An absent old value is restored as absent.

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
    std::vector<std::pair<int, Station>> before_;  // each edited station as it was
};

}  // namespace ostrel
