#pragma once

#include "app/render/RowSpots.h"
#include "app/ui/PlainLine.h"
#include "core/agents/AgentPictureSource.h"
#include "core/agents/Party.h"
#include "core/transcript/Exchange.h"
#include "core/transcript/RoutineRef.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QWidget;

namespace pelmar {

class AgentPictureSource;
class AgentRoster;
class ChatControl;
struct RowServices;

// One-line notes of the transcript: a grey label and its chips.
namespace EventRows {

// The chip of an exchange: the one peer's name, else "N agents"; its
// tooltip "Open Ada's messages", else "N agents, show list".
QString exchangeTitle(const QList<Party>& peers);
QString exchangeHelp(const QList<Party>& peers);
// The pictures of the first three peers: a peer gone from the roster gets
// its default face, a group only its own "data:image" picture.
QList<std::optional<AgentPictureSource>> exchangeMarks(const QList<Party>& peers, const AgentRoster* roster);

// What a routines line shows: the label, and one chip per routine (fewer
// than three) or one list chip.
struct RoutineChip {
    QString title;
    QString help;
    // The routine a chip opens; none for the list chip.
    std::optional<QString> routineId;
    bool operator==(const RoutineChip&) const = default;
};
struct RoutinesWords {
    QString label;
    QList<RoutineChip> chips;
    bool operator==(const RoutinesWords&) const = default;
};
RoutinesWords routinesWords(const QString& action, const QList<RoutineRef>& routines);

// Opens a routine of `agentId` in the side pane, selecting that agent
// first when another is shown.
void openRoutine(const QString& routineId, const QString& agentId, const RowServices& services);
// Opens one peer's exchange over the chat.
void openExchangePeer(const Party& peer, ChatControl& control);

// The menu of an exchange's agents ("Agents in this exchange") and of a
// line's routines; the caller pops them up.
QMenu* exchangeMenu(const QList<Party>& peers, ChatControl& control, QWidget* parent);
QMenu* routinesMenu(const QList<RoutineRef>& routines, const QString& agentId, const RowServices& services,
                    QWidget* parent);

} // namespace EventRows

// A laid-out event line: label, then chips (and "and" between routines).
class EventLineLayout final : public SpottedLayout {
public:
    struct Chip {
        QString title;
        QString help;
        // Pictures before the title (exchanges) or the clock (routines).
        QList<std::optional<AgentPictureSource>> marks;
        bool clock = false;
        qreal spacing = 2;
        // A grey "and" before this chip.
        bool andBefore = false;
        std::function<RowClick(const RowPointer&)> act;
    };

    EventLineLayout(const Look& look, QString label, QList<Chip> chips);
    ~EventLineLayout() override;

    qreal height() const override { return m_height; }
    qreal contentWidth() const override { return m_width; }
    void paint(QPainter& painter, const Look& look) const override;
    QString accessibleText() const override;

    const QString& label() const { return m_label; }
    const QList<Chip>& chips() const { return m_chips; }
    const QList<QRectF>& chipRects() const { return m_chipRects; }

private:
    QString m_label;
    QList<Chip> m_chips;
    QRectF m_labelRect;
    QList<QRectF> m_chipRects;
    QList<QRectF> m_andRects;
    qreal m_height = 0;
    qreal m_width = 0;
    // The label, the "and"s and the chips' titles, laid out on first paint.
    mutable std::vector<PlainLine> m_lines;
};

class ExchangeKind final : public RowKind {
public:
    std::unique_ptr<RowLayout> layout(const RowInput& input) const override;
    qreal estimate(const RowInput& input) const override;
    double guessPt(const ChatRow& row, double widthPt) const override;
};

class RoutinesKind final : public RowKind {
public:
    std::unique_ptr<RowLayout> layout(const RowInput& input) const override;
    qreal estimate(const RowInput& input) const override;
    double guessPt(const ChatRow& row, double widthPt) const override;
};

// A reply thread's row: its detached chin (see MessageActions::ThreadChin),
// which opens the thread.
class ThreadRowKind final : public RowKind {
public:
    std::unique_ptr<RowLayout> layout(const RowInput& input) const override;
    qreal estimate(const RowInput& input) const override;
    double guessPt(const ChatRow& row, double widthPt) const override;
};

} // namespace pelmar
