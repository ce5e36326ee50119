/*
 * Shows a frameless modal dialog that covers its parent's window and draws a panel over a dimmed
 * picture of that window. The constructor builds the panel from a header, a scrolling body and the
 * wrapped actions. Showing the dialog starts watching the parent's window, and follow then takes
 * the picture, copies the geometry and has placePanel size the panel. Moves and resizes of that
 * window run follow again, while a resize of the dialog alone just places the panel. The two
 * helpers at the end make widgets for the body and the action row.
 */
#include "features/study/common/screens/web_postpone_dialog.h"

#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/dialog_look.h"
#include "core/ui/plain_text.h"
#include "features/study/common/screens/wrapping_row_layout.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

constexpr QRgb darkDivider = 0xFF3C5363;
constexpr QRgb confirmRed = 0xFFD32F2F;
constexpr QRgb plainGrey = 0xFF757575;
// Room kept between the panel and the window's edges.
constexpr int edge = 8;

QFrame* divider(QWidget* parent, bool dark)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    // name() gives "#rrggbb" without the alpha byte, so darkDivider becomes "#3c5363".
    line->setStyleSheet(QStringLiteral("background: %1;")
                            .arg(QColor::fromRgba(dark ? darkDivider : AppColors::outlineVariant).name()));
    return line;
}

} // namespace

WebPostponeDialog::WebPostponeDialog(bool dark, const QString& title, QWidget* body, const QList<QWidget*>& actions,
                                     std::function<void()> onClose, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_dark(dark)
{
    setObjectName(QStringLiteral("webPostponeDialog"));
    setWindowTitle(title);
    setModal(true);
    // It covers the window with its own dimmed snapshot.
    setProperty("paintsBackdrop", true);

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("webPostponePanel"));
    const QColor surface = dialogSurface(dark);
    const QColor text = dialogInk(dark);
    setDarkLook(this, dark);
    // The selectors use object names so that the panel's background and radius do not spread to
    // the other frames inside it, such as the dividers. The first arg call fills %1 and %2
    // together, the second fills %3.
    m_panel->setStyleSheet(QStringLiteral("QFrame#webPostponePanel { background: %1; border-radius: %3px; } "
                                          "QFrame#webPostponePanel QLabel { color: %2; } "
                                          "QFrame#webPostponePanel QScrollArea, QFrame#webPostponePanel #webPostponeBody "
                                          "{ background: transparent; }")
                               .arg(surface.name(), text.name())
                               .arg(AppTheme::em(this, 0.8)));
    auto* column = new QVBoxLayout(m_panel);
    const int pad = AppTheme::em(this, 1.2);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    // Multiplying before dividing keeps the integer fractions close: a pad of 20 gives 20 left, 15
    // above and below, and 13 right.
    header->setContentsMargins(pad, pad * 3 / 4, pad * 2 / 3, pad * 3 / 4);
    auto* titleLabel = new QLabel(title, m_panel);
    titleLabel->setObjectName(QStringLiteral("webPostponeTitle"));
    titleLabel->setWordWrap(true);
    setTextStyle(titleLabel, TextStyle::title);
    header->addWidget(titleLabel, 1);
    m_close = new QToolButton(m_panel);
    m_close->setObjectName(QStringLiteral("webPostponeClose"));
    setPlainToolTip(m_close, QStringLiteral("关闭"));
    m_close->setAccessibleName(QStringLiteral("关闭"));
    m_close->setAutoRaise(true);
    m_close->setIcon(AppIcons::icon(AppIcon::close, text));
    m_close->setEnabled(bool(onClose));
    // The button does nothing but run onClose, so closing the dialog is up to that callback.
    if (onClose)
        connect(m_close, &QToolButton::clicked, this, [onClose] { onClose(); });
    header->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(divider(m_panel, dark));

    m_scroll = new QScrollArea(m_panel);
    m_scroll->setObjectName(QStringLiteral("webPostponeScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* bodyBox = new QWidget(m_scroll);
    bodyBox->setObjectName(QStringLiteral("webPostponeBody"));
    auto* bodyLayout = new QVBoxLayout(bodyBox);
    bodyLayout->setContentsMargins(pad, pad, pad, pad);
    if (body)
        bodyLayout->addWidget(body);
    m_scroll->setWidget(bodyBox);
    column->addWidget(m_scroll, 1);
    column->addWidget(divider(m_panel, dark));

    m_actions = new QWidget(m_panel);
    m_actions->setObjectName(QStringLiteral("webPostponeActions"));
    auto* flow = new WrappingRowLayout(m_actions, Qt::AlignRight, AppTheme::em(this, 0.6));
    for (QWidget* action : actions) {
        // Entries must not be null, since each is dereferenced here; the body, in contrast, may be
        // null.
        action->setParent(m_actions);
        flow->addWidget(action);
    }
    // The padding lives in this outer box because WrappingRowLayout has zero margins and places
    // items right from the edge of its rectangle.
    auto* actionsBox = new QVBoxLayout;
    actionsBox->setContentsMargins(pad, pad * 3 / 4, pad, pad * 3 / 4);
    actionsBox->addWidget(m_actions);
    column->addLayout(actionsBox);
}

void WebPostponeDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Installing the same filter again does not double it, so showing the dialog repeatedly is
    // fine. Qt removes the filter when the dialog is destroyed.
    if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr)
        owner->installEventFilter(this);
    follow();
}

