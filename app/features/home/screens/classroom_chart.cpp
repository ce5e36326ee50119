#include "features/home/screens/classroom_chart.h"

#include "core/theme/app_theme.h"
#include "core/ui/flow_layout.h"
#include "features/home/screens/line_chart_module.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibrary>
#include <QVBoxLayout>

#include <dlfcn.h>

namespace qv {

namespace {

QLabel* caption(QWidget* parent, const QString& text, TextStyle style)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    setTextStyle(label, style);
    return label;
}

QWidget* legendEntry(QWidget* parent, const classroom::ChartSeries& series)
{
    auto* entry = new QWidget(parent);
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(AppTheme::em(parent, 0.4));
    auto* square = new QLabel(entry);
    square->setFixedSize(AppTheme::em(parent, 0.8), AppTheme::em(parent, 0.8));
    square->setStyleSheet(QStringLiteral("background:%1;").arg(series.colour.name()));
    row->addWidget(square);
    row->addWidget(caption(entry, series.label, TextStyle::caption));
    return entry;
}

// The chart module beside the App library (found from this library's own file), loaded once and
// kept for the life of the program: its charts may live until its end.
CreateLineChart lineChartEntry()
{
    static CreateLineChart entry = [] () -> CreateLineChart {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<const void*>(&lineChartEntry), &info) || !info.dli_fname)
            return nullptr;
        const QDir dir = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir();
        QLibrary module(dir.absoluteFilePath(QStringLiteral(QV_CHARTS_MODULE_FILE)));
        if (!module.load()) {
            qWarning("line charts unavailable: %s", qPrintable(module.errorString()));
            return nullptr;
        }
        return reinterpret_cast<CreateLineChart>(module.resolve(createLineChartSymbol));
    }();
    return entry;
}

QWidget* chartView(QWidget* parent, const classroom::Chart& model)
{
    if (const CreateLineChart create = lineChartEntry())
        return create(&model, parent);
    auto* missing = caption(parent, QStringLiteral("无法显示图表"), TextStyle::caption);
    missing->setObjectName(QStringLiteral("classroomChartMissing"));
    missing->setFixedHeight(260);
    return missing;
}

} // namespace

ClassroomChart::ClassroomChart(const classroom::Chart& chart, QWidget* parent)
    : QWidget(parent)
    , m_chart(chart)
{
    setObjectName(QStringLiteral("classroomChart"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppTheme::em(this, 0.5));
    auto* title = caption(this, chart.title, TextStyle::headline);
    title->setObjectName(QStringLiteral("classroomChartTitle"));
    column->addWidget(title);
    auto* legend = new QWidget(this);
    auto* legendRow = new FlowLayout(legend, 12, 6);
    for (const classroom::ChartSeries& series : chart.series)
        legendRow->addWidget(legendEntry(legend, series));
    column->addWidget(legend);
    column->addWidget(caption(this, chart.valueCaption, TextStyle::caption));
    column->addWidget(chartView(this, chart));
    column->addWidget(caption(this, QStringLiteral("日期"), TextStyle::caption));
}

} // namespace qv
