#include "app/network/OrgChartView.h"

#include "app/network/NetworkCards.h"
#include "app/network/private/NetworkStage.h"
#include "app/state/ViewerKeys.h"
#include "app/state/Viewers.h"
#include "app/state/WindowState.h"
#include "app/ui/AccessibleRoles.h"
#include "app/ui/Announcer.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"
#include "app/ui/WindowDragArea.h"
#include "core/agents/AgentNetwork.h"
#include "core/common/L10n.h"
#include "core/store/AgentRoster.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <utility>

namespace pelmar {

namespace {

// Header: 14 above, the title (18) and summary (14) lines 2 apart, 10 below.
constexpr double orgChartHeader = 14 + 18 + 2 + 14 + 10;

// A text editor has the keyboard: Escape keeps its meaning there.
bool orgChartTextFocused()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus)
        || qobject_cast<QAbstractSpinBox*>(focus))
        return true;
    if (auto* combo = qobject_cast<QComboBox*>(focus))
        return combo->isEditable();
    return false;
}

} // namespace

ChartClose::ChartClose(const Look& look, QWidget* parent) : HandButton(parent), m_look(look)
{
    setObjectName(QStringLiteral("chartClose"));
    setToolTip(L10n::string("Close org chart"));
    setAccessibleName(L10n::string("Close org chart"));
    setFocusPolicy(Qt::NoFocus);
    setLook(look);
}

void ChartClose::setLook(const Look& look)
{
    m_look = look;
    setFixedSize(look.px(20), look.px(20));
    update();
}

void ChartClose::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovering) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_look.rowHighlight());
        painter.drawRoundedRect(QRectF(rect()), m_look.pt(4), m_look.pt(4));
    }
    const double side = m_look.pt(10);
    const QRectF box(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
    Icons::paint(painter, box, u"xmark", m_look.ink(m_hovering ? 1.0 : 0.6));
}

void ChartClose::enterEvent(QEnterEvent* event)
{
    HandButton::enterEvent(event);
    m_hovering = true;
    update();
}

void ChartClose::leaveEvent(QEvent* event)
{
    HandButton::leaveEvent(event);
    m_hovering = false;
    update();
}

OrgChartView::OrgChartView(const NetworkModels& models, const ViewerLocks& locks, QWidget* parent)
    : QWidget(parent), m_roster(models.roster), m_window(models.window), m_viewers(models.viewers)
{
    setObjectName(QStringLiteral("orgChartView"));
    m_header = new WindowDragArea(this);
    m_header->setObjectName(QStringLiteral("orgChartHeader"));
    m_title = new QLabel(AgentNetwork::titleText(), this);
    AccessibleRoles::markHeading(m_title);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAccessibleDescription(QStringLiteral("heading"));
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_summary = new QLabel(this);
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_close = new ChartClose(models.theme.look(), this);
    connect(m_close, &QAbstractButton::clicked, this, &OrgChartView::close);
    m_stage = new NetworkStage(models, this);
    // The chart's keyboard is its stage's: given the chart, it lands on the
    // first node.
    setFocusProxy(m_stage);
    m_hint = new QLabel(AgentNetwork::legendText(), this);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    m_keys = new ViewerKeys(locks, this, false, [this](QKeyEvent& key) { return escapeKey(key); });

    m_roster.onAgentsChanged(this, [this] { refreshSoon(); });
    m_roster.onAgentChanged(this, [this](const QString&) { refreshSoon(); });
    followLook(models.theme, this, [this](const Look& look) { relook(look); });
    refreshNetwork();
}

void OrgChartView::relook(const Look& look)
{
    m_look = look;
    QFont title = look.font(13, QFont::Medium);
    title.setLetterSpacing(QFont::AbsoluteSpacing, look.pt(-0.08));
    m_title->setFont(title);
    setInk(m_title, look.ink(1.0));
    QFont summary = look.font(11);
    summary.setLetterSpacing(QFont::AbsoluteSpacing, look.pt(0.07));
    m_summary->setFont(summary);
    setInk(m_summary, look.ink(0.4));
    m_hint->setFont(look.font(11));
    setInk(m_hint, look.ink(0.4));
    m_close->setLook(look);
    relayout();
    update();
}

void OrgChartView::refreshSoon()
{
    // A burst of roster changes redraws the chart once.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        refreshNetwork();
    });
}

void OrgChartView::refreshNetwork()
{
    const QList<Agent>& agents = m_roster.agents();
    QList<AgentNetwork::Edge> edges = AgentNetwork::edges(agents);
    m_summary->setText(AgentNetwork::summary(agents, edges));
    m_stage->setNetwork(agents, std::move(edges));
}

QString OrgChartView::summaryText() const
{
    return m_summary->text();
}

QString OrgChartView::hintText() const
{
    return m_hint->text();
}

void OrgChartView::close()
{
    m_window.setOrgChart(false);
}

bool OrgChartView::escapeKey(const QKeyEvent& event)
{
    if (event.key() != Qt::Key_Escape)
        return false;
    // Caps Lock and the keypad flag do not count; the four modifiers do.
    if (event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (m_viewers.shown())
        return false;
    if (orgChartTextFocused())
        return false;
    if (m_stage->pick()) {
        m_stage->setPick(std::nullopt);
        return true;
    }
    close();
    return true;
}

void OrgChartView::relayout()
{
    const int w = width();
    const int header = m_look.px(orgChartHeader);
    m_header->setGeometry(0, 0, w, header);
    const int leading = m_look.px(20);
    const int closeX = w - m_look.px(20) - m_close->width();
    const int textWidth = std::max(0, closeX - m_look.px(12) - leading);
    m_title->setGeometry(leading, m_look.px(14), textWidth, m_look.px(18));
    m_summary->setGeometry(leading, m_look.px(14 + 18 + 2), textWidth, m_look.px(14));
    m_close->move(closeX, m_look.px(14 + 17) - m_close->height() / 2);
    const int hintWidth = std::max(0, w - 2 * leading);
    const int hintText = m_hint->heightForWidth(hintWidth);
    const int hintHeight = m_look.px(8) + std::max(0, hintText) + m_look.px(12);
    m_hint->setGeometry(leading, height() - hintHeight + m_look.px(8), hintWidth, std::max(0, hintText));
    m_stage->setGeometry(0, header, w, std::max(0, height() - header - hintHeight));
}

void OrgChartView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void OrgChartView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Its opening is told, with what it holds; the keyboard goes to its
    // first node.
    if (!std::exchange(m_told, true))
        Announcer::say(this, m_title->text() + u", "
                                 + QString(m_summary->text()).replace(QStringLiteral(" · "), QStringLiteral(", ")));
}

void OrgChartView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_look.ground());
}

} // namespace pelmar

#include "moc_OrgChartView.cpp"
