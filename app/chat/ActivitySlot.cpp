#include "app/chat/private/ActivitySlot.h"

#include "app/kit/AgentMark.h"
#include "app/ui/Look.h"
#include "app/ui/ShimmerText.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"
#include "core/store/AgentRoster.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

#include <cmath>

namespace pelmar {

namespace {

bool activityIsTyping(const std::optional<ActivityLine>& line)
{
    return line && line->verb == QLatin1String("typing");
}

QCoro::Task<> activityAfter(QPointer<ActivitySlot> slot, Sleeper& sleeper, double seconds,
                            std::function<void()> then)
{
    auto pause = sleeper.sleep(std::chrono::milliseconds(qint64(std::ceil(std::max(seconds, 0.0) * 1000))));
    try {
        co_await std::move(pause);
    } catch (...) {
    }
    if (slot)
        then();
}

} // namespace

ActivitySlot::ActivitySlot(ActivitySlotParts parts, QWidget* parent) : QWidget(parent), m_parts(parts)
{
    setObjectName(QStringLiteral("activitySlot"));
    m_words = new ShimmerText(parts.theme, parts.clock, QString(), this);
    m_elapsed = new QLabel(this);
    m_elapsed->setTextFormat(Qt::PlainText);
    m_fadeAnimation = new QVariantAnimation(this);
    connect(m_fadeAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setOpacity(value.toDouble()); });
    followLook(parts.theme, this, [this](const Look& look) {
        m_words->setWordsFont(look.font(14, QFont::Medium));
        m_elapsed->setFont(look.font(12));
        refresh();
    });
    hide();
}

double ActivitySlot::now() const
{
    return ActivityHold::now(m_parts.clock);
}

void ActivitySlot::setInput(const std::optional<Agent>& agent, const std::optional<ActivityLine>& line)
{
    const bool lineChanged = !(line == m_line);
    m_agent = agent;
    m_line = line;
    if (lineChanged || (!agent && m_shown && !m_exiting) || (agent && line && !m_shown))
        receive(line);
    refresh();
}

void ActivitySlot::receive(const std::optional<ActivityLine>& line)
{
    const bool wasShowing = isShowing();
    m_latest = line;
    if (line && m_agent) {
        if (!m_shown || m_exiting) {
            m_hold = ActivityHold(activityIsTyping(line) ? std::nullopt : line, now());
            if (m_exiting)
                ++m_entrance;
            m_exiting = false;
            ++m_exitTimer;
            fade(0.0, 1.0, m_parts.theme.reduceMotion() ? 120 : 180);
        } else if (activityIsTyping(line)) {
            m_hold = ActivityHold(std::nullopt, now());
        } else {
            m_hold.update(line, now());
        }
        m_shown = m_agent;
        armQueued();
        armMinute();
    } else if (m_shown && !m_exiting) {
        m_exiting = true;
        fade(m_opacity, 0.0, m_parts.theme.reduceMotion() ? 120 : exitMs);
        armExit();
    }
    if (wasShowing != isShowing())
        Q_EMIT heightChanged();
}

void ActivitySlot::fade(double from, double to, int ms)
{
    m_fadeAnimation->stop();
    setOpacity(from);
    m_fadeAnimation->setStartValue(from);
    m_fadeAnimation->setEndValue(to);
    m_fadeAnimation->setDuration(ms);
    m_fadeAnimation->start();
}

void ActivitySlot::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    m_words->setOpacity(opacity);
    if (!m_elapsed->isHidden())
        setInk(m_elapsed, m_parts.theme.look().ink(0.4 * opacity));
    update(markRect().toAlignedRect());
}

QRectF ActivitySlot::markRect() const
{
    const bool group = (m_agent ? m_agent->isGroup : m_shown && m_shown->isGroup);
    const qreal size = m_parts.theme.look().pt(group ? 22 : 28);
    return {0, (height() - size) / 2, size, size};
}

void ActivitySlot::armQueued()
{
    const quint64 timer = ++m_queuedTimer;
    const std::optional<double> due = m_hold.queuedDueAt();
    if (!due || m_exiting)
        return;
    runDetached(activityAfter(QPointer<ActivitySlot>(this), m_parts.sleeper, *due - now(), [this, timer] {
        if (timer != m_queuedTimer)
            return;
        m_hold.update(activityIsTyping(m_latest) ? std::nullopt : m_latest, now());
        armQueued();
        armMinute();
        refresh();
    }));
}

