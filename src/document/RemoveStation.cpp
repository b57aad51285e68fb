/*
 * apply saves the station at index_ before removing it, and revert inserts that copy back at the
 * same index.
 */
#include "document/RemoveStation.h"

namespace ostrel {

RemoveStation::RemoveStation(MyDocument* document, int index)
    : DocumentCommand(document, QStringLiteral("Remove Station")), index_(index) {}

void RemoveStation::revert() { document_->applyInsertStation(index_, station_); }
void RemoveStation::apply() {
    station_ = document_->stations()[std::size_t(index_)];
    document_->applyRemoveStation(index_);
}

}  // namespace ostrel
