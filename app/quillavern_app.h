#pragma once

#include <QWidget>

class QMainWindow;

namespace qv {

class ProviderContainer;

// The root of the screen tree: the router-driven pages inside the zoom frame, below the
// reachability banner, under one provider container that lives as long as the window.
class QuillavernApp : public QWidget {
    Q_OBJECT
public:
    explicit QuillavernApp(ProviderContainer& container, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void recovered();
    // Starts the session restore once, after the event that draws the first frame.
    void startSessionRestore();

    ProviderContainer& m_container;
    bool m_shown = false;
    bool m_started = false;
};

// The entry's work: restores the zoom, applies the theme and makes the root the window's content
// (the window keeps its frame).
void installRoot(QMainWindow* window);

} // namespace qv
