/*
 * Lays out the chat's exchange, routines and stand-alone thread rows and acts on clicks in them.
 * Each kind's layout() takes its own variant out of the row, returns null when the row holds
 * another, and otherwise builds a layout whose spots carry their click actions. Exchange and
 * routines rows share EventLineLayout, which measures once in its constructor and paints from the
 * stored rectangles. A chip's action receives the services with the click and either opens its
 * target at once or pops up a menu whose entries call the same open function. The estimates give a
 * height without building a layout.
 */
#include "app/chat/EventRows.h"

#include "app/chat/BubbleRow.h"
#include "app/chat/private/Threads.h"
#include "app/kit/AgentMark.h"
#include "app/state/ChatControl.h"
#include "app/state/PaneState.h"
#include "app/state/ViewHooks.h"
#include "app/ui/Icons.h"
#include "app/ui/MenuBlocks.h"
#include "app/ui/Theme.h"
#include "core/agents/Agent.h"
#include "core/agents/AgentFaces.h"
#include "core/agents/AgentPictureSource.h"
#include "core/store/AgentRoster.h"
#include "core/store/ChatBook.h"
#include "core/transcript/RowWording.h"

#include <QCollator>
#include <QCoreApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace pelmar {

namespace {

// Free functions have no tr() of their own, so the translation context is named here; changing it
// would detach the existing translations of these strings.
QString eventRowsTr(const char* text)
{
    return QCoreApplication::translate("EventRows", text);
}

} // namespace

namespace EventRows {

// One peer gives its name; any other count gives the number, so three peers read "3 agents" and an
// empty list "0 agents".
QString exchangeTitle(const QList<Party>& peers)
{
    if (peers.size() == 1)
        return peers.first().name;
    return eventRowsTr("%1 agents").arg(peers.size());
}

QString exchangeHelp(const QList<Party>& peers)
{
    if (peers.size() == 1)
        return eventRowsTr("Open %1's messages").arg(peers.first().name);
    return eventRowsTr("%1, show list").arg(exchangeTitle(peers));
}

// Gives one entry for each of the first three peers, in their order. An entry without a picture
// stays in the list as nullopt, so five peers give exactly three marks whatever the roster knows.
QList<std::optional<AgentPictureSource>> exchangeMarks(const QList<Party>& peers, const AgentRoster* roster)
{
    QList<std::optional<AgentPictureSource>> marks;
    for (qsizetype i = 0; i < peers.size() && i < 3; ++i) {
        const Agent* agent = roster ? roster->agent(peers[i].id) : nullptr;
        // A null roster and a peer the roster doesn't have end up here alike: the face then comes
        // from the id alone.
        if (!agent) {
            const std::optional<AgentFace> face = AgentFaces::defaultFace(peers[i].id);
            marks.append(face ? std::optional<AgentPictureSource>(AgentPictureSource(*face)) : std::nullopt);
        } else if (!agent->isGroup) {
            marks.append(pictureSource(*agent));
        } else if (agent->avatarDataURL && agent->avatarDataURL->startsWith(u"data:image")) {
            // The stated version wins as the key. Without one the key is built from the id and the
            // byte length of the data URL: group "a1" with 2048 bytes gives "g|a1|2048".
            const QString key = agent->avatarVersion
                ? *agent->avatarVersion
                : u"g|" + agent->id + u'|' + QString::number(agent->avatarDataURL->toUtf8().size());
            marks.append(AgentPictureSource(AgentPictureSource::Own{*agent->avatarDataURL, key}));
        } else {
            marks.append(std::nullopt);
        }
    }
    return marks;
}

// Up to two routines get a chip each; from three on a single chip stands for them all. Its missing
// routine id is the signal on which RoutinesKind::layout attaches the menu instead of opening a
// routine. Five routines give one chip, "5 routines", with the help "5 routines, show list"; none
// give a label without chips.
RoutinesWords routinesWords(const QString& action, const QList<RoutineRef>& routines)
{
    RoutinesWords words;
    const qsizetype n = routines.size();
    if (n < 3) {
        words.label = Chat::routinesTitle(action, n);
        for (const RoutineRef& routine : routines)
            words.chips.append(
                RoutineChip{routine.name, eventRowsTr("Open routine %1").arg(routine.name), routine.id});
        return words;
    }
    words.label = Chat::routinesVerb(action);
    const QString title = eventRowsTr("%1 routines").arg(n);
    words.chips.append(RoutineChip{title, eventRowsTr("%1, show list").arg(title), std::nullopt});
    return words;
}

// Both the routine chips and the entries of routinesMenu end here. The editor is cleared and the
// wanted routine set before the pane opens, so the pane finds both in place.
void openRoutine(const QString& routineId, const QString& agentId, const RowServices& services)
{
    PaneState& pane = services.pane;
    WindowState& window = services.window;
    pane.setRoutineEditor(nullptr);
    pane.setRoutineRequest(routineId);
    if (window.selected() == agentId) {
        pane.open(PaneState::Section::routines, services.layout);
        return;
    }
    // Another agent's chat is selected: the request names the agent and the section, and it is set
    // before the chat is switched. Only this path counts as an opening on the window.
    pane.setRequest(PaneState::Request{agentId, PaneState::Section::routines});
    pane.open(PaneState::Section::routines, services.layout);
    services.opens.chat(agentId);
    window.countOpened();
}

// Shared by the click on a single peer and by the entries of exchangeMenu, so both leave the
// control in the same state, with no exchange hovered.
void openExchangePeer(const Party& peer, ChatControl& control)
{
    // The view takes the keyboard from the composer as it opens.
    control.setExchangePeer(peer);
    control.setExchangeHovered(std::nullopt);
}

// The menu deletes itself when it closes, so a caller must not delete it or keep a bare pointer to
// it. Sorting works on a copy and leaves the caller's list as it was.
QMenu* exchangeMenu(const QList<Party>& peers, ChatControl& control, QWidget* parent)
{
    auto* menu = new QMenu(eventRowsTr("Agents in this exchange"), parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QList<Party> sorted = peers;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so names that compare equal, such as two peers of the same name, keep the order they
    // have in the exchange.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&collator](const Party& a, const Party& b) { return collator.compare(a.name, b.name) < 0; });
    QPointer<ChatControl> guard(&control);
    for (const Party& peer : sorted) {
        QAction* action = menu->addAction(peer.name);
        // The entry holds its own copy of the peer and only a guarded pointer to the control,
        // which may be gone by the time it is chosen. With the menu as context the connection ends
        // with the menu.
        QObject::connect(action, &QAction::triggered, menu, [guard, peer] {
            if (guard)
                openExchangePeer(peer, *guard);
        });
    }
    return menu;
}

// Entries keep the order of the list, unlike those of exchangeMenu. This menu too deletes itself
// on closing.
QMenu* routinesMenu(const QList<RoutineRef>& routines, const QString& agentId, const RowServices& services,
                    QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QIcon clock = Icons::icon(u"clock", services.theme.look().ink(0.8));
    for (const RoutineRef& routine : routines) {
        QAction* action = menu->addAction(clock, routine.name);
        const QString id = routine.id;
        QObject::connect(action, &QAction::triggered, menu,
                         [id, agentId, services] { openRoutine(id, agentId, services); });
    }
    return menu;
}

} // namespace EventRows

// --- Layout -----------------------------------------------------------------

EventLineLayout::EventLineLayout(const Look& look, QString label, QList<Chip> chips)
    : m_label(std::move(label)), m_chips(std::move(chips))
{
    // One pass from left to right: x is the right edge of what has been placed so far, and each
    // "and" or chip starts one gap after it. Text widths are rounded up so a text is not cut by a
    // fraction.
    const QFontMetricsF metrics(look.font(12));
    const qreal above = look.pt(8);
    const qreal line = look.pt(24);
    const qreal gap = look.pt(2);
    qreal x = 0;
    m_labelRect = QRectF(0, above, std::ceil(metrics.horizontalAdvance(m_label)), line);
    x = m_labelRect.right();
    for (const Chip& chip : std::as_const(m_chips)) {
        if (chip.andBefore) {
            x += gap;
            const QRectF word(x, above, std::ceil(metrics.horizontalAdvance(eventRowsTr("and"))), line);
            m_andRects.append(word);
            x = word.right();
        }
        x += gap;
        // Marks take precedence over the clock, here and in paint(); the two must choose alike or
        // the title would be drawn off its measured place.
        qreal lead = 0;
        if (!chip.marks.isEmpty())
            lead = look.pt(MarkRow::width(chip.marks.size(), 16));
        else if (chip.clock)
            lead = look.pt(16);
        // Spacing counts only where something leads the title. In unscaled points, a clock chip
        // with spacing 2 and a title 50.3 wide has 16 + 2 + 51 = 69 inside, and 79 with the
        // padding of 4 left and 6 right.
        const qreal inner = lead + (lead > 0 ? look.pt(chip.spacing) : 0) + std::ceil(metrics.horizontalAdvance(chip.title));
        const QRectF rect(x, above + (line - look.pt(16 + 8)) / 2, inner + look.pt(4 + 6), look.pt(16 + 8));
        // Kept in step with m_chips, one rectangle per chip, because paint() looks both up by the
        // same index.
        m_chipRects.append(rect);
        m_spots.append(RowSpot{rect, chip.help, chip.act});
        x = rect.right();
    }
    m_width = std::ceil(x);
    // 8 above plus a line of 24 makes 32 points, the figure both guessPt() functions for these
    // rows return.
    m_height = above + line;
}

EventLineLayout::~EventLineLayout() = default;

void EventLineLayout::paint(QPainter& painter, const Look& look) const
{
    painter.save();
    const QColor grey = look.ink(0.6);
    const QFont font = look.font(12);
    painter.setFont(font);
    painter.setPen(grey);
    // One slot per text, used up in a fixed order: label, the "and" words, then the titles. Two
    // routines need 1 + 1 + 2 = 4. A text added below needs its slot counted here, or the iterator
    // runs past the end.
    m_lines.resize(size_t(1 + m_andRects.size() + m_chips.size()));
    auto line = m_lines.begin();
    (line++)->draw(painter, m_labelRect, Qt::AlignLeft | Qt::AlignVCenter, m_label);
    for (const QRectF& word : m_andRects)
        (line++)->draw(painter, word, Qt::AlignLeft | Qt::AlignVCenter, eventRowsTr("and"));
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
        const Chip& chip = m_chips[i];
        // Takes off the same padding the constructor added, 4 left and 6 right, which leaves the
        // inner width measured there.
        const QRectF content = m_chipRects[i].adjusted(look.pt(4), look.pt(4), -look.pt(6), -look.pt(4));
        qreal x = content.left();
        if (!chip.marks.isEmpty()) {
            MarkRow::paint(painter, QPointF(x, content.center().y() - look.pt(8)), chip.marks, look.pt(16), look);
            x += look.pt(MarkRow::width(chip.marks.size(), 16)) + look.pt(chip.spacing);
        } else if (chip.clock) {
            const qreal symbol = look.pt(11);
            Icons::paint(painter,
                         QRectF(x + (look.pt(16) - symbol) / 2, content.center().y() - symbol / 2, symbol, symbol),
                         u"clock", grey);
            x += look.pt(16) + look.pt(chip.spacing);
        }
        // Set again for each title, so it doesn't depend on what painting the marks or the clock
        // left in the painter.
        painter.setFont(font);
        painter.setPen(grey);
        // The extra 1 is slack: the width left over comes from sums of fractions, and a title that
        // just fits should not be elided by rounding.
        const QRectF title(x, content.top(), content.right() - x + 1, content.height());
        (line++)->draw(painter, title, Qt::AlignLeft | Qt::AlignVCenter, chip.title, Qt::ElideRight);
    }
    painter.restore();
}

