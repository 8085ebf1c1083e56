#include "app/network/NetworkCards.h"

#include "app/kit/AgentMark.h"
#include "app/network/private/ExchangeCard.h"
#include "app/network/private/NetworkPaint.h"
#include "app/state/SidebarState.h"
#include "app/state/WindowState.h"
#include "app/ui/Icons.h"
#include "app/ui/PlainTip.h"
#include "app/ui/Theme.h"
#include "core/agents/AgentNetwork.h"
#include "core/agents/Preview.h"
#include "core/base/Clock.h"
#include "core/common/ChatCalendar.h"
#include "core/common/DateWording.h"
#include "core/common/L10n.h"
#include "core/sidebar/SidebarShown.h"
#include "core/store/AgentRoster.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace pelmar {

namespace {

constexpr double networkCardWidth = 312;
constexpr double networkCardTop = 8;
constexpr double networkCardTrailing = 12;
constexpr double networkCardRadius = 14;
// The shadow falls 8 points down and fades out over 7 points either side
// of that offset outline.
constexpr double networkCardShadowDrop = 8;
constexpr double networkCardShadowFade = 7;

QLabel* networkCardText(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(true);
    setInk(label, colour);
    return label;
}

void networkCardClear(QVBoxLayout* column)
{
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        if (QLayout* layout = item->layout()) {
            while (QLayoutItem* inner = layout->takeAt(0)) {
                if (QWidget* widget = inner->widget()) {
                    widget->hide();
                    widget->deleteLater();
                }
                delete inner;
            }
        }
        delete item;
    }
}

// A label over its content, 6 points apart.
QVBoxLayout* networkCardSection(QLabel* label, QWidget* content)
{
    auto* section = new QVBoxLayout;
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(6);
    section->addWidget(label);
    section->addWidget(content);
    return section;
}

// The close button of a card: "xmark" in ink at 0.6, 16 points square,
// with 8 points around it that click too.
class NetworkCardClose final : public HandButton {
public:
    NetworkCardClose(const Look& look, QWidget* parent) : HandButton(parent), m_look(look)
    {
        setToolTip(L10n::string("Close details"));
        setAccessibleName(L10n::string("Close details"));
        setFixedSize(look.px(32), look.px(32));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = m_look.pt(10);
        const QRectF box(rect().center().x() - side / 2 + 0.5, rect().center().y() - side / 2 + 0.5, side, side);
        Icons::paint(painter, box, u"xmark", m_look.ink(0.6));
    }

private:
    Look m_look;
};

// Two pictures overlapping by 10 points, each on a ring of the card fill.
class NetworkPairMarks final : public QWidget {
public:
    NetworkPairMarks(Agent first, Agent second, QList<Agent> roster, const Look& look, QWidget* parent)
        : QWidget(parent), m_first(std::move(first)), m_second(std::move(second)), m_roster(std::move(roster)),
          m_look(look)
    {
        setFixedSize(look.px(36 + 36 - 10 + 5), look.px(36 + 5));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = m_look.pt(36);
        const double ring = m_look.pt(2.5);
        for (int i = 0; i < 2; ++i) {
            const QRectF box(ring + i * (side - m_look.pt(10)), ring, side, side);
            painter.setPen(Qt::NoPen);
            painter.setBrush(chartCardFill(m_look));
            painter.drawEllipse(box.adjusted(-ring, -ring, ring, ring));
            AgentMark::paint(painter, box, i == 0 ? m_first : m_second, m_roster, m_look);
        }
    }

private:
    Agent m_first;
    Agent m_second;
    QList<Agent> m_roster;
    Look m_look;
};

} // namespace

void clearChartBackground(QWidget* widget)
{
    widget->setAutoFillBackground(false);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::transparent);
    palette.setColor(QPalette::Base, Qt::transparent);
    widget->setPalette(palette);
}

QColor chartCardFill(const Look& look)
{
    return look.panelFill();
}

void openFromChart(const QString& id, WindowState& window, SidebarState& sidebar, AppStore& store)
{
    SidebarSelection selection = sidebar.selection();
    selection.reset(id);
    sidebar.setSelection(selection);
    window.select(id, store);
    window.countOpened();
    Q_EMIT window.composerFocus();
}

QLabel* chartLabel(const QString& text, const Look& look, QWidget* parent)
{
    QFont font = look.font(11, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, look.pt(0.66));
    QLabel* label = networkCardText(text.toUpper(), font, look.ink(0.3), parent);
    label->setWordWrap(false);
    return label;
}

