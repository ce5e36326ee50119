#pragma once

#include "core/async.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QProgressBar;
class QPushButton;

namespace qv {

class WebView;

// The embedded viewer of one page of the service: the web view with its loading bar, a back row for
// the page's own history, the page's channels (teaching videos, links, theme), the page zoom, and
// the stop of the page's audio and video before the viewer goes away.
//
// A back request (`requestBack`: the route's back action) steps back in the page while it has
// history; on the first page it stops the media (at most about 1.2 s) and then closes the route.
// A direct close leaves at once; the stop then runs on its own, and the web view lives until it ends.
class ReadLecturePlayer : public QWidget {
    Q_OBJECT
public:
    explicit ReadLecturePlayer(QUrl url, std::function<void(bool dark)> onDarkChanged = {}, QWidget* parent = nullptr);
    ~ReadLecturePlayer() override;

    // The route's back request; see the class comment. Does nothing while leaving is allowed, while
    // the media stop runs or has run, and while an in-page back step runs.
    QCoro::Task<void> requestBack();
    // The media stop: runs once per viewer; every caller awaits the same run.
    QCoro::Task<void> stopMedia();

    bool isLoading() const { return m_loading; }
    int progress() const { return m_progress; }
    bool canGoBackShown() const { return m_canGoBack; }
    bool isReleasing() const { return m_pendingStop.isValid(); }
    bool allowsLeaving() const { return m_allowLeaving; }
    bool isBackBusy() const { return m_backBusy; }
    // The web view (nothing when none could be made).
    WebView* webView() const { return m_view.get(); }

Q_SIGNALS:
    // A back request found no history and the media stop ended: the route is closed next.
    void leaving();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Not yet destroyed, and not on a page that its navigator has removed.
    bool mounted() const;
    void startLoading();
    void updateProgress(int percent);
    void finishLoading();
    void pageFinished(bool ok);
    void refreshBack();
    void webBack();
    void applyZoom();
    void runQuietly(const QString& script);
    void channelMessage(const QString& channel, const QString& message);
    void openOutside(const QUrl& url, const QString& failureText);
    void showBar();
    static QCoro::Task<void> releaseMedia(std::shared_ptr<WebView> view);

    std::function<void(bool)> m_onDarkChanged;
    std::shared_ptr<WebView> m_view;
    bool m_canGoBack = false;
    bool m_loading = true;
    int m_progress = 0;
    SharedTask<void> m_pendingStop;
    bool m_allowLeaving = false;
    bool m_backBusy = false;
    bool m_disposed = false;

    QWidget* m_backRow = nullptr;
    QPushButton* m_backButton = nullptr;
    QProgressBar* m_bar = nullptr;
};

} // namespace qv
