#pragma once

#include <QImage>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace qv {

class SizedPicture;

// A picture from the network filling its box (cropped to cover, or fitted inside); until it has
// arrived, and when it cannot be had, `fallback` paints the box.
class NetworkPicture : public QWidget {
    Q_OBJECT
public:
    enum class Fit { cover, contain };
    using Fallback = std::function<void(QPainter&, const QRect&)>;

    NetworkPicture(std::optional<QUrl> url, Fit fit, Fallback fallback, QWidget* parent = nullptr);

    bool hasPicture() const;
    bool settled() const { return m_settled; }

Q_SIGNALS:
    void pictureSettled();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<void> fetch(QUrl url);

    Fit m_fit;
    Fallback m_fallback;
    SizedPicture* m_picture;
    bool m_settled = false;
};

} // namespace qv
