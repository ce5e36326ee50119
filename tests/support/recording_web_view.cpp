#include "support/recording_web_view.h"

#include "core/async.h"
#include "core/platform/platform.h"

#include <stdexcept>

namespace qv::test {

RecordingWebView::RecordingWebView(std::shared_ptr<WebViewRecord> record)
    : m_record(std::move(record))
    , m_index(m_record->views.size())
    , m_widget(new QWidget)
{
    m_widget->setObjectName(QStringLiteral("recordingWebView"));
    m_record->views.push_back(this);
}

RecordingWebView::~RecordingWebView()
{
    m_record->views[m_index] = nullptr;
    ++m_record->destroyed;
    delete m_widget.data();
}

void RecordingWebView::load(const QUrl& url)
{
    loads.append(url);
    m_url = url;
}

QCoro::Task<bool> RecordingWebView::loadAndWait(QUrl url, std::chrono::milliseconds timeout)
{
    load(url);
    if (m_record->loadsNeverFinish) {
        const auto record = m_record;
        co_await sleepFor(timeout);
        co_return false;
    }
    co_return true;
}

bool RecordingWebView::canGoBack() const
{
    if (m_record->failCanGoBack)
        throw std::runtime_error("no history");
    return m_record->canGoBack;
}

void RecordingWebView::goBack()
{
    if (m_record->failGoBack)
        throw std::runtime_error("cannot go back");
    ++backSteps;
}

QCoro::Task<QVariant> RecordingWebView::runScript(QString script, std::chrono::milliseconds timeout)
{
    scripts.append(script);
    if (m_record->scriptsNeverAnswer) {
        co_await sleepFor(timeout);
        throw std::runtime_error("the page did not answer");
    }
    co_return QVariant(true);
}

void RecordingWebView::startLoad() const
{
    if (m_callbacks.loadStarted)
        m_callbacks.loadStarted();
}

void RecordingWebView::progress(int percent) const
{
    if (m_callbacks.loadProgress)
        m_callbacks.loadProgress(percent);
}

void RecordingWebView::finishLoad(bool ok) const
{
    if (m_callbacks.loadFinished)
        m_callbacks.loadFinished(ok);
}

void RecordingWebView::post(const QString& channel, const QString& message) const
{
    if (m_callbacks.channelMessage)
        m_callbacks.channelMessage(channel, message);
}

std::shared_ptr<WebViewRecord> installRecordingWebViews()
{
    auto record = std::make_shared<WebViewRecord>();
    Platform::registerWebView([record] { return std::make_unique<RecordingWebView>(record); });
    return record;
}

} // namespace qv::test
