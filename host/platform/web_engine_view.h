#pragma once

#include "core/platform/web_view.h"

#include <QByteArray>
#include <QPointer>

#include <memory>

class QWebChannel;
class QWebEnginePage;
class QWebEngineView;

namespace qv {

class WebEngineChannelEndpoint;

// The web view over Qt WebEngine Widgets, with the page's channels over Qt WebChannel.
//
// The channels are window objects that a script defines at document creation in the main world of
// the main frame; what a page posts before the channel is connected waits in that script's queue.
// Every message carries a key that only that script knows, so a frame that reaches the transport
// on its own (an iframe) is not heard; and a message counts only while the page's address is on
// the trusted origin. All pages share one off-the-record profile: nothing of a page is kept on disk.
// When the application quits, the pages still alive (a media stop may hold one) go first.
class WebEngineView : public WebView {
public:
    WebEngineView();
    ~WebEngineView() override;

    WebEngineView(const WebEngineView&) = delete;
    WebEngineView& operator=(const WebEngineView&) = delete;

    QWidget* widget() override;
    void setCallbacks(Callbacks callbacks) override;
    void setChannels(Channels channels) override;
    void setServiceTrust(ServiceTrust trust) override;
    void load(const QUrl& url) override;
    QCoro::Task<bool> loadAndWait(QUrl url, std::chrono::milliseconds timeout) override;
    QUrl url() const override;
    bool canGoBack() const override;
    void goBack() override;
    void setBackgroundColor(const QColor& color) override;
    QCoro::Task<QVariant> runScript(QString script, std::chrono::milliseconds timeout) override;

    // The engine's page (tests run their own scripts in it, in any frame).
    QWebEnginePage* page() const;

    // True for an address with the scheme, host and port of `origin` (default ports filled in).
    static bool sameOrigin(const QUrl& url, const QUrl& origin);
    // Whether a certificate error of the engine is overridden under `trust`: an https address of the
    // trusted origin, refused for its issuer alone, presenting one of the trusted certificates.
    static bool overridesCertificateError(const ServiceTrust& trust, const QUrl& url, int errorType,
                                          const QList<QSslCertificate>& chain);

private:
    friend class WebEngineChannelEndpoint;
    void deliver(const QString& channel, const QByteArray& key, const QString& message);
    // The page; throws once the engine has let it go (at the program's end).
    QWebEnginePage& livePage() const;

    QPointer<QWebEngineView> m_view; // owned; deleted with this object
    QPointer<QWebEnginePage> m_page; // a child of m_view
    QWebChannel* m_channel = nullptr; // a child of m_view
    Callbacks m_callbacks;
    QUrl m_trustedOrigin;
    ServiceTrust m_serviceTrust;
    QByteArray m_key;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv
