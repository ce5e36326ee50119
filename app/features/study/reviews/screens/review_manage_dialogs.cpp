/*
 * Builds the two review-management dialogs, one for postponing cards and one for choosing a card
 * type, around a shared small model. Controls write into the model or make it emit a request
 * signal; the code that opened the dialog runs the request and reports back through setBusy and
 * setFailed. Each model change triggers a redraw that derives the enabled and visible parts from
 * the form. A form is open, busy or failed, and in the last two states the user cannot dismiss the
 * dialog.
 */
#include "features/study/reviews/screens/review_manage_dialogs.h"

#include "core/theme/app_theme.h"
#include "core/ui/circular_progress_indicator.h"
#include "features/study/reviews/controllers/postpone_hours.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QMouseEvent>
#include <QToolButton>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString kUnconfirmed = QStringLiteral("操作未确认，请重新加载学习任务后检查。");
const QString kBusyLabel = QStringLiteral("处理中…");

// A progress indicator with its text, shown while a request runs.
QWidget* progressRow(const QString& text, QWidget* parent)
{
    // The row starts hidden by an explicit call, so showing the dialog does not reveal it; a
    // redraw does that when the form is busy.
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("manageProgress"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CircularProgressIndicator(row));
    auto* label = new QLabel(text, row);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    row->hide();
    return row;
}

