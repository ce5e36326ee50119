#pragma once

#include <QString>
#include <QUrl>

namespace qv {

// An address inside the app's own resources (qrc:), the only images rich text may show.
bool isAppResource(const QUrl& url);

// The HTML that SafeTextView shows for `html`: without <script>, <style> sheets from outside,
// <iframe>, <object>, <embed>, <link>, <meta>, <base>, on* attributes and non-qrc images.
QString sanitizeHtml(const QString& html);

} // namespace qv
