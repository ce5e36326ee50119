#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qv {

// Lets the user choose a file in an open panel.
class FileSelector {
public:
    virtual ~FileSelector() = default;
    // The chosen file's path, or nothing when the user cancels.
    virtual QCoro::Task<std::optional<QString>> chooseFile(QString title, QStringList nameFilters) = 0;
};

} // namespace qv
