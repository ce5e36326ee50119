#pragma once

#include "core/platform/web_view.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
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
    int backSteps = 0;

private:
    std::shared_ptr<WebViewRecord> m_record;
    std::size_t m_index;
    QPointer<QWidget> m_widget;
    Callbacks m_callbacks;
    QUrl m_url;
};

// Registers recording web views with the platform; returns their shared record.
std::shared_ptr<WebViewRecord> installRecordingWebViews();

} // namespace qv::test
