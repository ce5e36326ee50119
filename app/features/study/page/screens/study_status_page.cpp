/*
 * Builds a back bar over one scrollable column and switches that column between a spinner, an
 * error with a retry button, and plain lines of text. The widgets are made once in the
 * constructor; each show method calls clear() first and then turns on just what its state needs.
 * The dark choice is fixed at construction and reaches the page through the palette, the arrow's
 * colour, a style sheet on each label and paintEvent(). A retry is not handled here: the click is
 * passed on as retryRequested().
 */
#include "features/study/page/screens/study_status_page.h"
#include "core/ui/plain_text.h"

#include "core/routing/router.h"
#include "shared/widgets/page_frame.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/plain_scroll_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// The dark look of a study visit: a dark scheme around the primary colour on a plain slate page.
constexpr QRgb kDarkPage = 0xFF34434C;
constexpr QRgb kDarkPrimary = 0xFF81D2E3;
constexpr QRgb kDarkOnPrimary = 0xFF00363E;
constexpr QRgb kDarkOnSurface = 0xFFDEE3E5;

// Works on a copy, so roles not set here keep the colours of the palette passed in.
QPalette darkPalette(QPalette palette)
{
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, QColor(kDarkOnSurface));
    palette.setColor(QPalette::Window, QColor(kDarkPage));
    palette.setColor(QPalette::Base, QColor(kDarkPage));
    palette.setColor(QPalette::Button, QColor(kDarkPage));
    palette.setColor(QPalette::Highlight, QColor(kDarkPrimary));
    palette.setColor(QPalette::HighlightedText, QColor(kDarkOnPrimary));
    return palette;
}

} // namespace

StudyStatusPage::StudyStatusPage(bool dark, QWidget* parent)
    : QWidget(parent)
    , m_dark(dark)
{
    setObjectName(QStringLiteral("studyStatusPage"));
    if (m_dark)
        setPalette(darkPalette(palette()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 8, 8, 8);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("studyBack"));
    setPlainToolTip(back, QStringLiteral("返回"));
    back->setAutoRaise(true);
    back->setIcon(AppIcons::icon(AppIcon::arrowBack, m_dark ? QColor(kDarkOnSurface) : QColor(AppColors::onSurface)));
    // The "/" route is the fallback when pop() returns false, so the arrow still leads out of the
    // page. Without a router the click does nothing.
    connect(back, &QToolButton::clicked, this, [this] {
        if (Router* router = Router::of(this); router && !router->pop(this))
            router->go(QStringLiteral("/"));
    });
    addBackKeys(back);
    barLayout->addWidget(back);
    barLayout->addStretch(1);
    layout->addWidget(bar);

    m_column = new QWidget;
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    // This stretch and the one after the button share the spare height, which keeps the content in
    // the middle.
    column->addStretch(1);
    m_progress = new CircularProgressIndicator(m_column);
    column->addWidget(m_progress, 0, Qt::AlignHCenter);
    // The lines have a layout of their own, so addLine() can append to its end and still stay
    // between the spinner and the button.
    m_lines = new QVBoxLayout;
    m_lines->setSpacing(8);
    column->addLayout(m_lines);
    m_retry = new QPushButton(QStringLiteral("重新请求"), m_column);
    m_retry->setObjectName(QStringLiteral("studyRetry"));
    setButtonStyle(m_retry, ButtonStyle::outlined);
    connect(m_retry, &QPushButton::clicked, this, &StudyStatusPage::retryRequested);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    QScrollArea* scroll = plainScrollArea(this, m_column);
    // Lets the column grow to the height of the view, which the two stretches need to centre
    // anything; longer text scrolls.
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll, 1);
    showLoading();
}

void StudyStatusPage::clear()
{
    // Deleting a label also takes it out of m_lines. The list has to be emptied with it, because
    // texts() reads through these pointers, so a label from addLine() lasts only until the next
    // show call.
    qDeleteAll(m_labels);
    m_labels.clear();
    m_progress->hide();
    m_retry->hide();
}

QLabel* StudyStatusPage::addLine(const QString& text)
{
    auto* label = plainLabel(text, m_column);
    label->setObjectName(QStringLiteral("studyStatus"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // name() leaves out the alpha part: 0xFFDEE3E5 becomes "#dee3e5".
    if (m_dark)
        label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(kDarkOnSurface).name()));
    m_lines->addWidget(label);
    m_labels << label;
    return label;
}

void StudyStatusPage::showLoading()
{
    clear();
    m_progress->show();
    addLine(QStringLiteral("正在加载学习任务…"));
}

void StudyStatusPage::showError(const QString& text)
{
    clear();
    addLine(text);
    m_retry->show();
}

void StudyStatusPage::showText(const QString& text)
{
    clear();
    addLine(text);
}

// An empty list leaves the column blank, with neither spinner nor button.
void StudyStatusPage::showLines(const QStringList& lines)
{
    clear();
    for (const QString& line : lines)
        addLine(line);
}

QStringList StudyStatusPage::texts() const
{
    QStringList texts;
    for (const QLabel* label : m_labels)
        texts << label->text();
    return texts;
}

void StudyStatusPage::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    // Light: the page background behind shows through; dark: the plain dark page.
    if (m_dark) {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(kDarkPage));
    }
}

} // namespace qv
