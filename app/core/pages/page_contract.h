#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace qv {

// What the service's pages may post to the app, and the scripts the app runs in them.
namespace page_contract {

inline constexpr const char* teachingVideoChannel = "QvTeachingVideo";
inline constexpr const char* adviceLinkChannel = "QvAdviceLink";
inline constexpr const char* pageThemeChannel = "QvPageTheme";
// The dark page colour (in the page's own scripts "#263742").
inline constexpr unsigned darkPageColor = 0xFF263742;

// A teaching video page of the outside video platform that may be opened in the browser: https,
// exactly the platform's video host, no port, no user info, the path "/video/<letters and digits>".
std::optional<QUrl> acceptedTeachingVideo(const QString& message);
// A link that may be opened in the browser: https, a host, no port, no user info.
std::optional<QUrl> acceptedAdviceLink(const QString& message);
// True for exactly "dark", false for exactly "light", nothing for any other text.
std::optional<bool> pageThemeReport(const QString& message);

// Sets the CSS zoom of the page's root element to `percent`; with `compensateAudio`, also keeps
// the style that gives the page's own audio player its natural size (removed at 100).
QString zoomScript(int percent, bool compensateAudio);
// Follows the body's dark classes: paints the page and posts "dark" or "light" to QvPageTheme.
QString themeObserverScript();
// Pauses and unloads every video and audio element of the page and its reachable frames, then
// blanks every iframe.
QString mediaStopScript();

} // namespace page_contract

} // namespace qv
