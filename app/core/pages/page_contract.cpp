/*
 * Checks the messages that web pages post to the app and builds the scripts that run inside those
 * pages. The two meet in the theme: the observer script posts "dark" or "light", and
 * pageThemeReport turns exactly these words into a bool. Each script is a self-invoking function,
 * so its variables stay out of the page's globals.
 */
#include "core/pages/page_contract.h"

#include "core/config.h"

#include <QRegularExpression>

namespace qv::page_contract {

namespace {

// An https address without port or user info, as the page posted it.
std::optional<QUrl> plainHttps(const QString& message)
{
    const QUrl url(message, QUrl::StrictMode);
    // port() is -1 only when the address names no port, so even an explicit ":443" is refused.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.port() != -1 || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

std::optional<QUrl> acceptedTeachingVideo(const QString& message)
{
    // The whole encoded path has to match: "/video/ab12/" passes, "/video/ab12/x" does not, and an
    // escaped character fails on its "%". A query is not examined and stays in the returned
    // address.
    static const QRegularExpression path(QStringLiteral("\\A/video/[a-zA-Z0-9]+/?\\z"));
    auto url = plainHttps(message);
    if (!url || url->host() != config().videoPlatform.videoHost || !path.match(url->path(QUrl::FullyEncoded)).hasMatch())
        return std::nullopt;
    return url;
}

std::optional<QUrl> acceptedAdviceLink(const QString& message)
{
    auto url = plainHttps(message);
    if (!url || url->host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<bool> pageThemeReport(const QString& message)
{
    if (message == QLatin1String("dark"))
        return true;
    if (message == QLatin1String("light"))
        return false;
    return std::nullopt;
}

QString zoomScript(int percent, bool compensateAudio)
{
    // The literal percent signs survive arg() because no digit follows them; keep it so when
    // editing the script.
    QString script = QStringLiteral(R"JS((function () {
  var percent = %1;
  var root = document.documentElement;
  if (!root) return false;
  root.style.zoom = percent + "%";
)JS")
                         .arg(percent);
    // The player gets the inverse zoom: at 125 percent it is 100 / 125 = 0.8, and 1.25 * 0.8 = 1
    // keeps its size. The percentage is a divisor here and must not be 0. The style element is
    // found by its id, so repeated runs update one element, and 100 percent removes it.
    if (compensateAudio) {
        script += QStringLiteral(R"JS(  var id = "qv-native-audio-zoom-compensation";
  var style = document.getElementById(id);
  if (percent === 100) {
    if (style) style.remove();
    return true;
  }
  if (!style) {
    style = document.createElement("style");
    style.id = id;
    (document.head || root).appendChild(style);
  }
  style.textContent =
    "#article-audio-div #article-audio { zoom: %1 !important; width: 75% !important; max-width: 100% !important; }\n" +
    "@media (max-width: 600px) { #article-audio-div #article-audio, " +
    "#qv-player-top-host #article-audio-div #article-audio { width: 100% !important; } }";
)JS")
                      .arg(QString::number(100.0 / percent, 'g', 6));
    }
    script += QStringLiteral("  return true;\n})()");
    return script;
}

// Returns false while the page has no body, or once an observer is installed, so running it again
// is harmless. The direct sync() call reports the starting theme, since an observer sees later
// changes only. Watching just the class attribute keeps the style edits in sync() from triggering
// it again.
QString themeObserverScript()
{
    return QStringLiteral(R"JS((function () {
  if (!document.body || window.__qvThemeObserver) return false;
  var sync = function () {
    var body = document.body;
    var root = document.documentElement;
    if (!body) return;
    var dark = body.classList.contains("qv-article-dark") || body.classList.contains("qv-video-dark");
    if (dark) {
      root.style.backgroundColor = "#263742";
      body.style.setProperty("background-color", "#263742", "important");
    } else {
      root.style.removeProperty("background-color");
      body.style.removeProperty("background-color");
    }
    if (window.QvPageTheme) window.QvPageTheme.postMessage(dark ? "dark" : "light");
  };
  window.__qvThemeObserver = new MutationObserver(sync);
  window.__qvThemeObserver.observe(document.body, { attributes: true, attributeFilter: ["class"] });
  sync();
  return true;
})())JS");
}

// Pausing alone would keep the media loaded, so the sources are removed and load() makes the
// element let go of them. Frames are searched before they are blanked, because their documents are
// gone afterwards. A frame of another origin gives no document and is only blanked. Each try block
// lets the loop go on after a failure.
QString mediaStopScript()
{
    return QStringLiteral(R"JS((function () {
  var stopDocument = function (doc) {
    if (!doc) return;
    var media = doc.querySelectorAll("video, audio");
    for (var i = 0; i < media.length; i++) {
      try {
        var element = media[i];
        element.pause();
        element.removeAttribute("src");
        var sources = element.querySelectorAll("source");
        for (var j = 0; j < sources.length; j++) sources[j].remove();
        element.load();
      } catch (e) {}
    }
    var frames = doc.querySelectorAll("iframe");
    for (var k = 0; k < frames.length; k++) {
      var frame = frames[k];
      var inner = null;
      try { inner = frame.contentDocument; } catch (e) { inner = null; }
      try { stopDocument(inner); } catch (e) {}
      try { frame.src = "about:blank"; } catch (e) {}
    }
  };
  stopDocument(document);
  return true;
})())JS");
}

} // namespace qv::page_contract
