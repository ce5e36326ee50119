#pragma once

#include <QUrl>

#include <functional>

class QObject;

namespace qv {

// Opens `url` through the registered URL launcher without waiting for it. When nothing opened it
// (the launcher said so, failed, or none is registered) and `context` still exists,
// `whenNotOpened` runs. A null `context` or an empty `whenNotOpened` ignores the outcome.
void openInBrowser(const QUrl& url, QObject* context = nullptr, std::function<void()> whenNotOpened = {});

} // namespace qv
