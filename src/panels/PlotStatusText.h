#pragma once
// The plot's lower status text at rest: how to measure, and, while the plot shows cells, what the
// cells are (triangles with their minimum angle, or a grid with its spacing, neighbours and
// distance or alpha; kilometres for geographic and UTM data).

#include <QString>

namespace ostrel {

class MyDocument;

QString lowerFieldString(const MyDocument& doc);

}  // namespace ostrel
