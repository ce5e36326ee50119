#pragma once

#include "features/home/models/classroom_data.h"

#include <QWidget>

namespace qv {

// One chart of the classroom: its title, a legend row, the value caption, the line chart and the
// caption "日期".
class ClassroomChart : public QWidget {
    Q_OBJECT
public:
    explicit ClassroomChart(const classroom::Chart& chart, QWidget* parent = nullptr);

    const classroom::Chart& chart() const { return m_chart; }

private:
    classroom::Chart m_chart;
};

} // namespace qv
