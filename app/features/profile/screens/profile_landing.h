#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace qv {

class ListRow;
class ProfileAvatar;
class ProviderContainer;

// The page of the "我的" branch: who is signed in (avatar, name, e-mail), the entries to the
// learner's own pages and the sign-out. It follows the session state and keeps none of its own.
class ProfileLanding : public QWidget {
    Q_OBJECT
public:
    explicit ProfileLanding(ProviderContainer& container, QWidget* parent = nullptr);

    // At this available width and above the page takes its wide measures.
    static constexpr int wideWidth = 700;
    bool isWide() const { return m_wide; }
    ProfileAvatar* avatar() const { return m_avatar; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ListRow* entry(const QString& title, const QString& objectName, bool divided = true);
    void showState();
    void applyMeasures();
    // Pushes one of the learner's pages onto this branch.
    void open(std::unique_ptr<QWidget> page);
    void signOut();

    ProviderContainer& m_container;
    QVBoxLayout* m_outer = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_columnWidget = nullptr;
    QWidget* m_avatarBox = nullptr;
    ProfileAvatar* m_avatar = nullptr;
    std::optional<QString> m_avatarKey;
    bool m_avatarMade = false;
    QLabel* m_name = nullptr;
    QLabel* m_email = nullptr;
    QLabel* m_message = nullptr;
    ListRow* m_logout = nullptr;
    int m_headingGap = -1;
    int m_emailGap = -1;
    bool m_wide = false;
};

} // namespace qv
