#pragma once

#include <QList>
#include <QWidget>

namespace qv {

// The painted area of a records graph: one stroked line per series over the full width, scaled
// from 0 to the largest value (at least 1); a series of one value is also a dot at the left edge.
// No axes, grid or labels. Reports the pointer's position for the read-out.
class RecordsGraph : public QWidget {
    Q_OBJECT
public:
    explicit RecordsGraph(QList<QList<double>> series, QWidget* parent = nullptr);

    const QList<QList<double>>& series() const { return m_series; }
    // The colours in series order: one series red; several green, blue and pink.
    static QList<QColor> colours(int seriesCount);

Q_SIGNALS:
    void pointed(double x, double width);
    void left();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QList<QList<double>> m_series;
};

} // namespace qv
