#pragma once

#include <QLabel>
#include <QPointer>

#include <chrono>

class QTimer;

namespace qv {

// The outcome of one action: a transient message that holds just the text, at the bottom of the
// page (or of the window or dialog when no page holds the anchor), for 4 s. A new message on the
// same page replaces the one shown.
class SnackBar : public QLabel {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds duration{4000};
    // The name of the property that marks a widget as the host of its pages' snack bars.
    static constexpr const char* hostProperty = "qvSnackBarHost";

    // Shows `text` on the page that holds `anchor` (any widget of the page). Returns the bar.
    static SnackBar* open(QWidget* anchor, const QString& text);
    // The bar shown on the page that holds `anchor`, if any.
    static SnackBar* current(const QWidget* anchor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SnackBar(QWidget* host, const QString& text);
    void place();

    QTimer* m_timer;
};

// Shorthand for SnackBar::open.
inline void showSnackBar(QWidget* anchor, const QString& text)
{
    SnackBar::open(anchor, text);
}

} // namespace qv
