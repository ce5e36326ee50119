#pragma once

#include <QColor>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class QWidget;

namespace qv {

// One embedded web view: loads pages of the service, reports its loads and address, steps back in
// its history, runs scripts in the page and passes on what the page posts to its channels.
// Implemented over Qt WebEngine by the host and by a recording double in tests. A plain interface
// (no QObject) so that the host can implement it without linking the App library. Callbacks run on
// the UI thread and never after the view's destruction.
//
// The view is made with JavaScript on, media that needs a user action before it plays, new windows
// refused and addresses of unknown schemes refused.
class WebView {
public:
    struct Callbacks {
        std::function<void()> loadStarted;
        std::function<void(int percent)> loadProgress;
        // `ok` is false for a failed load.
        std::function<void(bool ok)> loadFinished;
        std::function<void(const QUrl& url)> urlChanged;
        // A text the page posted with `window.<channel>.postMessage(text)`.
        std::function<void(const QString& channel, const QString& message)> channelMessage;
    };

    struct Channels {
        // The window objects defined in the page, each with a `postMessage(text)` operation.
        QStringList names;
        // Messages count only from the main frame, and only while the page's address has this
        // address's scheme, host and port; the view drops every other one without a word.
        QUrl trustedOrigin;
    };

    // What the view trusts for the service's origin besides the system's authorities: a local demo
    // build's own certificate (none in production). A page of `origin` (scheme, host and port) whose
    // certificate is refused only because no known authority issued it is shown when the certificate
    // it presents is one of `certificates`; every other certificate error is refused.
    struct ServiceTrust {
        QUrl origin;
        QList<QSslCertificate> certificates;
    };

    virtual ~WebView() = default;

    // The widget that shows the page; it belongs to the view. Callers place it in their layout and
    // take it out again (setParent(nullptr)) before their own widget goes away.
    virtual QWidget* widget() = 0;

    virtual void setCallbacks(Callbacks callbacks) = 0;
    // Defines the channels in every page loaded from then on (call before the first load).
    virtual void setChannels(Channels channels) = 0;
    // Replaces the trust (call before the first load).
    virtual void setServiceTrust(ServiceTrust trust) = 0;
    virtual void load(const QUrl& url) = 0;
    // Loads `url` and completes when that load has ended, or when `timeout` ran out; true for a
    // load that finished well within the time.
    virtual QCoro::Task<bool> loadAndWait(QUrl url, std::chrono::milliseconds timeout) = 0;
    virtual QUrl url() const = 0;
    // Each may throw (a standard exception) when the view cannot answer.
    virtual bool canGoBack() const = 0;
    virtual void goBack() = 0;
    virtual void setBackgroundColor(const QColor& color) = 0;
    // Runs `script` in the page's main world; the script's value. Throws (a standard exception)
    // when the script fails or gives no answer within `timeout`.
    virtual QCoro::Task<QVariant> runScript(QString script, std::chrono::milliseconds timeout) = 0;
};

} // namespace qv
