#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class QKeyEvent;
class QPushButton;
class QToolButton;

namespace qv {

// The zoom bar above the page, and the page drawn at the zoom's text scale. Command with "=", "+",
// "-" or "0" (also on the keypad) changes the zoom from anywhere in the application, before the
// focused field sees the key.
class DesktopZoomFrame : public QWidget {
    Q_OBJECT
public:
    explicit DesktopZoomFrame(QWidget* child, QWidget* parent = nullptr);
    ~DesktopZoomFrame() override;

    QWidget* child() const;

    // The zoom change a key event asks for (+10, -10, or 0 for a reset), or none.
    static std::optional<int> zoomDelta(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(int percent);

    QPointer<QWidget> m_child;
    QToolButton* m_minus;
    QPushButton* m_percent;
    QToolButton* m_plus;
};

} // namespace qv
