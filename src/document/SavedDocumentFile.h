#pragma once
// Telling a saved document from station text by its first bytes, as every caller that opens either
// (the command line, scripts) does.

#include <string>

namespace ostrel {

// True when the file holds a saved document rather than station text.
bool isSavedDocumentFile(const std::string& path);

}  // namespace ostrel
