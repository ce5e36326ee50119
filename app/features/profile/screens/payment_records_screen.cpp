/*
 * Shows the payment transactions as a table or as cards, with a progress circle, a retry button or
 * an empty notice in their place when there is nothing to list. The first show starts refresh,
 * which sets the state and launches load; the reply sets the state again, and render rebuilds the
 * body from it. Each load carries a generation number, so only the newest one may change the page.
 * The layout follows the page width, and a resize rebuilds the body only when it crosses the table
 * limit.
 */
#include "features/profile/screens/payment_records_screen.h"

#include "core/async.h"
#include "core/routing/page_guard.h"
#include "core/routing/router.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/plain_scroll_area.h"
#include "features/profile/models/payment_values.h"
#include "features/profile/screens/profile_page_frame.h"
#include "features/profile/services/records_service.h"
#include "shared/widgets/app_background.h"
#include "core/ui/zoomed_length.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr int kMaxWidth = 1200;

} // namespace

PaymentRecordsScreen::PaymentRecordsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("paymentRecordsScreen"));
    const ProfilePageFrame frame = buildProfilePage(this, QStringLiteral("支付记录"));
    connect(frame.refresh, &QToolButton::clicked, this, &PaymentRecordsScreen::refresh);
    QWidget* page = frame.content;
    QVBoxLayout* column = frame.column;

    m_content = new QWidget(page);
    m_content->setMaximumWidth(kMaxWidth);
    // The content has the only stretch, so it takes the width up to its cap and the two spacers
    // share the rest: 1400 available leaves 100 on each side.
    auto* centre = new QHBoxLayout;
    centre->addStretch(0);
    centre->addWidget(m_content, 1);
    centre->addStretch(0);
    column->addLayout(centre, 1);
    m_bodyLayout = new QVBoxLayout(m_content);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    // The state starts as loading, so the progress circle is in place before the first load
    // begins.
    render();
}

void PaymentRecordsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A page can be shown many times, for instance after being covered by another; only the first
    // show loads.
    if (m_started)
        return;
    m_started = true;
    refresh();
}

// Compares the layout the width calls for with the one shown. From 1000 to 1100 nothing is
// rebuilt; from 1000 to 899 the table gives way to cards.
void PaymentRecordsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The available width is the page's, less nothing: the content is only capped at 1200.
    if (m_state == LoadState::loaded && !m_transactions.isEmpty() && (width() >= tableWidth) != m_table)
        render();
}

void PaymentRecordsScreen::refresh()
{
    // Outdates the loads still running. If load 1 answers after a second refresh, it finds
    // m_generation at 2 and drops its reply.
    const int generation = ++m_generation;
    m_state = LoadState::loading;
    render();
    fireAndForget(load(generation), "payment records load");
}

QCoro::Task<void> PaymentRecordsScreen::load(int generation)
{
    const PageGuard guard(this);
    // Stays empty when the request throws, which keeps a failure apart from a reply with no
    // transactions.
    std::optional<QList<Json>> loaded;
    try {
        loaded = co_await RecordsService::paymentRecords();
    } catch (...) {
        // Runs before the guard is tested, so it must not touch the page's members.
        qDebug().noquote() << "qv: payment records:" << describeError(std::current_exception());
    }
    // A reply for a page that is gone, or overtaken by a newer load, is dropped.
    if (!guard || generation != m_generation)
        co_return;
    m_state = loaded ? LoadState::loaded : LoadState::failed;
    // A failed load also drops the transactions of an earlier one.
    m_transactions = loaded.value_or(QList<Json>());
    render();
}

void PaymentRecordsScreen::render()
{
    if (m_body) {
        // The retry button sits in this body, and its click leads here through refresh. Deleting
        // the body at once would destroy the button during its own signal, so it is hidden now and
        // deleted from the event loop.
        m_body->hide();
        m_body->deleteLater();
    }
    // Only the table branch sets this again, so it stays false for the circle, the retry button,
    // the empty notice and the cards.
    m_table = false;
    switch (m_state) {
    case LoadState::loading:
        m_body = centredBox(new CircularProgressIndicator);
        break;
    case LoadState::failed: {
        QPushButton* button = retryButton(QStringLiteral("支付记录加载失败，点击重试"));
        connect(button, &QPushButton::clicked, this, &PaymentRecordsScreen::refresh);
        m_body = centredBox(button);
        break;
    }
    case LoadState::loaded:
        if (m_transactions.isEmpty()) {
            auto* none = new QLabel(QStringLiteral("暂无支付记录"));
            none->setObjectName(QStringLiteral("emptyText"));
            setTextStyle(none, TextStyle::body);
            m_body = centredBox(none);
        } else if (width() >= tableWidth) {
            // The width tested is the page's, as in resizeEvent; both must use the same limit or a
            // resize would miss the change. Exactly 900 already gives the table.
            m_table = true;
            m_body = table();
        } else {
            m_body = cards();
        }
        break;
    }
    m_bodyLayout->addWidget(m_body);
    m_body->show();
}

QWidget* PaymentRecordsScreen::table()
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 16, 16, 16);
    const QStringList labels = PaymentValues::columnLabels();
    auto* grid = new QTableWidget(int(m_transactions.size()), int(labels.size()), box);
    grid->setObjectName(QStringLiteral("paymentTable"));
    grid->setHorizontalHeaderLabels(labels);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Columns are as wide as their contents, and the last isn't stretched; when they don't fit
    // together, the table scrolls sideways.
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->setShowGrid(false);
    grid->setStyleSheet(QStringLiteral("QTableWidget::item { padding: 8px 16px; } "
                                       "QHeaderView::section { padding: 8px 16px; font-weight: 600; }"));
    for (int r = 0; r < m_transactions.size(); ++r) {
        // The values must come in the order of the column labels, as both are matched by position
        // alone.
        const QStringList values = PaymentValues::values(m_transactions[r]);
        for (int c = 0; c < values.size(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(values[c]));
    }
    layout->addWidget(grid);
    return box;
}

QWidget* PaymentRecordsScreen::cards()
{
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    const QStringList labels = PaymentValues::columnLabels();
    for (const Json& transaction : std::as_const(m_transactions)) {
        auto* frame = new QFrame(list);
        frame->setObjectName(QStringLiteral("paymentCard"));
        setSurface(frame, Surface::card);
        auto* lines = new QVBoxLayout(frame);
        lines->setContentsMargins(16, 16, 16, 16);
        lines->setSpacing(0);
        const QStringList values = PaymentValues::values(transaction);
        // Runs over the labels, so each card has the same lines; value(i) gives a blank where a
        // transaction has fewer values.
        for (int i = 0; i < labels.size(); ++i) {
            auto* line = new QHBoxLayout;
            line->setContentsMargins(0, 7, 0, 7);
            auto* name = new QLabel(labels[i], frame);
            // The names share one fixed width, so the values start at the same place on each line.
            followZoom(name, [name] { name->setFixedWidth(zoomed(92)); });
            setTextStyle(name, TextStyle::caption);
            auto* value = new QLabel(values.value(i), frame);
            value->setObjectName(QStringLiteral("paymentValue"));
            value->setTextFormat(Qt::PlainText);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setWordWrap(true);
            setTextStyle(value, TextStyle::body);
            line->addWidget(name);
            line->addWidget(value, 1);
            lines->addLayout(line);
        }
        column->addWidget(frame);
    }
    // Keeps a short list at the top instead of spreading the cards over the height.
    column->addStretch(1);
    return plainScrollArea(nullptr, list);
}

} // namespace qv
