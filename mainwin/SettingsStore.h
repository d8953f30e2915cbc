// Writing values into the settings store so that a failed write loses
// nothing. QSettings rewrites an INI file in place and, on a full disk,
// leaves it cut short without reporting an error; here the new file is made
// and read back on the side, then put in place in one step.
#pragma once

#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

class QSettings;

// Keys (with their group, "Kvadrelot/Depth") and the values to store:
// strings or string lists.
using TStoreValues = std::vector<std::pair<QString, QVariant>>;

// Stores `values` beside whatever else the store holds. An INI file is
// replaced only by a copy that was read back whole; the registry is written
// directly and its status checked. False, with `problem` naming the store,
// when the values did not get there; the old file is then as it was.
bool CommitToStore(QSettings& store, const TStoreValues& values, QString* problem = nullptr);
