#pragma once

#include "features/home/models/classroom_data.h"

class QWidget;

namespace qv {

// The classroom's line charts are drawn by a module of their own (Qt Charts and what it needs),
// loaded the first time a chart is shown, so that start-up loads none of it. Header-only: the
// module and the App share the chart's layout without linking each other.
using CreateLineChart = QWidget* (*)(const classroom::Chart* chart, QWidget* parent);
inline constexpr const char* createLineChartSymbol = "quillavernCreateLineChart";

} // namespace qv
