#pragma once

#include <QWidget>

class QSvgRenderer;

namespace qv {

// The logo, scaled to fit the given width without cropping.
class AppLogo : public QWidget {
    Q_OBJECT
public:
    explicit AppLogo(int width, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSvgRenderer* m_renderer;
    int m_width;
};

} // namespace qv
