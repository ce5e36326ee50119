#pragma once

#include <QWidget>

namespace qv {

// Not available yet beyond signing out: shows its title, says so, and offers "退出登录".
class ProfileLanding : public QWidget {
    Q_OBJECT
public:
    explicit ProfileLanding(QWidget* parent = nullptr);
};

} // namespace qv
