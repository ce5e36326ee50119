#pragma once

#include <QUrl>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace qv {

class ReadLecturePlayer;

// A full page for one page of the service: a title bar with a close button above the viewer. It
// turns dark while the shown page reports a dark theme. Pushed as a plain page; closing pops it.
class ReadLecturePage : public QWidget {
    Q_OBJECT
public:
    ReadLecturePage(QString title, QUrl url, QWidget* parent = nullptr);

    ReadLecturePlayer* player() const { return m_player; }
    bool isDark() const;

Q_SIGNALS:
    // The close button was pressed (the page is popped from its navigator too).
    void closeRequested();

private:
    void darkChanged(bool dark);
    void applyLook();

    std::optional<bool> m_reportedDark;
    QWidget* m_bar = nullptr;
    QLabel* m_title = nullptr;
    QToolButton* m_close = nullptr;
    ReadLecturePlayer* m_player = nullptr;
};

} // namespace qv
