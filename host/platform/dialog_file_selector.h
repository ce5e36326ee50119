#pragma once

#include "core/platform/file_selector.h"

#include <QPointer>
#include <QWidget>

namespace qv {

// Chooses an existing file in the platform's open panel, shown window-modal over `window`
// (opened with open(), never exec(): the event loop keeps running while it is up).
class DialogFileSelector : public FileSelector {
public:
    explicit DialogFileSelector(QWidget* window);

    QCoro::Task<std::optional<QString>> chooseFile(QString title, QStringList nameFilters) override;

private:
    QPointer<QWidget> m_window;
};

} // namespace qv
