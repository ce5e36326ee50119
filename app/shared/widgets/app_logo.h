#pragma once

#include <QWidget>

class QSvgRenderer;

namespace qv {

// The logo, scaled to fit the given width without cropping.
class AppLogo : public QWidget {
    Q_OBJECT
public:
    // `width` is the width at 100 %; the logo grows and shrinks with the page zoom.
    // `full` is the mark with the wordmark beside it; `mark` the square mark alone, for bars where
    // the page's title stands next to it.
    enum class Kind { full, mark };

    explicit AppLogo(int width, QWidget* parent = nullptr, Kind kind = Kind::full);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSvgRenderer* m_renderer;
    int m_width;
};

} // namespace qv