bool WebPostponeDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (parentWidget() && watched == parentWidget()->window()
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        follow();
    // The window's events are only observed here; passing on the base result lets the window
    // handle them as usual.
    return QDialog::eventFilter(watched, event);
}

void WebPostponeDialog::follow()
{
    // Without a parent there is no window to cover: the dialog keeps its own size, m_behind stays
    // null and paintEvent uses a plain background.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner) {
        placePanel();
        return;
    }
    // The page below shows dimmed around the panel; a snapshot needs no translucent window.
    m_behind = owner->grab();
    // The dialog is a window of its own and needs global coordinates; the owner's origin and size
    // leave out its title bar and frame.
    setGeometry(QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size()));
    // Called directly because setGeometry causes no resize event when the size is unchanged.
    placePanel();
    // The picture may be new even where the geometry is not, so a repaint is requested in any
    // case.
    update();
}

void WebPostponeDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placePanel();
}

void WebPostponeDialog::placePanel()
{
    const int width = std::max(0, webPostponeDialogWidth(this->width()));
    // As tall as the content needs; the body scrolls when that is more than the window holds.
    QWidget* body = m_scroll->widget();
    const int bodyWidth = width - m_scroll->frameWidth() * 2;
    // Wrapped text gets taller as the panel gets narrower, so the height is asked for at the real
    // width when the body supports that.
    const int bodyHeight = body->hasHeightForWidth() ? body->heightForWidth(bodyWidth) : body->sizeHint().height();
    // Taking the scroll area's hint out of the total leaves the header, dividers and actions,
    // measured at this width because the title and the action rows wrap.
    const int chrome = m_panel->layout()->totalHeightForWidth(width) - m_scroll->sizeHint().height();
    // With 150 for those parts, a body of 300 and a window 400 high, the wanted 450 is cut to 384
    // and the body scrolls.
    const int height = std::min(chrome + bodyHeight + m_scroll->frameWidth() * 2, this->height() - 2 * edge);
    // A window lower than 16 pixels makes the limit negative, hence the clamp to zero.
    m_panel->setGeometry((this->width() - width) / 2, edge, width, std::max(0, height));
}

void WebPostponeDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Drawing into rect() fits the picture to the dialog's current size.
    if (!m_behind.isNull())
        painter.drawPixmap(rect(), m_behind);
    else
        painter.fillRect(rect(), QColor::fromRgba(AppColors::pageBackground));
    // The shade goes over either background: black at alpha 138 of 255, about 54 percent.
    painter.fillRect(rect(), QColor(0, 0, 0, 0x8A));
}

void WebPostponeDialog::mousePressEvent(QMouseEvent* event)
{
    // A tap beside the panel closes the dialog without an answer.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        reject();
    else
        QDialog::mousePressEvent(event);
}

QWidget* webPostponeSelectBox(bool dark, const QString& label, const QStringList& labels, int current,
                              std::function<void(int index)> onChanged, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("webPostponeSelect"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(label, box);
    caption->setObjectName(QStringLiteral("webPostponeSelectLabel"));
    caption->setAlignment(Qt::AlignHCenter);
    caption->setWordWrap(true);
    setTextStyle(caption, TextStyle::body);
    column->addWidget(caption);
    auto* choice = new QComboBox(box);
    choice->setObjectName(QStringLiteral("webPostponeChoice"));
    choice->addItems(labels);
    // An index of -1, which webPostponeSelect passes when no item matches the value, leaves the
    // box without a selection.
    choice->setCurrentIndex(current);
    choice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    choice->setEnabled(bool(onChanged));
    if (dark)
        choice->setStyleSheet(QStringLiteral("QComboBox { background: #324856; color: #E4EAF1; }"));
    // activated comes only from the user's choice, not from setCurrentIndex, and also when the
    // current item is chosen again.
    if (onChanged)
        QObject::connect(choice, &QComboBox::activated, box, [onChanged](int index) { onChanged(index); });
    column->addWidget(choice, 0, Qt::AlignHCenter);
    return box;
}

QPushButton* webPostponeButton(const QString& label, std::function<void()> onPressed, bool confirm, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setObjectName(QStringLiteral("webPostponeButton"));
    // Push buttons in a dialog are auto-default, so Enter could otherwise trigger an action.
    button->setAutoDefault(false);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const QColor fill = QColor::fromRgba(confirm ? confirmRed : plainGrey);
    // Each arg call fills the lowest placeholder left, so the order of the calls must match the
    // numbers. The disabled fill is 1.5 times as bright: the grey's 117 per channel becomes about
    // 175.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: %2px; "
                                         "padding: %3px %4px; } QPushButton:disabled { background: %5; }")
                              .arg(fill.name())
                              .arg(AppTheme::em(button, 1.2))
                              .arg(AppTheme::em(button, 0.5))
                              .arg(AppTheme::em(button, 1.2))
                              .arg(fill.lighter(150).name()));
    button->setEnabled(bool(onPressed));
    if (onPressed)
        QObject::connect(button, &QPushButton::clicked, button, [onPressed] { onPressed(); });
    return button;
}

} // namespace qv
