#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qv {

class CircularProgressIndicator;

// The study page's status page: a back arrow, and in the middle the loading view, the error with
// "重新请求", "请先登录。", or the status lines of a reply. Dark on the visit's dark choice.
class StudyStatusPage : public QWidget {
    Q_OBJECT
public:
    explicit StudyStatusPage(bool dark, QWidget* parent = nullptr);

    void showLoading();
    void showError(const QString& text);
    void showText(const QString& text);
    void showLines(const QStringList& lines);

    bool dark() const { return m_dark; }
    // The texts shown, one per line.
    QStringList texts() const;

Q_SIGNALS:
    void retryRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void clear();
    QLabel* addLine(const QString& text);

    bool m_dark;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_lines = nullptr;
    CircularProgressIndicator* m_progress = nullptr;
    QPushButton* m_retry = nullptr;
    QList<QLabel*> m_labels;
};

} // namespace qv
