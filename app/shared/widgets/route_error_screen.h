#pragma once

#include <QString>
#include <QWidget>

namespace qv {

// The page of a location that no route matches: one button "返回首页", which goes to "/".
class RouteErrorScreen : public QWidget {
    Q_OBJECT
public:
    explicit RouteErrorScreen(QWidget* parent = nullptr);
};

} // namespace qv
