#pragma once

#include <QList>
#include <QString>

namespace qv {

// One item of a postpone choice: the value and its label.
template <class T> struct WebPostponeItem {
    T value;
    QString label;
};

// The hours a postponement can choose: 0.25, 0.5, 1, 2, ... 12, each labelled with the number and
// "小时" (whole numbers without decimals).
QList<WebPostponeItem<double>> webPostponeHours();

// The label of `hours`: "1小时", "0.25小时".
QString postponeHoursLabel(double hours);

// The width of the postpone dialog in a window `windowWidth` wide: 800 from 992 up, 500 from 576
// up, else the window's width less 16.
int webPostponeDialogWidth(int windowWidth);

} // namespace qv
