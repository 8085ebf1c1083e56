#pragma once

// The card contract: how a view that stands for a transcript row with
// controls (a question, a draft, an approval, a form…) plugs into the
// transcript.
//
// - A card is a `CardOf<Value>`: a QWidget made once per kind and reused
//   for many rows. `bind(entryId, agentId, value, look)` shows one row's
//   card value; `heightForWidth` gives its height. The transcript makes
//   cards only for rows in view, recycles them by kind, and calls `bind`
//   whenever it places one (the base skips a bind that changes nothing).
// - A card keeps nothing of a row in itself: what the user did in it
//   (ticks, typed words, unfolded parts, busy flags) lives in the chat's
//   `CardViewState` under the entry id, so a recycled widget gets it back.
//   That state starts afresh when the row's card value changes. A secret's
//   typed text never goes there.
// - Store calls are started, never awaited by the GUI: a task writes its
//   outcome into the card's view state (which outlives the widget) and
//   `CardViewState::touch` repaints whichever widget shows that entry.
// - After anything that may change its height, a card calls
//   `contentChanged()`; the transcript measures the row again.
// - Rows are measured by a second, hidden instance of the kind bound to
//   the same row (`isMeasuring()`): it must start no work (loads, checks).
// - To assistive technology a card is one element, named by `spoken()`:
//   its kind and its question or subject, with its state as description;
//   its controls are its children. A state that changes while the card
//   shows the same row (an answer recorded, an approval decided) is
//   announced.
//
// To add a card: derive from `CardOf<Value>`, then add one line to the
// row kinds of the composition root (shell/RowKinds.cpp):
// `cardRow<Case, View>(rows)` for a case of `ChatRow` (with a `cardValue`
// overload in cards/CardKinds.h giving the row's value), or
// `requests.set<Alternative, View>()` for a case of `RequestCard`.

#include "app/render/TranscriptRow.h"
#include "app/ui/Look.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <typeindex>

namespace pelmar {

class ChatControl;

// What the user did in the cards of one chat, keyed by entry id. One per
// chat (it lives with the chat's `ChatControl`); nothing of it is saved.
class CardViewState final : public QObject {
    Q_OBJECT

public:
    explicit CardViewState(QObject* parent = nullptr);
    ~CardViewState() override;

    // The chat's state, made on first use.
    static CardViewState& of(ChatControl& control);

    // The state of type `T` kept for an entry; a fresh `T` when none is kept
    // yet or when it was kept for another card value (`version`).
    template <typename T>
    std::shared_ptr<T> get(const QString& entryId, size_t version)
    {
        Slot& slot = m_slots[entryId];
        if (!slot.value || slot.version != version || slot.type != std::type_index(typeid(T))) {
            slot.value = std::make_shared<T>();
            slot.version = version;
            slot.type = std::type_index(typeid(T));
        }
        return std::static_pointer_cast<T>(slot.value);
    }
    bool has(const QString& entryId) const { return m_slots.contains(entryId); }
    void forget(const QString& entryId) { m_slots.remove(entryId); }
    // Tells the card showing the entry that its state changed.
    void touch(const QString& entryId) { Q_EMIT changed(entryId); }

    // The hidden instance that measures rows of a kind (see `Card`).
    QWidget* measurer(const void* kind, const std::function<QWidget*()>& make);

Q_SIGNALS:
    void changed(const QString& entryId);

private:
    struct Slot {
        std::shared_ptr<void> value;
        size_t version = 0;
        std::type_index type = std::type_index(typeid(void));
    };
    QHash<QString, Slot> m_slots;
    QHash<const void*, QWidget*> m_measurers;
};

// The part of a card that is the same for every kind: the row it shows,
// the chat's models, its height and the re-measuring.
class Card : public QWidget {
    Q_OBJECT

public:
    Card(RowHost& host, QWidget* parent);

    const RowHost& host() const { return m_host; }
    ChatControl& control() const { return m_host.control; }
    CardViewState& viewState() const { return *m_state; }

    const QString& entryId() const { return m_entryId; }
    const QString& agentId() const { return m_agentId; }
    const Look& look() const { return m_look; }
    // A version of the row's card value: view state is kept per version.
    size_t version() const { return m_version; }

    bool isMeasuring() const { return m_measuring; }
    void setMeasuring(bool measuring) { m_measuring = measuring; }

    // What assistive technology reads for the card: `name` its kind and its
    // question or subject ("Question: Which plan suits you?"), `state` where
    // it stands ("Approval needed", "Answered: Pro", "Denied"). Empty for a
    // card that only holds another (`speaker()`).
    struct Spoken {
        QString name;
        QString state;
        bool operator==(const Spoken&) const = default;
    };
    virtual Spoken spoken() const { return {}; }
    // The card that speaks for this row: itself, or the one it shows.
    virtual Card* speaker() { return this; }
    // Whether the transcript's keyboard ring is on the card's row (the
    // card is then the focused element to assistive technology).
    bool isRinged() const { return m_ringed; }
    void setRinged(bool ringed) { m_ringed = ringed; }
    // Tells assistive technology of a new name or state, and announces a
    // state that changed while the card shows the same row. The base calls
    // it after each bind and refresh.
    void spokenChanged();

    // Where the transcript puts the card: its width in pixels and the
    // space above it (12 pt at the start of a group).
    void setFrame(int widthPx, int abovePx);
    int frameWidth() const { return m_width; }

    bool hasHeightForWidth() const override { return true; }
    // The layout's height for the width, the space above included.
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    // The base's share of a bind; true when anything changed.
    bool setRow(const QString& entryId, const QString& agentId, size_t version, const Look& look);
    // After a change that may move the card's height.
    void contentChanged();
    // Shows the card's state again (the entry's view state or the store's
    // record of it changed); the default does nothing.
    virtual void refresh() {}
    void resizeEvent(QResizeEvent* event) override;

private:
    // A copy: a measuring card may outlive the transcript that made it.
    RowHost m_host;
    QPointer<CardViewState> m_state;
    QString m_entryId;
    QString m_agentId;
    Look m_look;
    size_t m_version = 0;
    int m_width = 0;
    int m_above = -1;
    bool m_measuring = false;
    bool m_remeasureDue = false;
    bool m_ringed = false;
    // What was last read for which row.
    QString m_spokenEntry;
    Spoken m_spoken;
    // Layouts cache their height for a width; a bind or a change of what
    // shows makes those stale before Qt's own layout pass comes round.
    mutable bool m_layoutsStale = true;
};

// A card of one kind of value.
template <typename Value>
class CardOf : public Card {
public:
    using Card::Card;

    // Shows a row's card. Only called when the entry, the value or the
    // look changed since the last bind (and on every measure of a
    // measuring card).
    virtual void bind(const QString& entryId, const QString& agentId, const Value& card, const Look& look) = 0;

    // The transcript's call: skips binds that change nothing.
    void bindIfChanged(const QString& entryId, const QString& agentId, const Value& card, size_t version,
                       const Look& look)
    {
        const bool same = m_bound && entryId == this->entryId() && version == this->version() && look == this->look()
            && card == m_card;
        // A measuring card is bound again each time it measures: the row's
        // view state (an unfolded part, a busy flag) may have changed since
        // its last bind, and it never hears of that.
        if (same && !isMeasuring())
            return;
        m_bound = true;
        m_card = card;
        setRow(entryId, agentId, version, look);
        bind(entryId, agentId, card, look);
        spokenChanged();
    }

private:
    Value m_card{};
    bool m_bound = false;
};

} // namespace pelmar