void ActivitySlot::armMinute()
{
    const quint64 timer = ++m_minuteTimer;
    const std::optional<double> tick = m_hold.nextMinuteTick(now());
    if (!tick)
        return;
    runDetached(activityAfter(QPointer<ActivitySlot>(this), m_parts.sleeper, std::max(*tick - now(), 0.05),
                              [this, timer] {
                                  if (timer != m_minuteTimer)
                                      return;
                                  ++m_minute;
                                  refresh();
                                  armMinute();
                              }));
}

void ActivitySlot::armExit()
{
    const quint64 timer = ++m_exitTimer;
    runDetached(activityAfter(QPointer<ActivitySlot>(this), m_parts.sleeper, exitMs / 1000.0, [this, timer] {
        if (timer != m_exitTimer || !m_exiting)
            return;
        m_exiting = false;
        m_shown.reset();
        refresh();
        Q_EMIT heightChanged();
    }));
}

bool ActivitySlot::typingMode() const
{
    return activityIsTyping(m_line) || (!m_line && !m_hold.shown);
}

QString ActivitySlot::words() const
{
    if (typingMode())
        return tr("Typing…");
    return m_hold.shown ? m_hold.shown->text : tr("Working…");
}

std::optional<QString> ActivitySlot::elapsed() const
{
    if (typingMode())
        return std::nullopt;
    return m_hold.elapsedWords(now());
}

QString ActivitySlot::spoken() const
{
    const Agent* agent = m_agent ? &*m_agent : (m_shown ? &*m_shown : nullptr);
    const QString name = agent ? agent->name : QString();
    if (typingMode())
        return tr("%1 is typing").arg(name);
    return name + QStringLiteral(": ") + words();
}

std::optional<Agent> ActivitySlot::markAgent() const
{
    const std::optional<Agent>& agent = m_agent ? m_agent : m_shown;
    if (!agent || !agent->isGroup)
        return agent;
    const QList<Agent> members = m_parts.roster.members(*agent);
    for (const Agent& member : members) {
        if (member.isRunningTurn || member.isComposing || member.isRunning)
            return member;
    }
    if (!members.isEmpty())
        return members.first();
    return agent;
}

void ActivitySlot::refresh()
{
    setVisible(isShowing());
    if (!isShowing())
        return;
    const Look& look = m_parts.theme.look();
    m_words->setWords(words());
    const std::optional<QString> time = elapsed();
    m_elapsed->setVisible(time.has_value());
    if (time)
        setInk(m_elapsed, look.ink(0.4 * m_opacity));
    m_elapsed->setText(time ? QStringLiteral("· ") + *time : QString());
    setAccessibleName(spoken());
    const double mark = (m_agent && m_agent->isGroup) || (!m_agent && m_shown && m_shown->isGroup) ? 22 : 28;
    const int x = look.px(mark + 8);
    const QSize wordsSize = m_words->sizeHint();
    const QSize elapsedSize = m_elapsed->sizeHint();
    const int mid = height() / 2 - look.px(1);
    const int wordsWidth = std::max(0, std::min(wordsSize.width(), width() - x - elapsedSize.width() - look.px(6)));
    m_words->setGeometry(x, mid - look.px(11), wordsWidth, look.px(22));
    m_elapsed->setGeometry(x + wordsWidth + look.px(6), mid - elapsedSize.height() / 2, elapsedSize.width(),
                           elapsedSize.height());
    update();
}

void ActivitySlot::resizeEvent(QResizeEvent*)
{
    refresh();
}

void ActivitySlot::paintEvent(QPaintEvent* event)
{
    // The words' frames repaint only the words beside the mark.
    const QRectF mark = markRect();
    if (m_opacity <= 0 || !event->rect().intersects(mark.toAlignedRect()))
        return;
    const std::optional<Agent> agent = markAgent();
    if (!agent)
        return;
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.setRenderHint(QPainter::Antialiasing);
    AgentMark::paint(painter, mark, *agent, m_parts.roster.agents(), m_parts.theme.look());
}

} // namespace pelmar

#include "private/moc_ActivitySlot.cpp"
