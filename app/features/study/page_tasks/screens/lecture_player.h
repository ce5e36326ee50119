#pragma once

#include <QUrl>
#include <QWidget>

#include <memory>

namespace qv {

class WebView;

// The outside video platform's embeddable player in a web view: JavaScript on, the page zoom
// applied after each load. No channels, no loading bar, no media stop: the player starts only on
// the learner's action.
class LecturePlayer : public QWidget {
    Q_OBJECT
public:
    explicit LecturePlayer(QUrl url, QWidget* parent = nullptr);
    ~LecturePlayer() override;

    WebView* webView() const { return m_view.get(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 9 / 16; }

private:
    void applyZoom();

    std::shared_ptr<WebView> m_view;
};

} // namespace qv
