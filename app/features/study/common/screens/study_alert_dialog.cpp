/*
 * Builds the common frame of the flashcard alerts: a heading, a scrolling body column and a row of
 * actions, stacked in one layout. Callers fill the body and add actions after construction, so the
 * size is worked out by fitBody when the dialog is shown, and again whenever a caller asks for it
 * after changing the body. Closing by the user passes through reject(), which a caller can hold
 * back.
 */
#include "features/study/common/screens/study_alert_dialog.h"

#include "core/theme/app_theme.h"
#include "core/ui/dialog_look.h"
#include "features/study/common/screens/web_postpone_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

StudyAlertDialog::StudyAlertDialog(bool dark, const QString& title, QWidget* parent)
    : QDialog(parent)
    , m_dark(dark)
{
    setObjectName(QStringLiteral("studyAlertDialog"));
    setWindowTitle(title);
    setModal(true);
    const QColor surface = dialogSurface(dark);
    const QColor text = dialogInk(dark);
    setDarkLook(this, dark);
    // By a property: the dialogs built on this one name themselves.
    setProperty("studyAlert", true);
    // The property is set before the sheet because Qt does not match property selectors again by
    // itself when a property changes later.
    setStyleSheet(QStringLiteral("QDialog[studyAlert=\"true\"] { background: %1; } "
                                 "QLabel, QCheckBox { color: %2; } "
                                 "QScrollArea, #studyAlertBody { background: transparent; }")
                      .arg(surface.name(), text.name()));

    auto* column = new QVBoxLayout(this);
    const int pad = AppTheme::em(this, 1.5);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(AppTheme::em(this, 1.0));
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("studyAlertTitle"));
    heading->setWordWrap(true);
    setTextStyle(heading, TextStyle::title);
    column->addWidget(heading);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("studyAlertScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(m_scroll);
    body->setObjectName(QStringLiteral("studyAlertBody"));
    m_bodyLayout = new QVBoxLayout(body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(AppTheme::em(this, 0.8));
    m_scroll->setWidget(body);
    column->addWidget(m_scroll, 1);

    m_actions = new QHBoxLayout;
    m_actions->setSpacing(AppTheme::em(this, 0.6));
    // The stretch comes first and takes the free width, which pushes the actions added after it to
    // the right end.
    m_actions->addStretch(1);
    column->addLayout(m_actions);

    setMinimumWidth(AppTheme::em(this, 28));
    setMaximumWidth(AppTheme::em(this, 40));
}

QLabel* StudyAlertDialog::addText(const QString& text, const QString& objectName)
{
    auto* label = new QLabel(text, m_scroll->widget());
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextStyle(label, TextStyle::body);
    m_bodyLayout->addWidget(label);
    return label;
}

void StudyAlertDialog::addAction(QWidget* action)
{
    action->setParent(this);
    m_actions->addWidget(action);
}

QPushButton* StudyAlertDialog::makeAction(const QString& text, const QString& objectName, ActionKind kind)
{
    QPushButton* button = nullptr;
    if (kind == ActionKind::danger) {
        // The red of the postpone dialogs' confirmations; enabled here, connected by the caller.
        button = webPostponeButton(text, {}, true, this);
        button->setEnabled(true);
    } else {
        button = new QPushButton(text, this);
        setButtonStyle(button, ButtonStyle::text);
        if (m_dark)
            button->setStyleSheet(QStringLiteral("QPushButton { color: #9FD8E3; } QPushButton:disabled { color: #6B7F8C; }"));
    }
    button->setObjectName(objectName);
    // Push buttons in a QDialog are auto-default at first, so without this Enter in a body field
    // could press an action.
    button->setAutoDefault(false);
    addAction(button);
    return button;
}

void StudyAlertDialog::showEvent(QShowEvent* event)
{
    fitBody();
    QDialog::showEvent(event);
}

void StudyAlertDialog::fitBody()
{
    // As tall as the body needs, up to what the window below leaves; beyond that it scrolls.
    QWidget* body = m_scroll->widget();
    // Drops the cached size hints, which may date from before lines were added, shown or hidden.
    body->layout()->invalidate();
    // Before the first layout the viewport can be narrower than it will be, which would make
    // wrapped text seem too tall. The minimum width less both paddings is the floor: 448 and 24
    // give 400.
    const int width = std::max(m_scroll->viewport()->width(), minimumWidth() - 2 * AppTheme::em(this, 1.5));
    const int needed = body->hasHeightForWidth() ? body->heightForWidth(width) : body->sizeHint().height();
    const QWidget* below = parentWidget() ? parentWidget()->window() : nullptr;
    // No wider than the window below (less a margin) on a narrow one.
    if (below)
        setMinimumWidth(std::min(AppTheme::em(this, 28), std::max(0, below->width() - 16)));
    // Two thirds of the window's height is the limit: with 600 the room is 400, so a body needing
    // 500 gets 400 and scrolls, and one needing 250 gets 250. Without a parent there is no limit.
    const int room = below ? below->height() * 2 / 3 : needed;
    m_scroll->setMinimumHeight(std::min(needed, room));
    adjustSize();
}

void StudyAlertDialog::reject()
{
    // QDialog sends both Escape and the window's close through reject(), so this one check covers
    // them; with no function set, the dialog closes.
    if (m_closable && !m_closable())
        return;
    QDialog::reject();
}

} // namespace qv