// Only the label and the titles are joined; the "and" words and the pictures are not part of the
// text.
QString EventLineLayout::accessibleText() const
{
    QStringList words{m_label};
    for (const Chip& chip : m_chips)
        words.append(chip.title);
    return words.join(u' ');
}

// --- Kinds ------------------------------------------------------------------

std::unique_ptr<RowLayout> ExchangeKind::layout(const RowInput& input) const
{
    const ChatRow::Teammates* row = input.row.get<ChatRow::Teammates>();
    if (!row)
        return nullptr;
    const QList<Party> peers = row->exchange.peers();
    EventLineLayout::Chip chip;
    chip.title = EventRows::exchangeTitle(peers);
    chip.help = EventRows::exchangeHelp(peers);
    chip.marks = EventRows::exchangeMarks(peers, input.host ? &input.host->roster : nullptr);
    chip.spacing = 4;
    // The peers are captured by value, since the action runs long after the input is gone; the
    // control and roster come from the click itself.
    chip.act = [peers](const RowPointer& at) {
        if (peers.isEmpty())
            return RowClick::handled;
        if (peers.size() == 1) {
            EventRows::openExchangePeer(peers.first(), at.host.control);
            return RowClick::handled;
        }
        // A hook, where one is set, takes the place of the built-in menu. It is asked only for two
        // or more peers, as a single one has already been opened above.
        if (const auto& hook = at.host.viewHooks.exchangeMenu) {
            hook(peers, at.host.roster, at.host.control, at.host.theme.look().dark, at.viewport);
            return RowClick::handled;
        }
        Menus::popup(EventRows::exchangeMenu(peers, at.host.control, at.viewport), QCursor::pos());
        return RowClick::handled;
    };
    return std::make_unique<EventLineLayout>(input.look, row->exchange.leadIn(), QList<EventLineLayout::Chip>{chip});
}

qreal ExchangeKind::estimate(const RowInput& input) const
{
    return input.look.pt(guessPt(input.row, input.widthPt));
}

double ExchangeKind::guessPt(const ChatRow&, double) const
{
    // The line never wraps, so neither the row nor the width matters: 8 above and 24 of line, as
    // EventLineLayout builds it.
    return 32;
}

