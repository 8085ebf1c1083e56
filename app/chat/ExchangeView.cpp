#include "app/chat/private/ExchangeView.h"

#include "app/chat/ChatPane.h"
#include "app/chat/private/ExchangeList.h"
#include "app/chat/private/HoverBar.h"
#include "app/chat/private/MessageMenu.h"
#include "app/state/ChatControl.h"
#include "app/state/ChatFeed.h"
#include "app/state/KeyHooks.h"
#include "app/state/OverlayFlags.h"
#include "app/state/Viewers.h"
#include "app/ui/Capsule.h"
#include "app/ui/Controls.h"
#include "app/ui/DialogKeyboard.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"
#include "app/ui/WindowDragArea.h"
#include "core/agents/Agent.h"
#include "core/common/ChatCalendar.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {

// Layout of the view, in points.
constexpr double exchangeNoticeHeight = 40;
constexpr double exchangeNoticeBelow = 12;
constexpr double exchangeAreaBottom = 64;

// One agent of the header: its mark and its name on a glass capsule.
class ExchangePill final : public QWidget {
public:
    ExchangePill(Theme& theme, const AgentRoster& roster, QString id, QString name, QWidget* parent)
        : QWidget(parent), m_theme(theme), m_roster(roster), m_id(std::move(id))
    {
        setName(name);
    }
    void setName(const QString& name)
    {
        m_name = name;
        setToolTip(name);
        updateGeometry();
        update();
    }
    const QString& name() const { return m_name; }
    QSize sizeHint() const override
    {
        const Look& look = m_theme.look();
        const QFontMetricsF metrics(look.font(13, QFont::Medium));
        return {int(std::ceil(look.pt(20 + 4 + 24) + metrics.horizontalAdvance(m_name))), look.px(26)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal mark = look.pt(20);
        exchangePaintMark(painter, QRectF(0, (height() - mark) / 2, mark, mark), m_id, m_roster, look);
        const QRectF capsule(mark + look.pt(4), 0, width() - mark - look.pt(4), height());
        QPainterPath shape;
        shape.addRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), capsule.height() / 2, capsule.height() / 2);
        paintGlassSurface(painter, shape, look);
        painter.setFont(look.font(13, QFont::Medium));
        painter.setPen(look.ink());
        const QRectF words = capsule.adjusted(look.pt(12), 0, -look.pt(12), 0);
        painter.drawText(words, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(painter.font()).elidedText(m_name, Qt::ElideRight, words.width()));
    }

private:
    Theme& m_theme;
    const AgentRoster& m_roster;
    QString m_id;
    QString m_name;
};

// A symbol drawn in a fixed square, passing the pointer through.
class ExchangeGlyph final : public QWidget {
public:
    ExchangeGlyph(Theme& theme, QString symbol, double side, double frame, double opacity, QWidget* parent)
        : QWidget(parent), m_theme(theme), m_symbol(std::move(symbol)), m_side(side), m_frame(frame),
          m_opacity(opacity)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override
    {
        const int side = m_theme.look().px(m_frame);
        return {side, side};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = look.pt(m_side);
        Icons::paint(painter, QRectF(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                     m_symbol, look.ink(m_opacity));
    }

private:
    Theme& m_theme;
    QString m_symbol;
    double m_side;
    double m_frame;
    double m_opacity;
};

// "Close Chat": 12 pt ink on a grey capsule.
class ExchangeCloseButton final : public QAbstractButton {
public:
    ExchangeCloseButton(Theme& theme, QWidget* parent) : QAbstractButton(parent), m_theme(theme)
    {
        setObjectName(QStringLiteral("closeChat"));
        setText(ExchangeView::tr("Close Chat"));
        setAccessibleName(text());
        setHandCursor(this);
    }
    QSize sizeHint() const override
    {
        const Look& look = m_theme.look();
        const QFontMetricsF metrics(look.font(12));
        return {int(std::ceil(metrics.horizontalAdvance(text()) + look.pt(16))), look.px(16 + 8)};
    }

protected:
    bool hitButton(const QPoint& pos) const override
    {
        QPainterPath shape;
        Capsule::add(shape, QRectF(rect()));
        return shape.contains(QPointF(pos) + QPointF(0.5, 0.5));
    }
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        Capsule::add(shape, QRectF(rect()));
        painter.fillPath(shape, MessageActions::hoverFill(look));
        painter.setFont(look.font(12));
        painter.setPen(look.ink());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    Theme& m_theme;
};

} // namespace

// --- Header -----------------------------------------------------------------

ExchangeHeader::ExchangeHeader(Theme& theme, const AgentRoster& roster, QString agentId, QString agentName, Party peer,
                               QWidget* parent)
    : QWidget(parent), m_theme(theme), m_agentId(std::move(agentId)), m_peer(std::move(peer))
{
    setObjectName(QStringLiteral("exchangeHeader"));
    m_drag = new WindowDragArea(this);
    m_own = new ExchangePill(theme, roster, m_agentId, agentName, this);
    m_arrow = new ExchangeGlyph(theme, QStringLiteral("arrow.left.arrow.right"), 10, 12, 0.3, this);
    m_other = new ExchangePill(theme, roster, m_peer.id, m_peer.name, this);
    setAgentName(agentName);
}

