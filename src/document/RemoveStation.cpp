#include "document/RemoveStation.h"

namespace ostrel {

RemoveStation::RemoveStation(MyDocument* document, int index)
    : QUndoCommand(QStringLiteral("Remove Station")), document_(document), index_(index) {}

void RemoveStation::undo() { document_->applyInsertStation(index_, station_); }
void RemoveStation::redo() {
    station_ = document_->stations()[std::size_t(index_)];
    document_->applyRemoveStation(index_);
}

}  // namespace ostrel