// --- ChartBodyText ----------------------------------------------------------

ChartBodyText::ChartBodyText(QString text, const Look& look, std::optional<int> maxLines, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_look(look), m_maxLines(maxLines)
{
    setFont(look.font(12));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(m_text);
}

QStringList ChartBodyText::lines(int width) const
{
    QStringList result;
    if (width <= 0)
        return result;
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        result.append(m_text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    for (QString& line : result)
        while (line.endsWith(u'\n') || line.endsWith(QChar::LineSeparator))
            line.chop(1);
    if (m_maxLines && result.size() > *m_maxLines) {
        result = result.mid(0, *m_maxLines);
        const QFontMetricsF metrics(font());
        result.last() = metrics.elidedText(result.last() + QStringLiteral("…"), Qt::ElideRight, width);
    }
    return result;
}

int ChartBodyText::heightForWidth(int width) const
{
    const qsizetype count = lines(width).size();
    return int(std::ceil(count * m_look.pt(16)));
}

QSize ChartBodyText::sizeHint() const
{
    const int w = m_look.px(networkCardWidth - 32);
    return {w, heightForWidth(w)};
}

QSize ChartBodyText::minimumSizeHint() const
{
    return {0, heightForWidth(width() > 0 ? width() : m_look.px(networkCardWidth - 32))};
}

void ChartBodyText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_look.ink(0.6));
    const double lineHeight = m_look.pt(16);
    double y = 0;
    for (const QString& line : lines(width())) {
        painter.drawText(QRectF(0, y, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

// --- ChartButton ------------------------------------------------------------

ChartButton::ChartButton(const QString& title, const Look& look, QWidget* parent) : HandButton(parent), m_look(look)
{
    setText(title);
    setFont(look.font(13));
    setAccessibleName(title);
    setFixedSize(sizeHint());
}

QSize ChartButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(text()) + m_look.pt(8))), m_look.px(20)};
}

void ChartButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double opacity = m_hovering ? (m_look.dark ? 0.32 : 0.17) : (m_look.dark ? 0.173 : 0.09);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Look::grey(119, opacity));
    painter.drawRoundedRect(QRectF(rect()), m_look.pt(4), m_look.pt(4));
    painter.setPen(m_look.ink(1.0));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void ChartButton::enterEvent(QEnterEvent* event)
{
    HandButton::enterEvent(event);
    m_hovering = true;
    update();
}

void ChartButton::leaveEvent(QEvent* event)
{
    HandButton::leaveEvent(event);
    m_hovering = false;
    update();
}

// --- ChartMemberMarks -------------------------------------------------------

ChartMemberMarks::ChartMemberMarks(QList<Agent> members, const QList<Agent>& roster, const Look& look,
                                   QWidget* parent)
    : QWidget(parent), m_members(std::move(members)), m_roster(roster), m_look(look),
      m_more(AgentNetwork::overflowLabel(m_members.size()))
{
    setFont(look.font(12));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

qsizetype ChartMemberMarks::marks() const
{
    return std::min<qsizetype>(m_members.size(), AgentNetwork::maxListed);
}

int ChartMemberMarks::columns(int width) const
{
    return std::max(1, int((width + m_look.pt(6)) / m_look.pt(34)));
}

QRectF ChartMemberMarks::cellRect(int index, int width) const
{
    const int perRow = columns(width);
    const int row = index / perRow;
    const int column = index % perRow;
    return {column * m_look.pt(34), row * m_look.pt(33 + 6), m_look.pt(28), m_look.pt(33)};
}

int ChartMemberMarks::heightForWidth(int width) const
{
    const qsizetype cells = marks() + (m_more ? 1 : 0);
    if (cells == 0)
        return 0;
    const int perRow = columns(width);
    const qsizetype rows = (cells + perRow - 1) / perRow;
    return int(std::ceil(rows * m_look.pt(33) + (rows - 1) * m_look.pt(6)));
}

QSize ChartMemberMarks::sizeHint() const
{
    const int w = m_look.px(networkCardWidth - 32);
    return {w, heightForWidth(w)};
}

QSize ChartMemberMarks::minimumSizeHint() const
{
    return {0, heightForWidth(width() > 0 ? width() : m_look.px(networkCardWidth - 32))};
}

bool ChartMemberMarks::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (qsizetype i = 0; i < marks(); ++i) {
            if (cellRect(int(i), width()).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), plainToolTip(m_members[i].name), this);
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void ChartMemberMarks::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (qsizetype i = 0; i < marks(); ++i) {
        const QRectF cell = cellRect(int(i), width());
        const QRectF mark(cell.left(), cell.center().y() - cell.width() / 2, cell.width(), cell.width());
        AgentMark::paint(painter, mark, m_members[i], m_roster, m_look);
    }
    if (m_more) {
        const QRectF cell = cellRect(int(marks()), width());
        painter.setFont(font());
        painter.setPen(m_look.ink(0.4));
        painter.drawText(cell.adjusted(0, 0, m_look.pt(20), 0), Qt::AlignLeft | Qt::AlignVCenter, *m_more);
    }
}