void ExchangeHeader::setAgentName(const QString& name)
{
    static_cast<ExchangePill*>(m_own)->setName(name);
    setAccessibleName(tr("Agent exchange between %1 and %2").arg(name, m_peer.name));
    relayout();
}

QStringList ExchangeHeader::names() const
{
    return {static_cast<ExchangePill*>(m_own)->name(), static_cast<ExchangePill*>(m_other)->name()};
}

void ExchangeHeader::relayout()
{
    const Look& look = m_theme.look();
    m_drag->setGeometry(rect());
    int x = look.px(6);
    const int room = std::max(0, (width() - look.px(6 + 16 + 12)) / 2);
    for (QWidget* item : {m_own, m_arrow, m_other}) {
        QSize size = item->sizeHint();
        if (item != m_arrow)
            size.setWidth(std::min(size.width(), room));
        item->setGeometry(QRect(QPoint(x, (height() - size.height()) / 2), size));
        x += size.width() + look.px(8);
    }
}

void ExchangeHeader::resizeEvent(QResizeEvent*)
{
    relayout();
}

void ExchangeHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_theme.look().ground());
}

// --- Notice -----------------------------------------------------------------

ReadOnlyNotice::ReadOnlyNotice(Theme& theme, std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_theme(theme)
{
    setObjectName(QStringLiteral("readOnlyNotice"));
    setAccessibleName(tr("Read-only agent conversation"));
    m_close = new ExchangeCloseButton(theme, this);
    connect(m_close, &QAbstractButton::clicked, this, [close = std::move(close)] {
        if (close)
            close();
    });
}

QSize ReadOnlyNotice::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(400), look.px(exchangeNoticeHeight)};
}

void ReadOnlyNotice::resizeEvent(QResizeEvent*)
{
    const Look& look = m_theme.look();
    const QFontMetricsF metrics(look.font(12));
    const qreal words = look.pt(12 + 6) + metrics.horizontalAdvance(tr("This chat is view-only"));
    const QSize button = m_close->sizeHint();
    const qreal whole = words + look.pt(10) + button.width();
    const qreal left = (width() - whole) / 2;
    m_close->setGeometry(QRect(QPoint(qRound(left + words + look.pt(10)), (height() - button.height()) / 2), button));
}

void ReadOnlyNotice::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal left = m_close->x() - look.pt(10)
        - (look.pt(12 + 6) + QFontMetricsF(look.font(12)).horizontalAdvance(tr("This chat is view-only")));
    const qreal frame = look.pt(12);
    const qreal side = look.pt(10);
    const QRectF lock(left, (height() - frame) / 2, frame, frame);
    Icons::paint(painter, QRectF(lock.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), u"lock",
                 look.ink(0.4));
    painter.setFont(look.font(12));
    painter.setPen(look.ink(0.4));
    painter.drawText(QRectF(lock.right() + look.pt(6), 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                     tr("This chat is view-only"));
}

// --- View -------------------------------------------------------------------

ExchangeView::ExchangeView(ExchangeViewParts parts, ChatControl& control, QString agentId, Party peer, QWidget* parent)
    : QWidget(parent), m_parts(parts), m_control(&control), m_agentId(std::move(agentId)), m_peer(std::move(peer))
{
    setObjectName(QStringLiteral("exchangeView"));
    // A dialog over the chat: it takes the keyboard onto its messages as
    // it shows, keeps Tab inside, and gives the keyboard back to where it
    // was (the exchange's row) as it goes. Only as it shows: the chat's
    // find field may have the keyboard while the view is open.
    m_keys = new DialogKeyboard(this, tr("Agent exchange"));
    m_keys->setTakesKeyboardOnShow(false);
    // No click reaches the chat below.
    setAttribute(Qt::WA_NoMousePropagation);
    m_list = new ExchangeList(parts.list, control, this);
    m_header = new ExchangeHeader(parts.list.theme, parts.list.roster, m_agentId, agentName(), m_peer, this);
    m_notice = new ReadOnlyNotice(parts.list.theme, [this] { close(); }, this);
    m_keys->setFirst([this] { return m_list; });
    // A row clicked open is no place to type from: the composer then.
    m_keys->setFallback([this]() -> QWidget* {
        auto* pane = qobject_cast<ChatPane*>(parentWidget());
        return pane ? pane->composer() : nullptr;
    });
    AppStore& store = parts.list.store;
    // The chat's news through its feed: the control's when it follows this
    // chat, else one of the view's own.
    ChatFeed* feed = control.feed();
    if (!feed || feed->chatId() != m_agentId || feed->store() != &store)
        feed = new ChatFeed(store, m_agentId, this);
    connect(feed, &ChatFeed::transcriptChanged, this, &ExchangeView::reload);
    connect(feed, &ChatFeed::agentChanged, this, [this] { m_header->setAgentName(agentName()); });
    // Any agent's news may rename a party of the exchange.
    QWidget* viewport = m_list->viewport();
    parts.list.roster.onAgentChanged(viewport, [viewport](const QString&) { viewport->update(); });
    connect(feed, &ChatFeed::agentsChanged, this, [this] {
        m_header->setAgentName(agentName());
        m_list->viewport()->update();
    });
    parts.list.roster.onMentionNamesChanged(this, [this] { reload(); });
    connect(&parts.list.theme, &Theme::lookChanged, this, [this] {
        resizeEvent(nullptr);
        update();
    });
    reload();
    qApp->installEventFilter(this);
}

