#pragma once

#include <QWidget>

class QVariantAnimation;

namespace qv {

// A thin bar over which a segment 0.65 of its width long moves from left to right in 6 s, again
// and again: progress without a known end.
class SlowProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit SlowProgressBar(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation* m_animation;
};

} // namespace qv