// --- NodeMarkView, PairHead ---------------------------------------------------

NodeMarkView::NodeMarkView(Agent agent, QList<Agent> roster, double size, const Look& look, QWidget* parent)
    : QWidget(parent), m_agent(std::move(agent)), m_roster(std::move(roster)), m_size(size), m_look(look)
{
    // Room for the status dot's halo past the picture's edge.
    setFixedSize(look.px(size + 6), look.px(size + 6));
}

void NodeMarkView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(m_look.scale, m_look.scale);
    const Look unit = Look::make(m_look.dark, 1.0, m_look.generation);
    NodeMark::paint(painter, QRectF(0, 0, m_size, m_size), m_agent, m_roster, unit, chartCardFill(m_look));
}

PairHead::PairHead(const Agent& first, const Agent& second, const QList<Agent>& roster, const QString& caption,
                   bool live, const Look& look, QWidget* parent)
    : QWidget(parent), m_look(look)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(look.px(8));
    column->addWidget(new NetworkPairMarks(first, second, roster, look, this), 0, Qt::AlignHCenter);
    m_title = networkCardText(AgentNetwork::pairTitle(first.name, second.name), look.font(13, QFont::Medium),
                              look.ink(1.0), this);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setAccessibleDescription(QStringLiteral("heading"));
    column->addWidget(m_title);
    m_caption = networkCardText(caption, look.font(11), look.ink(0.4), this);
    m_caption->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_caption);
    setCaption(caption, live);
}

QString PairHead::title() const
{
    return m_title->text();
}

QString PairHead::caption() const
{
    return m_caption->text();
}

void PairHead::setCaption(const QString& caption, bool live)
{
    m_live = live;
    m_caption->setText(caption);
    setInk(m_caption, live ? m_look.success() : m_look.ink(0.4));
}

// --- AgentCard ----------------------------------------------------------------

AgentCard::AgentCard(NetworkModels models, QString id, QWidget* parent)
    : ChartCardContent(parent), m_models(models), m_id(std::move(id))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(models.theme.look().px(14));
}

bool AgentCard::refresh(double)
{
    const AgentRoster& store = m_models.roster;
    const Agent* agent = store.agent(m_id);
    if (!agent)
        return false;
    QList<Agent> members = agent->isGroup ? store.members(*agent) : QList<Agent>();
    if (m_agent && *m_agent == *agent && members == m_members)
        return true;
    m_agent = *agent;
    m_members = std::move(members);
    rebuild();
    return true;
}

void AgentCard::rebuild()
{
    networkCardClear(m_column);
    m_open = nullptr;
    m_marks = nullptr;
    const Look look = m_models.theme.look();
    const Agent& agent = *m_agent;
    const QList<Agent>& roster = m_models.roster.agents();

    // Head: picture, name, status.
    auto* head = new QVBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(look.px(8));
    head->addWidget(new NodeMarkView(agent, roster, 72, look, this), 0, Qt::AlignHCenter);
    QLabel* name = networkCardText(agent.name, look.font(13, QFont::Medium), look.ink(1.0), this);
    name->setAlignment(Qt::AlignHCenter);
    name->setObjectName(QStringLiteral("agentCardName"));
    head->addWidget(name);
    const AgentNetwork::Label state = AgentNetwork::stateLabel(agent);
    QLabel* status = networkCardText(state.text, look.font(11), state.busy ? look.success() : look.ink(0.4), this);
    status->setAlignment(Qt::AlignHCenter);
    head->addWidget(status);
    m_column->addLayout(head);

    const QString about = agent.displayDescription().trimmed();
    if (!about.isEmpty())
        m_column->addLayout(networkCardSection(chartLabel(L10n::string("About"), look, this),
                                               new ChartBodyText(about, look, 5, this)));

    if (agent.isGroup) {
        m_marks = new ChartMemberMarks(m_members, roster, look, this);
        m_column->addLayout(networkCardSection(
            chartLabel(AgentNetwork::memberCount(agent.memberIds.size()), look, this), m_marks));
    }

    if (agent.lastEntry) {
        const std::optional<QString> line = Preview::lastEntryLine(*agent.lastEntry);
        if (line && !line->isEmpty()) {
            auto* section = networkCardSection(chartLabel(L10n::string("Last activity"), look, this),
                                               new ChartBodyText(*line, look, std::nullopt, this));
            if (const std::optional<double> time = activityTime(agent)) {
                const QString stamp = recentTimeLabel(QDateTime::fromMSecsSinceEpoch(qint64(*time), Qt::UTC),
                                                      m_models.clock.now(), ChatCalendar::current(),
                                                      clockLocale());
                QLabel* when = networkCardText(stamp, look.font(11), look.ink(0.3), this);
                when->setObjectName(QStringLiteral("agentCardTime"));
                section->addWidget(when);
            }
            m_column->addLayout(section);
        }
    }

    m_open = new ChartButton(agent.isGroup ? L10n::string("Open room") : L10n::string("Open chat"), look, this);
    const QString id = agent.id;
    connect(m_open, &QAbstractButton::clicked, this, [this, id] {
        openFromChart(id, m_models.window, m_models.sidebar, m_models.store);
    });
    m_column->addWidget(m_open, 0, Qt::AlignLeft);
    m_column->addStretch(1);
}

