// The start-up benchmark's yardstick: a bare Qt window, started like the program. Without arguments
// a blank window that prints "PAINTED QWidget" at its first paint and ends (the offscreen figures);
// with --label a window showing one label that stays open (the figures taken from the display).
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {

class BareWindow : public QWidget {
protected:
    bool event(QEvent* event) override
    {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::Paint && !m_reported) {
            m_reported = true;
            std::printf("PAINTED QWidget\n");
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return handled;
    }

private:
    bool m_reported = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--label") == 0) {
        QLabel label(QStringLiteral("Quillavern"));
        label.setAlignment(Qt::AlignCenter);
        label.resize(1200, 800);
        label.show();
        return app.exec();
    }
    BareWindow window;
    window.resize(1100, 760);
    window.show();
    return app.exec();
}
