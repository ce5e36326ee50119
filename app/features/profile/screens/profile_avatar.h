#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qv {

class CircleAvatar;

// The learner's round avatar on the profile page, filling the box it is given. It loads the
// address once, when it is made (one per signed-in user), and takes an avatar uploaded under the
// same session at once; without an address it shows a person outline.
class ProfileAvatar : public QWidget {
    Q_OBJECT
public:
    explicit ProfileAvatar(QWidget* parent = nullptr);

    const std::optional<QString>& avatarUrl() const { return m_avatarUrl; }
    CircleAvatar* circle() const { return m_circle; }

private:
    QCoro::Task<void> loadAvatar();
    void changed();
    void showUrl(std::optional<QString> url);

    CircleAvatar* m_circle;
    std::optional<QString> m_avatarUrl;
};

} // namespace qv