std::optional<double> AgentCard::activityTime(const Agent& agent)
{
    const double time = agent.lastActivityAt ? *agent.lastActivityAt : agent.updatedAt.value_or(0);
    if (!(time > 0) || !std::isfinite(time))
        return std::nullopt;
    return time;
}

QStringList AgentCard::texts() const
{
    QStringList result;
    for (const QObject* child : children()) {
        if (const auto* label = qobject_cast<const QLabel*>(child); label && !label->isHidden())
            result.append(label->text());
        else if (const auto* body = qobject_cast<const ChartBodyText*>(child); body && !body->isHidden())
            result.append(body->text());
    }
    return result;
}

// --- MembershipCard -----------------------------------------------------------

MembershipCard::MembershipCard(NetworkModels models, QString groupId, QString memberId, QWidget* parent)
    : ChartCardContent(parent), m_models(models), m_groupId(std::move(groupId)), m_memberId(std::move(memberId))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(models.theme.look().px(14));
}

bool MembershipCard::refresh(double)
{
    const AgentRoster& store = m_models.roster;
    const Agent* group = store.agent(m_groupId);
    const Agent* member = store.agent(m_memberId);
    if (!group || !member)
        return false;
    QList<Agent> members = store.members(*group);
    if (m_group && *m_group == *group && *m_member == *member && members == m_members)
        return true;
    m_group = *group;
    m_member = *member;
    m_members = std::move(members);
    rebuild();
    return true;
}

void MembershipCard::rebuild()
{
    networkCardClear(m_column);
    const Look look = m_models.theme.look();
    const QList<Agent>& roster = m_models.roster.agents();
    const Agent& group = *m_group;
    m_head = new PairHead(group, *m_member, roster,
                          AgentNetwork::edgeTitle(AgentNetwork::EdgeKind::membership, group.name, m_member->name),
                          false, look, this);
    m_column->addWidget(m_head);
    m_marks = new ChartMemberMarks(m_members, roster, look, this);
    m_column->addLayout(
        networkCardSection(chartLabel(AgentNetwork::memberCount(group.memberIds.size()), look, this), m_marks));
    m_open = new ChartButton(L10n::string("Open room"), look, this);
    const QString id = group.id;
    connect(m_open, &QAbstractButton::clicked, this, [this, id] {
        openFromChart(id, m_models.window, m_models.sidebar, m_models.store);
    });
    m_column->addWidget(m_open, 0, Qt::AlignLeft);
    m_column->addStretch(1);
}

// --- NetworkCard --------------------------------------------------------------

NetworkCard* NetworkCard::make(NetworkModels models, const NetworkPick& pick, double clockMs,
                               std::function<void()> close, QWidget* parent)
{
    ChartCardContent* content = nullptr;
    bool scrolls = true;
    if (pick.kind == NetworkPick::Kind::agent) {
        content = new AgentCard(models, pick.id, nullptr);
    } else if (pick.edge.kind == AgentNetwork::EdgeKind::membership) {
        content = new MembershipCard(models, pick.edge.sourceId, pick.edge.targetId, nullptr);
    } else {
        content = new ExchangeCard(models.roster, models.service, models.theme, models.clock, pick.edge, nullptr);
        scrolls = false;
    }
    if (!content->refresh(clockMs)) {
        delete content;
        return nullptr;
    }
    return new NetworkCard(models.theme, scrolls, std::move(close), content, parent);
}

