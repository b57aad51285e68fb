#include "document/ChangeStationValues.h"

namespace ostrel {

ChangeStationValues::ChangeStationValues(MyDocument* document, std::vector<StationEdit> edits)
    : DocumentCommand(document, QStringLiteral("Edit")), edits_(std::move(edits)) {
    for (const StationEdit& e : edits_)
        if (before_.empty() || before_.back().first != e.index)
            before_.emplace_back(e.index, document->stations()[std::size_t(e.index)]);
}

void ChangeStationValues::apply() { document_->applyStationEdits(edits_, false); }
void ChangeStationValues::revert() { document_->applyStationEdits(edits_, true, &before_); }

}  // namespace ostrel
