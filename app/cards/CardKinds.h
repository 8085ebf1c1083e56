#pragma once

#include "app/kit/Card.h"
#include "app/render/TranscriptRow.h"
#include "core/transcript/ChatRow.h"

#include <array>
#include <functional>
#include <memory>
#include <variant>

class QVBoxLayout;

namespace pelmar {

// The card value a row of each case hands its card.
inline const QuestionCard& cardValue(const ChatRow::Question& row) { return row.card; }
inline const DraftCard& cardValue(const ChatRow::Draft& row) { return *row.card; }
inline const ChatRow::Connectors& cardValue(const ChatRow::Connectors& row) { return row; }
inline const ChatRow::ListenerConnect& cardValue(const ChatRow::ListenerConnect& row) { return row; }
inline const RequestCard& cardValue(const ChatRow::Request& row) { return *row.card; }
inline const ChatRow::Flights& cardValue(const ChatRow::Flights& row) { return row; }
inline const ChatRow::CloudAgent& cardValue(const ChatRow::CloudAgent& row) { return row; }
inline const ChatRow::Joined& cardValue(const ChatRow::Joined& row) { return row; }
inline const ChatRow::Purchase& cardValue(const ChatRow::Purchase& row) { return row; }
inline const ChatRow::Products& cardValue(const ChatRow::Products& row) { return row; }
inline const FlightPassengersCard& cardValue(const ChatRow::FlightPassengers& row) { return *row.card; }

// How the transcript draws a row with a card: measured by a hidden bound
// instance, placed at the card's column width with 12 pt above it at the
// start of a group, and painted by the card widget itself.
class CardRowKind : public RowKind {
public:
    std::unique_ptr<RowLayout> layout(const RowInput& input) const override;
    qreal estimate(const RowInput& input) const override;
    double guessPt(const ChatRow&, double) const override { return 120; }
    bool hasWidget() const override { return true; }
    void bind(QWidget* widget, const RowInput& input) const override;

    // The card's width and the space above it, in pixels.
    static int widthPx(const RowInput& input);
    static int abovePx(const RowInput& input);

protected:
    virtual void bindCard(Card& card, const RowInput& input) const = 0;
};

// A case of `ChatRow` drawn by a `CardOf<Value>`.
template <typename Case, typename View>
class CardCaseKind final : public CardRowKind {
public:
    QWidget* makeWidget(RowHost& host, QWidget* parent) const override { return new View(host, parent); }

protected:
    void bindCard(Card& card, const RowInput& input) const override
    {
        if (const Case* row = input.row.get<Case>())
            static_cast<View&>(card).bindIfChanged(input.row.id(), input.agentId, cardValue(*row), qHash(input.row),
                                                   input.look);
    }
};

// Draws a case of `ChatRow` with a card view.
template <typename Case, typename View>
void cardRow(TranscriptRows& rows)
{
    rows.set<Case>(std::make_shared<CardCaseKind<Case, View>>());
}

// The request row's card, by case of `RequestCard`: one widget that holds
// a card of each case it has shown and shows the one the row needs.
// Cases without a card of their own show a quiet stand-in.
class RequestCards {
public:
    static constexpr size_t caseCount = std::variant_size_v<decltype(RequestCard::value)>;
    struct Maker {
        std::function<Card*(RowHost&, QWidget*)> make;
        std::function<void(Card&, const QString&, const QString&, const RequestCard&, size_t, const Look&)> bind;
    };

    template <typename Alternative, typename View>
    void set()
    {
        m_makers[index<Alternative>()] = Maker{
            [](RowHost& host, QWidget* parent) -> Card* { return new View(host, parent); },
            [](Card& card, const QString& entryId, const QString& agentId, const RequestCard& value, size_t version,
               const Look& look) {
                static_cast<View&>(card).bindIfChanged(entryId, agentId, std::get<Alternative>(value.value),
                                                       version, look);
            }};
    }
    const Maker& maker(size_t index) const { return m_makers[index]; }

    template <typename Alternative, size_t I = 0>
    static constexpr size_t index()
    {
        if constexpr (std::is_same_v<std::variant_alternative_t<I, decltype(RequestCard::value)>, Alternative>)
            return I;
        else
            return index<Alternative, I + 1>();
    }

private:
    std::array<Maker, caseCount> m_makers;
};

// One widget for request rows: it keeps a card of each case it has shown
// (made by `cards`, or a quiet stand-in) and shows the one the row needs.
class RequestCardSwitch final : public CardOf<RequestCard> {
public:
    RequestCardSwitch(RowHost& host, const RequestCards& cards, QWidget* parent);
    void bind(const QString& entryId, const QString& agentId, const RequestCard& card, const Look& look) override;
    int heightForWidth(int width) const override;
    Card* speaker() override { return m_current ? m_current : this; }

private:
    RowHost m_host;
    const RequestCards& m_kinds;
    QVBoxLayout* m_column = nullptr;
    std::array<Card*, RequestCards::caseCount> m_cards;
    Card* m_current = nullptr;
};

// Draws request rows with a `RequestCardSwitch` over `cards`, which
// outlives the rows.
void requestRows(TranscriptRows& rows, const RequestCards& cards);

} // namespace pelmar