NetworkCard::NetworkCard(Theme& theme, bool scrolls, std::function<void()> close, ChartCardContent* content,
                         QWidget* parent)
    : QWidget(parent), m_theme(theme), m_scrolls(scrolls), m_close(std::move(close)), m_content(content)
{
    setObjectName(QStringLiteral("networkCard"));
    setAccessibleName(L10n::string("Org chart details"));
    const Look look = theme.look();
    // The body: the content padded 20 above and 16 elsewhere.
    m_body = new QWidget;
    m_body->setAttribute(Qt::WA_TranslucentBackground);
    auto* padding = new QVBoxLayout(m_body);
    padding->setContentsMargins(look.px(16), look.px(20), look.px(16), look.px(16));
    padding->setSpacing(0);
    padding->addWidget(content);
    if (scrolls) {
        m_area = new QScrollArea(this);
        m_area->setFrameShape(QFrame::NoFrame);
        m_area->setWidgetResizable(true);
        m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_area->setWidget(m_body);
        clearChartBackground(m_area);
        clearChartBackground(m_area->viewport());
        clearChartBackground(m_body);
    } else {
        m_body->setParent(this);
    }
    auto* button = new NetworkCardClose(look, this);
    connect(button, &QAbstractButton::clicked, this, [this] {
        if (m_close)
            m_close();
    });
    m_closeButton = button;
}

QRect NetworkCard::panel() const
{
    const Look look = m_theme.look();
    return QRect(0, look.px(networkCardTop), look.px(networkCardWidth),
                 std::max(0, height() - 2 * look.px(networkCardTop)));
}

void NetworkCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QRect box = panel();
    if (m_area)
        m_area->setGeometry(box);
    else
        m_body->setGeometry(box);
    m_closeButton->move(box.right() + 1 - m_closeButton->width(), box.top());
    m_closeButton->raise();
}

void NetworkCard::paintEvent(QPaintEvent*)
{
    const Look look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(panel()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = look.pt(networkCardRadius);
    // The shadow lies on the stage, which draws it (see `shadow`).
    painter.setPen(Qt::NoPen);
    painter.setBrush(chartCardFill(look));
    painter.drawRoundedRect(box, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(look.ink(0.1), 1));
    painter.drawRoundedRect(box, radius, radius);
}

int NetworkCard::shadowReach(const Look& look)
{
    return look.px(networkCardShadowDrop + networkCardShadowFade);
}

int NetworkCard::cornerRadius(const Look& look)
{
    return look.px(networkCardRadius);
}

QImage NetworkCard::shadow(QSize panel, const Look& look, qreal ratio)
{
    const int reach = shadowReach(look);
    QImage image((QSizeF(panel + QSize(2 * reach, 2 * reach)) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Black at 0.18 under the panel moved down, ramping to nothing over
    // the fade either side of its outline: rings of equal strength, from
    // the widest in.
    const QRectF dropped = QRectF(QPointF(reach, reach), QSizeF(panel)).translated(0, look.pt(networkCardShadowDrop));
    const double radius = look.pt(networkCardRadius);
    const double fade = look.pt(networkCardShadowFade);
    const int rings = 14;
    const double each = 1.0 - std::pow(1.0 - 0.18, 1.0 / rings);
    painter.setBrush(Look::grey(0, float(each)));
    for (int i = 0; i < rings; ++i) {
        const double grow = fade - 2 * fade * (i + 0.5) / rings;
        painter.drawRoundedRect(dropped.adjusted(-grow, -grow, grow, grow), std::max(0.0, radius + grow),
                                std::max(0.0, radius + grow));
    }
    // The chart ends 8 points under the panel: the shadow is gone by its
    // last row rather than cut there.
    const double below = reach + panel.height();
    QLinearGradient out(0, below, 0, below + std::max(1.0, look.pt(networkCardTop) - 1));
    out.setColorAt(0, Look::grey(0));
    out.setColorAt(1, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.fillRect(QRectF(0, 0, image.width() / ratio, image.height() / ratio), out);
    return image;
}

// Clicks on the card, margins included, never reach the chart.
void NetworkCard::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void NetworkCard::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void NetworkCard::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void NetworkCard::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

} // namespace pelmar

#include "moc_NetworkCards.cpp"
