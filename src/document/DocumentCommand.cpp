#include "document/DocumentCommand.h"

#include "document/MyDocument.h"

namespace ostrel {

void DocumentCommand::undo() {
    document_->noteUndoRedo(true);
    revert();
}

void DocumentCommand::redo() {
    // The first redo is the push itself: the action being done, not a redo.
    if (done_) document_->noteUndoRedo(false);
    done_ = true;
    apply();
}

}  // namespace ostrel