QLabel* failureLabel(QWidget* parent)
{
    auto* label = new QLabel(kUnconfirmed, parent);
    label->setObjectName(QStringLiteral("manageFailure"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    label->hide();
    return label;
}

void setChoiceEnabled(QWidget* select, bool enabled)
{
    // The select is a plain widget with the combo box somewhere inside, so the box is looked up by
    // type. If there is none, nothing happens.
    if (auto* box = select->findChild<QComboBox*>())
        box->setEnabled(enabled);
}

} // namespace

// --- the model --------------------------------------------------------------------------------

void ReviewManageModel::setCategory(const QString& category)
{
    m_form.category = category;
    Q_EMIT changed();
}

void ReviewManageModel::setHours(double hours)
{
    m_form.hours = hours;
    Q_EMIT changed();
}

void ReviewManageModel::setAll(bool all)
{
    m_form.all = all;
    Q_EMIT changed();
}

void ReviewManageModel::setBusy(bool busy)
{
    m_form.busy = busy;
    Q_EMIT changed();
}

void ReviewManageModel::setFailed()
{
    // Both flags change before the one signal, so a redraw never sees a form that is busy and
    // failed at once. No setter clears `failed`: it lasts until the dialog closes.
    m_form.busy = false;
    m_form.failed = true;
    Q_EMIT changed();
}

// --- postponing ---------------------------------------------------------------------------------

struct ReviewPostponeDialog::Parts {
    ReviewManageModel* model = nullptr;
    QWidget* body = nullptr;
    QWidget* hours = nullptr;
    QWidget* all = nullptr;
    QWidget* progress = nullptr;
    QLabel* failure = nullptr;
    QPushButton* reload = nullptr;
    QPushButton* confirm = nullptr;
    QPushButton* back = nullptr;

    QList<QWidget*> actions() const { return {reload, confirm, back}; }

    static std::unique_ptr<Parts> make(bool dark)
    {
        // Nothing here can refer to the dialog, which is not constructed yet. The body and the
        // model start without a parent and are attached by the constructor.
        auto parts = std::make_unique<Parts>();
        ReviewManageModel* model = parts->model = new ReviewManageModel;
        parts->body = new QWidget;
        auto* column = new QVBoxLayout(parts->body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(AppTheme::em(parts->body, 1.0));
        // The callbacks capture the model pointer and not `parts`, whose ownership moves on after
        // this function returns.
        const std::function<void(double)> chooseHours = [model](double hours) { model->setHours(hours); };
        // The current form value is passed as the initial choice, so the select and the model
        // agree from the start: 0.25 hours, and false for the other types.
        parts->hours = webPostponeSelect(dark, QStringLiteral("您想要推迟至从现在起几个小时？"), webPostponeHours(),
                                         model->form().hours, chooseHours, parts->body);
        column->addWidget(parts->hours);
        const QList<WebPostponeItem<bool>> yesNo = {{true, QStringLiteral("是")}, {false, QStringLiteral("否")}};
        const std::function<void(bool)> chooseAll = [model](bool all) { model->setAll(all); };
        parts->all = webPostponeSelect(dark, QStringLiteral("一起推迟所有其他类型的卡片？"), yesNo, model->form().all,
                                       chooseAll, parts->body);
        column->addWidget(parts->all);
        auto* note = new QLabel(QStringLiteral("请注意，只有需要您当下复习的此类卡片会被推迟，还没到复习时间的未来的卡片的学习计划不会被变动。"),
                                parts->body);
        note->setObjectName(QStringLiteral("postponeNote"));
        note->setWordWrap(true);
        column->addWidget(note);
        parts->progress = progressRow(QStringLiteral("正在推迟，请稍候…"), parts->body);
        column->addWidget(parts->progress);
        parts->failure = failureLabel(parts->body);
        column->addWidget(parts->failure);

        // The buttons only pass the wish on as a model signal. Whether a request may run is
        // decided by the receiver.
        parts->reload = webPostponeButton(QStringLiteral("重新加载学习任务"), [model] { Q_EMIT model->reloadRequested(); }, true);
        parts->reload->setObjectName(QStringLiteral("manageReload"));
        parts->confirm = webPostponeButton(QStringLiteral("确定推迟"), [model] { Q_EMIT model->confirmRequested(); }, true);
        parts->confirm->setObjectName(QStringLiteral("manageConfirm"));
        // No callback is given, because leaving needs the dialog; the constructor connects this
        // button once the dialog exists.
        parts->back = webPostponeButton(QStringLiteral("返回"), {});
        parts->back->setObjectName(QStringLiteral("manageBack"));
        return parts;
    }
};

// Delegates so that the parts are complete before the base class is initialised from them.
ReviewPostponeDialog::ReviewPostponeDialog(bool dark, const QString& categoryLabel, QWidget* parent)
    : ReviewPostponeDialog(dark, QStringLiteral("推迟所有") + categoryLabel + QStringLiteral("卡片的复习时间"),
                           Parts::make(dark), parent)
{
}

// Bases are initialised before members, so the body and the buttons are read from `parts` before
// it is moved into `m_parts`.
ReviewPostponeDialog::ReviewPostponeDialog(bool dark, const QString& title, std::unique_ptr<Parts> parts,
                                           QWidget* parent)
    : WebPostponeDialog(dark, title, parts->body, parts->actions(), {}, parent)
    , m_parts(std::move(parts))
{
    setObjectName(QStringLiteral("reviewPostponeDialog"));
    // From here on the dialog owns the model, which was created without a parent.
    m_parts->model->setParent(this);
    // "返回" and the close button leave without an answer.
    connect(m_parts->back, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    // This calls QDialog::reject directly and so passes by the override below; it therefore
    // repeats the test for a busy or failed form.
    connect(closeButton(), &QToolButton::clicked, this, [this] {
        if (!m_parts->model->form().busy && !m_parts->model->form().failed)
            QDialog::reject();
    });
    connect(m_parts->model, &ReviewManageModel::changed, this, &ReviewPostponeDialog::redraw);
    // The first pass puts the fresh widgets into the open state: progress, failure line and reload
    // hidden, confirm shown.
    redraw();
}

ReviewPostponeDialog::~ReviewPostponeDialog() = default;

ReviewManageModel* ReviewPostponeDialog::model() const
{
    return m_parts->model;
}

void ReviewPostponeDialog::redraw()
{
    const ReviewManageForm& form = m_parts->model->form();
    // Open enables everything. Busy shows the progress row and disables the buttons, with a
    // changed confirm text. Failed swaps the confirm button for the reload button and leaves the
    // choices and both ways out disabled.
    const bool open = !form.busy && !form.failed;
    setChoiceEnabled(m_parts->hours, open);
    setChoiceEnabled(m_parts->all, open);
    m_parts->progress->setVisible(form.busy);
    m_parts->failure->setVisible(form.failed);
    m_parts->reload->setVisible(form.failed);
    m_parts->confirm->setVisible(!form.failed);
    m_parts->confirm->setText(form.busy ? kBusyLabel : QStringLiteral("确定推迟"));
    m_parts->confirm->setEnabled(!form.busy);
    m_parts->back->setEnabled(open);
    closeButton()->setEnabled(open);
    // The progress and failure lines change the body's height.
    m_parts->body->layout()->invalidate();
    // The body sits inside the scroll area's own widget, so that outer layout is invalidated too,
    // after the inner one and before the panel is placed.
    bodyArea()->widget()->layout()->invalidate();
    placePanel();
}

void ReviewPostponeDialog::reject()
{
    // Escape arrives here, and is ignored while a request runs or after it failed. The caller can
    // still close the dialog, since QDialog::done does not go through reject.
    const ReviewManageForm& form = m_parts->model->form();
    if (!form.busy && !form.failed)
        WebPostponeDialog::reject();
}

// The press position and the panel geometry are both in the dialog's coordinates, so they can be
// compared directly. An accepted press outside goes no further.
void ReviewPostponeDialog::mousePressEvent(QMouseEvent* event)
{
    // A tap beside the panel leaves the dialog open.
    if (!panel()->geometry().contains(event->position().toPoint()))
        event->accept();
    else
        QDialog::mousePressEvent(event);
}

// --- the card type ------------------------------------------------------------------------------

ReviewTypeDialog::ReviewTypeDialog(bool dark, const QList<ReviewTypeOption>& options, QWidget* parent)
    : StudyAlertDialog(dark, QStringLiteral("选择复习卡片类型"), parent)
    , m_model(new ReviewManageModel(this))
{
    setObjectName(QStringLiteral("reviewTypeDialog"));
    m_choice = new QComboBox(this);
    m_choice->setObjectName(QStringLiteral("reviewTypeChoice"));
    // The visible label and the card type are stored together, so the later lookups work by type
    // and not by text.
    for (const ReviewTypeOption& option : options)
        m_choice->addItem(option.label, option.cardType);
    m_choice->setCurrentIndex(std::max(0, m_choice->findData(m_model->form().category)));
    if (dark)
        m_choice->setStyleSheet(QStringLiteral("QComboBox { background: #324856; color: #E4EAF1; }"));
    // `activated` fires for a choice by the user and not for the setCurrentIndex above, so
    // building the box writes nothing into the model.
    connect(m_choice, &QComboBox::activated, this,
            [this](int index) { m_model->setCategory(m_choice->itemData(index).toString()); });
    bodyLayout()->addWidget(m_choice);
    m_progress = progressRow(QStringLiteral("正在切换类别，请稍候…"), this);
    bodyLayout()->addWidget(m_progress);
    m_failure = failureLabel(this);
    bodyLayout()->addWidget(m_failure);

    m_back = makeAction(QStringLiteral("返回"), QStringLiteral("manageBack"), ActionKind::plain);
    m_automatic = makeAction(QStringLiteral("恢复自动学习"), QStringLiteral("manageAutomatic"), ActionKind::plain);
    m_reload = makeAction(QStringLiteral("重新加载学习任务"), QStringLiteral("manageReload"), ActionKind::danger);
    m_confirm = makeAction(QStringLiteral("只复习该类卡片"), QStringLiteral("manageConfirm"), ActionKind::danger);
    connect(m_back, &QPushButton::clicked, this, &QDialog::reject);
    // These three connect a click straight to a model signal, so the dialog needs no handlers of
    // its own for them.
    connect(m_automatic, &QPushButton::clicked, m_model, &ReviewManageModel::automaticRequested);
    connect(m_reload, &QPushButton::clicked, m_model, &ReviewManageModel::reloadRequested);
    connect(m_confirm, &QPushButton::clicked, m_model, &ReviewManageModel::confirmRequested);
    // Passed as a function because the answer changes with the form while the dialog is open.
    setClosable([this] { return !m_model->form().busy && !m_model->form().failed; });
    connect(m_model, &ReviewManageModel::changed, this, &ReviewTypeDialog::redraw);
    redraw();
}

void ReviewTypeDialog::redraw()
{
    const ReviewManageForm& form = m_model->form();
    // The same three states as in the postpone dialog, with one more button: the return to
    // automatic learning is disabled while busy and hidden after a failure.
    const bool open = !form.busy && !form.failed;
    m_choice->setEnabled(open);
    m_progress->setVisible(form.busy);
    m_failure->setVisible(form.failed);
    m_back->setEnabled(open);
    m_automatic->setVisible(!form.failed);
    m_automatic->setEnabled(!form.busy);
    m_reload->setVisible(form.failed);
    m_confirm->setVisible(!form.failed);
    m_confirm->setText(form.busy ? kBusyLabel : QStringLiteral("只复习该类卡片"));
    m_confirm->setEnabled(!form.busy);
    // The constructor also calls this, before the dialog is shown; the body is refitted only once
    // it is visible.
    if (isVisible())
        fitBody();
}

} // namespace qv