ExchangeView::~ExchangeView()
{
    qApp->removeEventFilter(this);
}

QString ExchangeView::agentName() const
{
    const Agent* agent = m_parts.list.roster.agent(m_agentId);
    return agent ? agent->name : QString();
}

void ExchangeView::reload()
{
    m_list->setRows(ExchangeRow::rows(m_parts.list.chats.transcript(m_agentId), m_agentId, agentName(), m_peer.id,
                                      ChatCalendar::current()));
}

const QList<ExchangeRow>& ExchangeView::rows() const
{
    return m_list->rows();
}

QAbstractScrollArea* ExchangeView::area() const
{
    return m_list;
}

bool ExchangeView::showsTopFade() const
{
    return m_list->topFade();
}

bool ExchangeView::showsBottomFade() const
{
    return m_list->bottomFade();
}

BarButton* ExchangeView::actionsButton() const
{
    return m_list->button();
}

std::optional<QRect> ExchangeView::bubbleRect(const QString& rowId) const
{
    const std::optional<QRect> inList = m_list->bubbleRect(rowId);
    if (!inList)
        return std::nullopt;
    return inList->translated(m_list->viewport()->mapTo(this, QPoint(0, 0)));
}

double ExchangeView::bubbleMax(double width)
{
    return std::max(0.0, std::min({(width - 30) * 0.88, 640.0, width - 112}));
}

void ExchangeView::close()
{
    // Clearing the peer may take this view down.
    QPointer<ChatControl> control = m_control;
    if (!control)
        return;
    control->setExchangePeer(std::nullopt);
    if (control)
        control->setExchangeHovered(std::nullopt);
}

bool ExchangeView::handleKey(const QKeyEvent& event)
{
    if (event.key() != Qt::Key_Escape || !m_control)
        return false;
    if (m_parts.list.viewers.shown())
        return false;
    if (m_control->findOpen() && qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        return false;
    close();
    return true;
}

bool ExchangeView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !isVisible())
        return false;
    if (static_cast<QWidget*>(watched)->window() != window())
        return false;
    // Under the window-wide overlays and a consent question the key is
    // theirs.
    const OverlayFlags& flags = m_parts.flags;
    const KeyHooks& hooks = m_parts.keys;
    if (flags.paletteShown || flags.coveringOverlayOpen() || (hooks.consentAsking && hooks.consentAsking()))
        return false;
    return handleKey(*static_cast<QKeyEvent*>(event));
}

void ExchangeView::resizeEvent(QResizeEvent*)
{
    const Look& look = m_parts.list.theme.look();
    const int header = look.px(ExchangeHeader::bandHeight);
    m_header->setGeometry(0, 0, width(), header);
    m_list->setGeometry(0, header, width(), std::max(0, height() - header - look.px(exchangeAreaBottom)));
    const int notice = look.px(exchangeNoticeHeight);
    m_notice->setGeometry(0, height() - look.px(exchangeNoticeBelow) - notice, width(), notice);
    m_header->raise();
    m_notice->raise();
}

void ExchangeView::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        m_keys->takeKeyboard();
}

void ExchangeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_parts.list.theme.look().ground());
}

// --- Peer menu --------------------------------------------------------------

void ExchangeMenu::show(const QList<Party>& parties, const AgentRoster& roster, ChatControl& control, bool dark,
                        QWidget* window)
{
    QWidget* top = window ? window->window() : QApplication::activeWindow();
    QMenu menu(top);
    menu.setTitle(QCoreApplication::translate("ExchangeMenu", "Agents in this exchange"));
    const Look look = Look::make(dark, 1.0);
    const qreal ratio = top ? top->devicePixelRatioF() : 2.0;
    const QList<Party> sorted = ExchangeRow::sortedByName(parties);
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const qreal side = 18;
        QPixmap picture(QSize(qRound(side * ratio), qRound(side * ratio)));
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            exchangePaintMark(painter, QRectF(0, 0, side, side), sorted[i].id, roster, look);
        }
        QString title = sorted[i].name;
        title.replace(u'&', QStringLiteral("&&"));
        QAction* action = menu.addAction(QIcon(picture), title);
        action->setData(int(i));
    }
    QAction* chosen = MessageMenu::run(menu, QCursor::pos());
    if (!chosen || !chosen->data().isValid())
        return;
    // The view takes the keyboard from the composer as it opens.
    control.setExchangePeer(sorted[chosen->data().toInt()]);
    control.setExchangeHovered(std::nullopt);
}

} // namespace pelmar

#include "private/moc_ExchangeView.cpp"
