// The editor's font: the face the user chose, and a fixed-pitch face of the
// same size behind it for a system where that face is not installed.
#pragma once

#include <QFont>

// font with fixed-pitch faces behind its family: where the family is
// installed nothing changes; where it is not, the text still lines up in
// columns at the same size. family() stays the chosen name, so that it is
// stored as chosen.
QFont WithFixedPitchFallback(const QFont& font);

// The same font named by the face that is really drawn, for the font dialog
// to open on.
QFont FontInUse(const QFont& font);
