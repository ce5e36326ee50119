// The line charts of the classroom over Qt Charts: a module that the App loads when the first chart
// is shown.
#include "core/theme/app_theme.h"
#include "features/home/screens/line_chart_module.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QEasingCurve>
#include <QLineSeries>
#include <QValueAxis>

namespace {

using namespace qv;

// Builds the chart in the order Qt Charts needs: both axes join the chart first, then each series
// is added and only then attached to them, as attaching works only within one chart. The chart
// owns its axes and series and the view owns the chart, so deleting the returned view frees them
// all.
QChartView* chartView(QWidget* parent, const classroom::Chart& model)
{
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(4, 4, 12, 4));
    chart->setPlotAreaBackgroundVisible(true);
    chart->setPlotAreaBackgroundBrush(Qt::NoBrush);
    chart->setPlotAreaBackgroundPen(QPen(QColor::fromRgb(AppColors::outlineVariant), 1));
    chart->setAnimationOptions(QChart::SeriesAnimations);
    chart->setAnimationDuration(150);
    chart->setAnimationEasingCurve(QEasingCurve(QEasingCurve::Linear));

    auto* values = new QValueAxis;
    values->setRange(0, model.maxValue);
    values->setGridLineVisible(true);
    values->setGridLineColor(QColor::fromRgb(AppColors::surfaceContainerHighest));
    // The range stays 0 to the top; the labels fall on round values inside it.
    values->setTickType(QValueAxis::TicksDynamic);
    // Ticks count from 0 in steps of the interval: with a top of 90 and an interval of 25 the
    // labels stand at 0, 25, 50 and 75, with none at 90.
    values->setTickAnchor(0);
    values->setTickInterval(model.valueTickInterval);
    values->setLabelFormat(QStringLiteral("%.") + QString::number(model.valueDecimals) + QStringLiteral("f"));
    QFont valueFont = values->labelsFont();
    valueFont.setPixelSize(11);
    values->setLabelsFont(valueFont);
    values->setLabelsColor(QColor::fromRgb(AppColors::onSurfaceVariant));
    chart->addAxis(values, Qt::AlignLeft);

    auto* positions = new QCategoryAxis;
    positions->setRange(0, model.maxPosition);
    // Puts each label at its own position; by default a category's label is centred between its
    // limits.
    positions->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    positions->setGridLineVisible(true);
    positions->setGridLineColor(QColor::fromRgb(AppColors::surfaceContainerHighest));
    QFont small = positions->labelsFont();
    small.setPixelSize(10);
    positions->setLabelsFont(small);
    positions->setLabelsColor(QColor::fromRgb(AppColors::onSurfaceVariant));
    QStringList used;
    // Positions are indexes into the dates: 10 dates at an interval of 3 give labels at 0, 3, 6
    // and 9. The interval must be at least 1, or the loop would not advance.
    for (int i = 0; i < model.dates.size(); i += model.labelInterval) {
        // The axis wants distinct labels; a repeated date gets an invisible mark.
        QString label = model.dates[i];
        // Loops because one mark may be taken too: a third equal date ends up with two.
        while (used.contains(label))
            label += QChar(0x200B);
        used.append(label);
        positions->append(label, i);
    }
    chart->addAxis(positions, Qt::AlignBottom);

    for (int s = 0; s < model.series.size(); ++s) {
        const classroom::ChartSeries& entry = model.series[s];
        auto* line = new QLineSeries;
        line->setName(entry.label);
        line->append(entry.points);
        line->setPen(QPen(entry.colour, 2));
        line->setPointsVisible(true);
        const bool filled = model.fill && s == model.series.size() - 1;
        if (filled) {
            // The area series does not own the line it spans, so the line is its child.
            auto* area = new QAreaSeries;
            auto* upper = new QLineSeries(area);
            upper->append(entry.points);
            area->setUpperSeries(upper);
            QColor fill = entry.colour;
            fill.setAlphaF(0.18);
            area->setBrush(fill);
            area->setPen(Qt::NoPen);
            // Added before its line, so that the line is drawn over the fill.
            chart->addSeries(area);
            area->attachAxis(values);
            area->attachAxis(positions);
        }
        chart->addSeries(line);
        line->attachAxis(values);
        line->attachAxis(positions);
    }

    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFixedHeight(260);
    view->setStyleSheet(QStringLiteral("background:transparent;"));
    view->setFrameShape(QFrame::NoFrame);
    return view;
}

} // namespace

// C linkage keeps the exported name unmangled, so it can be looked up by that name. The chart must
// not be null; it is read only during the call.
extern "C" Q_DECL_EXPORT QWidget* quillavernCreateLineChart(const qv::classroom::Chart* chart, QWidget* parent)
{
    return chartView(parent, *chart);
}
