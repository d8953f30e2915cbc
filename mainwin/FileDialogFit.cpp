/*
 * Finds the inner widgets of a file dialog by object name and adjusts their widths; a widget that
 * is not found is skipped.
 */
#include "FileDialogFit.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QTreeView>
#include <algorithm>

void FitFileDialog(QFileDialog& dialog) {
  if (auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = tree->header();
    // Otherwise the last column would also take spare width, which is meant for column 0.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int i = 1; i < header->count(); ++i) header->setSectionResizeMode(i, QHeaderView::ResizeToContents);
  }
  if (auto* side = dialog.findChild<QListView*>(QStringLiteral("sidebar")))
    side->setMinimumWidth(side->sizeHintForColumn(0) + 2 * side->frameWidth() + 8);
  // Only widens: 600 becomes 760, while 900 stays.
  dialog.resize(std::max(dialog.width(), kFileDialogMinWidth), dialog.height());
}
