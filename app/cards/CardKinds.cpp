#include "app/cards/CardKinds.h"

#include "app/kit/CardShell.h"
#include "app/render/TranscriptRules.h"
#include "app/ui/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace pelmar {

// --- The row kind -------------------------------------------------------------

namespace {

// A card row paints nothing: its widget stands over it.
class CardRowLayout final : public RowLayout {
public:
    CardRowLayout(qreal height, qreal width) : m_height(height), m_width(width) {}
    qreal height() const override { return m_height; }
    qreal contentWidth() const override { return m_width; }
    void paint(QPainter&, const Look&) const override {}

private:
    qreal m_height;
    qreal m_width;
};

} // namespace

int CardRowKind::widthPx(const RowInput& input)
{
    const double cap = TranscriptRow::cardCap(input.row).value_or(640);
    return std::max(1, int(std::floor(input.look.pt(Transcript::cardWidth(input.widthPt, cap)))));
}

int CardRowKind::abovePx(const RowInput& input)
{
    return input.run.startsGroup ? input.look.px(TranscriptRow::groupSpace) : 0;
}

qreal CardRowKind::estimate(const RowInput& input) const
{
    return abovePx(input) + input.look.pt(120);
}

std::unique_ptr<RowLayout> CardRowKind::layout(const RowInput& input) const
{
    const int width = widthPx(input);
    if (!input.host)
        return std::make_unique<CardRowLayout>(estimate(input), width);
    QWidget* widget = CardViewState::of(input.host->control).measurer(this, [&] {
        QWidget* made = makeWidget(*input.host, nullptr);
        static_cast<Card*>(made)->setMeasuring(true);
        return made;
    });
    bind(widget, input);
    return std::make_unique<CardRowLayout>(widget->heightForWidth(width), width);
}

void CardRowKind::bind(QWidget* widget, const RowInput& input) const
{
    auto& card = static_cast<Card&>(*widget);
    card.setFrame(widthPx(input), abovePx(input));
    bindCard(card, input);
}

// --- Request cards --------------------------------------------------------------

namespace {

// Until a kind of request has its own card: its frame and a quiet word.
class RequestStandIn final : public CardOf<RequestCard> {
public:
    RequestStandIn(RowHost& host, QWidget* parent) : CardOf(host, parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        m_shell = new CardShell(this);
        m_words = new QLabel(m_shell);
        m_words->setTextFormat(Qt::PlainText);
        m_shell->column()->addWidget(m_words);
        column->addWidget(m_shell);
    }
    void bind(const QString&, const QString&, const RequestCard&, const Look& look) override
    {
        m_shell->setLook(look);
        m_words->setFont(look.font(13));
        setInk(m_words, look.ink(0.6));
        m_words->setText(QStringLiteral("request"));
    }

private:
    CardShell* m_shell = nullptr;
    QLabel* m_words = nullptr;
};

} // namespace

RequestCardSwitch::RequestCardSwitch(RowHost& host, const RequestCards& cards, QWidget* parent)
    : CardOf(host, parent), m_host(host), m_kinds(cards)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_cards.fill(nullptr);
}

void RequestCardSwitch::bind(const QString& entryId, const QString& agentId, const RequestCard& card,
                             const Look& look)
{
    const size_t index = card.value.index();
    const RequestCards::Maker& maker = m_kinds.maker(index);
    Card*& shown = m_cards[index];
    if (!shown) {
        shown = maker.make ? maker.make(m_host, this) : new RequestStandIn(m_host, this);
        shown->setMeasuring(isMeasuring());
        m_column->addWidget(shown);
    }
    for (Card* other : m_cards) {
        if (other && other != shown)
            other->hide();
    }
    shown->setFrame(frameWidth(), 0);
    if (maker.bind)
        maker.bind(*shown, entryId, agentId, card, version(), look);
    else
        static_cast<RequestStandIn*>(shown)->bindIfChanged(entryId, agentId, card, version(), look);
    shown->show();
    m_current = shown;
    contentChanged();
}

int RequestCardSwitch::heightForWidth(int width) const
{
    return contentsMargins().top() + (m_current ? m_current->heightForWidth(width) : 0);
}

namespace {

class RequestRowKind final : public CardRowKind {
public:
    explicit RequestRowKind(const RequestCards& cards) : m_cards(cards) {}
    QWidget* makeWidget(RowHost& host, QWidget* parent) const override
    {
        return new RequestCardSwitch(host, m_cards, parent);
    }

protected:
    void bindCard(Card& card, const RowInput& input) const override
    {
        if (const ChatRow::Request* row = input.row.get<ChatRow::Request>())
            static_cast<RequestCardSwitch&>(card).bindIfChanged(input.row.id(), input.agentId, cardValue(*row),
                                                                qHash(input.row), input.look);
    }

private:
    const RequestCards& m_cards;
};

} // namespace

void requestRows(TranscriptRows& rows, const RequestCards& cards)
{
    rows.set<ChatRow::Request>(std::make_shared<RequestRowKind>(cards));
}

} // namespace pelmar
