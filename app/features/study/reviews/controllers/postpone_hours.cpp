#include "features/study/reviews/controllers/postpone_hours.h"

namespace qv {

QList<WebPostponeItem<double>> webPostponeHours()
{
    QList<WebPostponeItem<double>> items;
    for (const double hours : {0.25, 0.5, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0})
        items.append({hours, postponeHoursLabel(hours)});
    return items;
}

QString postponeHoursLabel(double hours)
{
    // The shortest form that reads back as the number: no ".0" on whole hours.
    return QString::number(hours, 'g', 6) + QStringLiteral("小时");
}

int webPostponeDialogWidth(int windowWidth)
{
    if (windowWidth >= 992)
        return 800;
    if (windowWidth >= 576)
        return 500;
    return windowWidth - 16;
}

} // namespace qv