std::unique_ptr<RowLayout> RoutinesKind::layout(const RowInput& input) const
{
    const ChatRow::Routines* row = input.row.get<ChatRow::Routines>();
    if (!row)
        return nullptr;
    const EventRows::RoutinesWords words = EventRows::routinesWords(row->action, row->routines);
    QList<EventLineLayout::Chip> chips;
    const QString agentId = input.agentId;
    const QList<RoutineRef> routines = row->routines;
    for (qsizetype i = 0; i < words.chips.size(); ++i) {
        const EventRows::RoutineChip& word = words.chips[i];
        EventLineLayout::Chip chip;
        chip.title = word.title;
        chip.help = word.help;
        chip.clock = true;
        chip.spacing = 2;
        // The "and" goes before the second chip. routinesWords gives at most two, so no commas are
        // needed.
        chip.andBefore = i >= 1;
        if (word.routineId) {
            const QString id = *word.routineId;
            chip.act = [id, agentId](const RowPointer& at) {
                EventRows::openRoutine(id, agentId, at.host);
                return RowClick::handled;
            };
        } else {
            // The counted chip has no routine of its own, so it carries the whole list for the
            // menu it builds on the click.
            chip.act = [routines, agentId](const RowPointer& at) {
                Menus::popup(EventRows::routinesMenu(routines, agentId, at.host, at.viewport), QCursor::pos());
                return RowClick::handled;
            };
        }
        chips.append(std::move(chip));
    }
    return std::make_unique<EventLineLayout>(input.look, words.label, std::move(chips));
}

qreal RoutinesKind::estimate(const RowInput& input) const
{
    return input.look.pt(guessPt(input.row, input.widthPt));
}

double RoutinesKind::guessPt(const ChatRow&, double) const
{
    return 32;
}

namespace {

// A thread row's chin, standing alone: the count of replies, "View thread"
// under the pointer.
class ThreadRowLayout final : public SpottedLayout {
public:
    ThreadRowLayout(const Look& look, const ChatRow::Thread& thread, const QString& agentId)
        : m_count(thread.count), m_size(MessageActions::ThreadChin::naturalSize(look, thread.count, false))
    {
        const QString root = thread.rootId;
        // fill() reads m_size, which the initialiser list has already set, and gets the look as an
        // argument because m_look is only assigned below.
        m_spots.append(RowSpot{fill(look), QString(),
                               [root, agentId](const RowPointer& at) {
                                   at.host.chats.openThread(root, agentId);
                                   return RowClick::handled;
                               },
                               true, MessageActions::ThreadChin::accessibleText(thread.count)});
        m_look = look;
    }
    qreal height() const override { return m_size.height(); }
    qreal contentWidth() const override { return m_size.width(); }
    void paint(QPainter& painter, const Look& look) const override
    {
        MessageActions::ThreadChin::paint(painter, QRectF(QPointF(0, 0), m_size), look, m_count, false, m_hovered);
    }
    QString accessibleText() const override { return MessageActions::ThreadChin::accessibleText(m_count); }
    bool hover(const std::optional<QPointF>& point, const RowPointer&) override
    {
        // Tested against the chin's shape, not its bounding rectangle. No point, as when the
        // pointer has left, counts as not over.
        const bool over = point && MessageActions::ThreadChin::shape(m_look, fill(m_look), false).contains(*point);
        // Stores the new state and reports whether it changed: true on entering or leaving, false
        // while the pointer moves about inside.
        return std::exchange(m_hovered, over) != over;
    }
    bool hovered() const { return m_hovered; }

private:
    QRectF fill(const Look& look) const
    {
        return MessageActions::ThreadChin::fill(look, QRectF(QPointF(0, 0), m_size), false);
    }

    qint64 m_count = 0;
    QSizeF m_size;
    // Kept because hover() is not given a look but needs one to work out the shape.
    Look m_look;
    bool m_hovered = false;
};

} // namespace

std::unique_ptr<RowLayout> ThreadRowKind::layout(const RowInput& input) const
{
    const ChatRow::Thread* thread = input.row.get<ChatRow::Thread>();
    if (!thread)
        return nullptr;
    return std::make_unique<ThreadRowLayout>(input.look, *thread, input.agentId);
}

qreal ThreadRowKind::estimate(const RowInput& input) const
{
    return MessageActions::ThreadChin::naturalSize(input.look, 1, false).height();
}

double ThreadRowKind::guessPt(const ChatRow&, double) const
{
    // The chin's height is the same for every count and scales with the look.
    static const double pt = [] {
        // Worked out once, on the first call. Dividing by the scale turns the height back into
        // points: 48 at a scale of 1.5 would give 32.
        const Look look = Look::make(false);
        return MessageActions::ThreadChin::naturalSize(look, 1, false).height() / look.scale;
    }();
    return pt;
}

} // namespace pelmar
