// The reason a file could not be read or written, in Russian, for the error
// boxes of the main window.
#pragma once

#include <QString>

class QFileDevice;

// The system's reason for the last failure of file, as a Russian phrase:
// the common causes (no such file, no access, a folder, a full disk, a
// read-only file system...) by their own words; any other reason by the kind
// of failure with the system's text in parentheses. Empty when file reports
// no error.
QString FileErrorText(const QFileDevice& file);

// The Russian phrase for an errno value; empty for one without a phrase.
QString ErrnoText(int code);
