#pragma once

#include <QString>
#include <QUrl>

namespace qv {

// A teaching video on the outside video platform, named by the task's video id: "BV" and letters
// or digits, or digits with or without a leading "av".
namespace lecture_video {

bool isValidId(const QString& id);
// The platform's embeddable player page: "bvid" for a "BV" id, else "aid" with the digits; then
// "page" 1, "high_quality" 1, "autoplay" 0.
QUrl playerUrl(const QString& id);
// The platform's own page of the video: "/video/" and the id, with "av" put before bare digits.
QUrl videoPageUrl(const QString& id);

} // namespace lecture_video

} // namespace qv
