// Qt's own file dialog laid out so that its column titles and the places in
// its side bar are not cut, also in Russian, whose titles are longer.
#pragma once

class QFileDialog;

// The size, type and date columns follow their contents, the name column
// takes the rest, the side bar is as wide as its longest place, and the
// dialog is at least kMinWidth wide. A native dialog has none of these
// widgets and is left alone.
void FitFileDialog(QFileDialog& dialog);

inline constexpr int kFileDialogMinWidth = 760;
