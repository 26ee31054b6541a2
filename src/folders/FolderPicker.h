#pragma once

#include <QString>

class QWidget;

namespace bw {

// The modal folder dialog owned by owner, showing title and opening on startFolder when that
// folder exists. Returns the chosen folder's path ("/" for the root, otherwise without a
// trailing "/"), or "" when the user cancelled.
QString BrowseForFolder(QWidget* owner, const QString& title, const QString& startFolder);

} // namespace bw
