/*
 * Undoable step over several station edits. The constructor saves each distinct edited station as
 * it was. The first apply runs the edits by key and then saves the same stations as they became.
 * Later applies and reverts write those saved stations back through applyStationChanges.
 */
#include "document/ChangeStationValues.h"

#include <algorithm>

namespace ostrel {

ChangeStationValues::ChangeStationValues(MyDocument* document, std::vector<StationEdit> edits)
    : DocumentCommand(document, QStringLiteral("Edit")), edits_(std::move(edits)) {
    std::vector<int> indexes;
    indexes.reserve(edits_.size());
    for (const StationEdit& e : edits_) indexes.push_back(e.index);
    std::sort(indexes.begin(), indexes.end());
    // Duplicates are removed, so that a station edited in two fields is saved once; indexes {5, 2,
    // 5} become {2, 5}.
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    changes_.reserve(indexes.size());
    for (int index : indexes) changes_.push_back({index, document->stations()[std::size_t(index)], {}});
}

void ChangeStationValues::apply() {
    if (recorded_) {
        document_->applyStationChanges(changes_, true);
        return;
    }
    document_->applyStationEdits(edits_);
    for (StationChange& c : changes_) c.after = document_->stations()[std::size_t(c.index)];
    recorded_ = true;
    edits_.clear();
}

void ChangeStationValues::revert() { document_->applyStationChanges(changes_, false); }

}  // namespace ostrel
