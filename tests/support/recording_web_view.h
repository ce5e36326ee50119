#pragma once

#include "core/async.h"
#include "core/platform/platform.h"
#include "core/platform/web_view.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <stdexcept>
#include <vector>

namespace qv::test {

class RecordingWebView;

// What the recording web views did, and how they answer; shared by the test and its views.
struct WebViewRecord {
    // Every view made so far (nullptr once destroyed), in order.
    std::vector<RecordingWebView*> views;
    int destroyed = 0;

    // Answers of the views.
    bool canGoBack = false;
    bool failCanGoBack = false;
    bool failGoBack = false;
    // Scripts never answer (they fail after their time-out); loads through loadAndWait never end.
    bool scriptsNeverAnswer = false;
    bool loadsNeverFinish = false;

    RecordingWebView* last() const { return views.empty() ? nullptr : views.back(); }
};

// A web view that records what it is asked and lets the test play the page's part.
class RecordingWebView : public WebView {
public:
    explicit RecordingWebView(std::shared_ptr<WebViewRecord> record);
    ~RecordingWebView() override;

    QWidget* widget() override { return m_widget; }
    void setCallbacks(Callbacks callbacks) override { m_callbacks = std::move(callbacks); }
    void setChannels(Channels channels) override { this->channels = std::move(channels); }
    void setServiceTrust(ServiceTrust trust) override { serviceTrust = std::move(trust); }
    void load(const QUrl& url) override;
    QCoro::Task<bool> loadAndWait(QUrl url, std::chrono::milliseconds timeout) override;
    QUrl url() const override { return m_url; }
    bool canGoBack() const override;
    void goBack() override;
    void setBackgroundColor(const QColor& color) override { backgrounds.append(color); }
    QCoro::Task<QVariant> runScript(QString script, std::chrono::milliseconds timeout) override;

    // The page's part.
    void startLoad() const;
    void progress(int percent) const;
    void finishLoad(bool ok) const;
    void post(const QString& channel, const QString& message) const;

    QList<QUrl> loads;
    QStringList scripts;
    QList<QColor> backgrounds;
    Channels channels;
    ServiceTrust serviceTrust;
    int backSteps = 0;

private:
    std::shared_ptr<WebViewRecord> m_record;
    std::size_t m_index;
    QPointer<QWidget> m_widget;
    Callbacks m_callbacks;
    QUrl m_url;
};


// Header-only: the views make widgets, and the test support library links no Qt Widgets.
inline RecordingWebView::RecordingWebView(std::shared_ptr<WebViewRecord> record)
    : m_record(std::move(record))
    , m_index(m_record->views.size())
    , m_widget(new QWidget)
{
    m_widget->setObjectName(QStringLiteral("recordingWebView"));
    m_record->views.push_back(this);
}

inline RecordingWebView::~RecordingWebView()
{
    m_record->views[m_index] = nullptr;
    ++m_record->destroyed;
    delete m_widget.data();
}

inline void RecordingWebView::load(const QUrl& url)
{
    loads.append(url);
    m_url = url;
}

inline QCoro::Task<bool> RecordingWebView::loadAndWait(QUrl url, std::chrono::milliseconds timeout)
{
    load(url);
    if (m_record->loadsNeverFinish) {
        const auto record = m_record;
        co_await sleepFor(timeout);
        co_return false;
    }
    co_return true;
}

inline bool RecordingWebView::canGoBack() const
{
    if (m_record->failCanGoBack)
        throw std::runtime_error("no history");
    return m_record->canGoBack;
}

inline void RecordingWebView::goBack()
{
    if (m_record->failGoBack)
        throw std::runtime_error("cannot go back");
    ++backSteps;
}

inline QCoro::Task<QVariant> RecordingWebView::runScript(QString script, std::chrono::milliseconds timeout)
{
    scripts.append(script);
    if (m_record->scriptsNeverAnswer) {
        co_await sleepFor(timeout);
        throw std::runtime_error("the page did not answer");
    }
    co_return QVariant(true);
}

inline void RecordingWebView::startLoad() const
{
    if (m_callbacks.loadStarted)
        m_callbacks.loadStarted();
}

inline void RecordingWebView::progress(int percent) const
{
    if (m_callbacks.loadProgress)
        m_callbacks.loadProgress(percent);
}

inline void RecordingWebView::finishLoad(bool ok) const
{
    if (m_callbacks.loadFinished)
        m_callbacks.loadFinished(ok);
}

inline void RecordingWebView::post(const QString& channel, const QString& message) const
{
    if (m_callbacks.channelMessage)
        m_callbacks.channelMessage(channel, message);
}

// Registers recording web views with the platform; returns their shared record.
inline std::shared_ptr<WebViewRecord> installRecordingWebViews()
{
    auto record = std::make_shared<WebViewRecord>();
    Platform::registerWebView([record] { return std::make_unique<RecordingWebView>(record); });
    return record;
}

} // namespace qv::test
