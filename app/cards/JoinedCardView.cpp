/*
 * Shows a card saying that an agent joined, and decodes the standing figure of its face on a pool
 * thread. Binding a row, a roster change and a finished decode end in the same step, which works
 * out agent, colours, headline and figure again from the stored card and the current roster, then
 * places the buttons and repaints. Figures are kept per face in one shared store, which answers at
 * once with what it has and signals when a read ends. Sizing, button placement and painting each
 * work from the same point measures (168 high, 140 for the figure, 18 of padding), so a change to
 * one has to be made in the others.
 */
#include "app/cards/JoinedCardView.h"

#include "app/kit/AgentMark.h"
#include "app/state/PaneState.h"
#include "app/state/WindowState.h"
#include "app/ui/Capsule.h"
#include "app/ui/Controls.h"
#include "core/agents/AgentFace.h"
#include "core/agents/AgentFaces.h"
#include "core/store/AgentRoster.h"
#include "desktop/ImageData.h"

#include <QApplication>
#include <QBuffer>
#include <QFontMetricsF>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRadialGradient>
#include <QSet>
#include <QTextLayout>
#include <QThreadPool>

#include <cmath>

namespace pelmar {

namespace {

QColor joinedColour(const RGB& rgb)
{
    return QColor::fromRgbF(float(rgb.r), float(rgb.g), float(rgb.b), float(rgb.a));
}

QColor joinedGrey(const Look& look, double opacity = 1)
{
    return look.ink(opacity);
}

} // namespace

// --- StandingFigures ---------------------------------------------------------------

StandingFigures& StandingFigures::shared()
{
    // Created on first use and never deleted, so no destructor runs for it during static teardown
    // at exit.
    static auto* figures = new StandingFigures;
    return *figures;
}

// An empty result means either that the read has not finished or that it finished without a usable
// image; isRead() tells the two apart. Callers draw something else meanwhile and ask again on
// ready().
std::optional<QImage> StandingFigures::figure(const AgentFace& face)
{
    // A stored empty entry counts as found, so a face whose image is missing, too large or
    // undecodable is not read again.
    if (const auto found = m_figures.constFind(face.id); found != m_figures.constEnd())
        return *found;
    if (!m_reading.contains(face.id)) {
        // Marked before the task starts, so further calls for the same face while it is being read
        // do not queue a second decode.
        m_reading.insert(face.id);
        QPointer<StandingFigures> self(this);
        QThreadPool::globalInstance()->start([self, face] {
            std::optional<QImage> image;
            if (const std::optional<QByteArray> bytes = face.standingImageData()) {
                QBuffer buffer;
                buffer.setData(*bytes);
                QImageReader reader(&buffer);
                // The size is asked for before the pixels are decoded, so an oversized image is
                // turned down without allocating it. The product is taken in 64 bits: 50000 ×
                // 50000 is 2.5 billion, more than an int holds.
                const QSize size = reader.size();
                if (size.isValid() && qint64(size.width()) * size.height() <= maxImagePixels) {
                    QImage read = reader.read();
                    if (!read.isNull())
                        image = std::move(read);
                }
            }
            // The result is posted to the application object's thread, so the worker never touches
            // the hash or the set and neither needs a lock.
            QMetaObject::invokeMethod(
                qApp,
                [self, id = face.id, image] {
                    if (!self)
                        return;
                    // Stored before the signal goes out, because a slot of ready() calls figure()
                    // again and has to find the entry.
                    self->m_figures.insert(id, image);
                    self->m_reading.remove(id);
                    Q_EMIT self->ready(id);
                },
                Qt::QueuedConnection);
        });
    }
    return std::nullopt;
}

// --- JoinedButton ---------------------------------------------------------------

JoinedButton::JoinedButton(bool prominent, QWidget* parent) : QAbstractButton(parent), m_prominent(prominent)
{
    // The button takes focus from the Tab key but not from a click.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setHandCursor(this);
}

void JoinedButton::set(const QString& title, const Look& look, const std::optional<JoinedCard::Colours>& colours)
{
    setText(title);
    setAccessibleName(title);
    m_look = look;
    m_colours = colours;
    // The size hint depends on the title and the look's font, so the layout has to ask for it
    // again.
    updateGeometry();
    update();
}

// Pairs with wash(): on a coloured card the prominent button has deep text on the onAccent fill,
// and the plain one onAccent text on a translucent white.
QColor JoinedButton::ink(bool prominent, const Look& look, const std::optional<JoinedCard::Colours>& colours)
{
    if (colours)
        return prominent ? joinedColour(colours->deep) : look.onAccent;
    if (prominent)
        return look.onProminent();
    return joinedGrey(look);
}

QColor JoinedButton::wash(bool prominent, const Look& look, const std::optional<JoinedCard::Colours>& colours)
{
    if (colours)
        return prominent ? look.onAccent : joinedColour(JoinedCard::white18);
    if (prominent)
        return look.accent();
    return look.wash();
}

// Transparent stands for no outline; paintEvent tests the alpha and skips the stroke.
QColor JoinedButton::stroke(bool prominent, const Look& look, const std::optional<JoinedCard::Colours>& colours)
{
    if (prominent)
        return Qt::transparent;
    if (colours)
        return joinedColour(JoinedCard::white40);
    return joinedGrey(look, 0.15);
}

QSize JoinedButton::sizeHint() const
{
    const QFontMetricsF metrics(m_look.font(14, QFont::Medium));
    // The 24 pt are the 12 pt of padding that paintEvent keeps on each side of the title.
    return {int(std::ceil(metrics.horizontalAdvance(text()) + m_look.pt(24))), m_look.px(32)};
}

QSize JoinedButton::minimumSizeHint() const
{
    return {m_look.px(40), m_look.px(32)};
}

void JoinedButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath capsule;
    Capsule::add(capsule, box);
    painter.fillPath(capsule, wash(m_prominent, m_look, m_colours));
    const QColor line = stroke(m_prominent, m_look, m_colours);
    if (line.alpha() > 0) {
        // A stroke is centred on its path, so the path is moved in by half the line width to keep
        // the whole line inside the widget.
        const qreal w = m_look.pt(m_colours ? 0.5 : 1);
        QPainterPath inner;
        const QRectF edge = box.adjusted(w / 2, w / 2, -w / 2, -w / 2);
        Capsule::add(inner, edge);
        painter.strokePath(inner, QPen(line, w));
    }
    // The title shrinks to 0.85 of its size before it is cut.
    const QRectF words = box.adjusted(m_look.pt(12), 0, -m_look.pt(12), 0);
    QFont font = m_look.font(14, QFont::Medium);
    // With 90 px of room, a title of 100 px is drawn at 0.9 of its size and fits; one of 200 px
    // stops at 0.85, still takes about 170 px and is elided. The test for a positive width avoids
    // dividing by zero for an empty title.
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text());
    if (natural > words.width() && natural > 0)
        font.setPointSizeF(font.pointSizeF() * std::max(0.85, words.width() / natural));
    painter.setFont(font);
    painter.setPen(ink(m_prominent, m_look, m_colours));
    painter.drawText(words, Qt::AlignCenter, QFontMetricsF(font).elidedText(text(), Qt::ElideRight, words.width()));
}

// --- JoinedCardView ---------------------------------------------------------------

JoinedCardView::JoinedCardView(RowHost& host, QWidget* parent) : CardOf(host, parent)
{
    m_goToChat = new JoinedButton(true, this);
    m_viewProfile = new JoinedButton(false, this);
    connect(m_goToChat, &QAbstractButton::clicked, this, &JoinedCardView::goToChat);
    connect(m_viewProfile, &QAbstractButton::clicked, this, &JoinedCardView::viewProfile);
    // The roster can change before a row is bound; there is no card to work out until then.
    host.roster.onAgentsChanged(this, [this] {
        if (!entryId().isEmpty())
            refresh();
    });
    // The signal reports each face that finishes, so cards showing another face ignore it.
    connect(&StandingFigures::shared(), &StandingFigures::ready, this, [this](const QString& faceId) {
        if (faceId == m_faceId)
            refresh();
    });
}

void JoinedCardView::bind(const QString&, const QString&, const ChatRow::Joined& card, const Look&)
{
    m_card = card;
    apply();
    contentChanged();
}

void JoinedCardView::refresh()
{
    apply();
    contentChanged();
}

// Derives everything shown from m_card and the roster as it is now, so it can be run again at any
// time. It reads the look from look(), not from bind's argument.
void JoinedCardView::apply()
{
    const QList<Agent>& roster = host().roster.agents();
    m_agent = m_card.card.agent(roster);
    m_colours = m_card.card.colours(roster);
    m_headline = m_card.card.title(roster);
    // Cleared first, so a view bound to another card, or whose agent has left, does not keep the
    // former figure or react to its face.
    m_figure.reset();
    m_faceId.clear();
    if (m_agent) {
        if (const std::optional<AgentFace> face = AgentFaces::catalogueFace(*m_agent)) {
            // Kept even while the figure is unread, since this is what the ready() slot compares
            // with to fetch it later.
            m_faceId = face->id;
            // The measurer never starts a read; it only sees what is read.
            if (!isMeasuring() || StandingFigures::shared().isRead(face->id))
                m_figure = StandingFigures::shared().figure(*face);
        }
    }
    const Look& l = look();
    m_goToChat->set(JoinedCard::goToChatLabel(), l, m_colours);
    m_viewProfile->set(JoinedCard::viewProfileLabel(), l, m_colours);
    m_goToChat->setVisible(m_agent.has_value());
    m_viewProfile->setVisible(m_agent.has_value());
    setAccessibleName(m_headline);
    // textLeft() depends on whether there is an agent, so the buttons are placed again even when
    // no resize follows.
    place();
    update();
}

qreal JoinedCardView::textLeft() const
{
    // With an agent the text starts after the 140 pt figure column and a 4 pt gap; without one it
    // starts at the plain 18 pt padding.
    return look().pt(m_agent ? 140 + 4 : 18);
}

qreal JoinedCardView::textHeight(qreal width) const
{
    const Look& l = look();
    qreal h = QFontMetricsF(l.font(17, QFont::DemiBold)).height();
    if (!m_card.card.line.isEmpty()) {
        const QFontMetricsF metrics(l.font(14));
        // Counts two lines for any text wider than the room, however long, as paintEvent draws no
        // more than two.
        const qreal lines = metrics.horizontalAdvance(m_card.card.line) > width ? 2 : 1;
        h += l.pt(4) + lines * metrics.lineSpacing();
    }
    return h;
}

// With an agent the height is fixed, whatever the width. Otherwise it follows the text: 18 pt
// above and below, plus the 1 pt strip that paintEvent leaves under the card for its drop.
int JoinedCardView::heightForWidth(int width) const
{
    const int above = contentsMargins().top();
    if (m_agent)
        return above + look().px(168) + look().px(1);
    const qreal textWidth = width - textLeft() - look().pt(18);
    return above + int(std::ceil(textHeight(textWidth) + look().pt(36 + 1)));
}

void JoinedCardView::resizeEvent(QResizeEvent* event)
{
    CardOf::resizeEvent(event);
    place();
}

void JoinedCardView::place()
{
    if (!m_agent)
        return;
    const Look& l = look();
    const qreal top = contentsMargins().top();
    const qreal left = textLeft();
    const qreal right = width() - l.pt(18);
    // Counted back from the card's 168 pt height: 18 of padding and 32 of button put the top at
    // 118.
    const qreal buttonsTop = top + l.pt(168 - 18 - 32);
    const qreal gap = l.pt(8);
    // At one pixel per point and a width of 400, the space runs from 144 to 382, so each button
    // gets (238 - 8) / 2 = 115. On a very narrow card the result would be negative and is held at
    // 0.
    const qreal each = std::max<qreal>(0, (right - left - gap) / 2);
    m_goToChat->setGeometry(QRectF(left, buttonsTop, each, l.pt(32)).toRect());
    m_viewProfile->setGeometry(QRectF(left + each + gap, buttonsTop, each, l.pt(32)).toRect());
}

void JoinedCardView::goToChat()
{
    host().opens.chat(m_card.card.agentId);
    host().window.countOpened();
}

void JoinedCardView::viewProfile()
{
    WindowState& window = host().window;
    PaneState& pane = host().pane;
    if (window.selected() == m_card.card.agentId) {
        pane.open(PaneState::Section::profile, host().layout);
        return;
    }
    // The request is set before the chat is opened, so whatever reacts to that change already
    // finds it in place.
    pane.setRequest(PaneState::Request{m_card.card.agentId, PaneState::Section::profile});
    pane.open(PaneState::Section::profile, host().layout);
    host().opens.chat(m_card.card.agentId);
    window.countOpened();
}

void JoinedCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const Look& l = look();
    const QRectF card = QRectF(rect()).adjusted(0, contentsMargins().top(), 0, -l.pt(1));
    const qreal radius = l.pt(20);
    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    // The same shape 1 pt lower; the card is painted over it next, which leaves only a thin edge
    // showing at the bottom.
    if (!l.dark)
        painter.fillPath(shape.translated(0, l.pt(1)), Look::cardDrop());

    // The clip cuts the fill, glow and figure to the rounded corners. It is lifted again before
    // the outline, which runs just outside the card.
    painter.save();
    painter.setClipPath(shape);
    if (m_colours) {
        QLinearGradient gradient(card.topLeft(), card.bottomRight());
        gradient.setColorAt(0, joinedColour(m_colours->top));
        gradient.setColorAt(1, joinedColour(m_colours->bottom));
        painter.fillRect(card, gradient);
        // The glow behind the figure: 220 × 168 moved 40 to the left.
        const QRectF glowBox(card.left() - l.pt(40), card.top(), l.pt(220), l.pt(168));
        // The centre lies at -40 + 110 = 70 pt, the middle of the 140 pt figure column. The radius
        // is half the box's width, so the glow has faded out at its sides.
        QRadialGradient glow(QPointF(glowBox.left() + glowBox.width() * 0.5, glowBox.top() + glowBox.height() * 0.7),
                             l.pt(110));
        glow.setColorAt(0, joinedColour(JoinedCard::white22));
        glow.setColorAt(1, Qt::transparent);
        painter.fillRect(glowBox, glow);
    } else {
        painter.fillRect(card, l.cardFill());
    }

    // The figure, or the avatar at 72 pt.
    if (m_agent) {
        const QRectF column(card.left(), card.top(), l.pt(140), l.pt(168));
        if (m_figure && !m_figure->isNull()) {
            // Scaled to fit 140 × 158 and stood on the card's bottom edge, which keeps at least 10
            // pt free above. A 200 × 400 image becomes 79 × 158.
            const QSizeF fitted = QSizeF(m_figure->size()).scaled(QSizeF(l.pt(140), l.pt(158)), Qt::KeepAspectRatio);
            const QRectF at(column.center().x() - fitted.width() / 2, column.bottom() - fitted.height(),
                            fitted.width(), fitted.height());
            painter.drawImage(at, *m_figure);
        } else {
            // Also used while the figure is still being read; the refresh on ready() then replaces
            // it.
            const qreal side = l.pt(72);
            AgentMark::paint(painter, QRectF(column.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), *m_agent,
                             host().roster.agents(), l);
        }
    }

    // The headline (shrinking to 0.8 before it is cut) and the line.
    const qreal left = card.left() + textLeft();
    const qreal width = card.right() - l.pt(18) - left;
    QFont headlineFont = l.font(17, QFont::DemiBold);
    const qreal natural = QFontMetricsF(headlineFont).horizontalAdvance(m_headline);
    if (natural > width && natural > 0)
        headlineFont.setPointSizeF(headlineFont.pointSizeF() * std::max(0.8, width / natural));
    const QFontMetricsF headlineMetrics(headlineFont);
    qreal y = card.top() + l.pt(18);
    painter.setFont(headlineFont);
    painter.setPen(m_colours ? l.onAccent : joinedGrey(l));
    // Measured at the full font size even when the headline has shrunk, so the line below keeps
    // its place and agrees with textHeight().
    const qreal headlineHeight = QFontMetricsF(l.font(17, QFont::DemiBold)).height();
    painter.drawText(QRectF(left, y, width, headlineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     headlineMetrics.elidedText(m_headline, Qt::ElideRight, width));
    y += headlineHeight + l.pt(4);
    if (!m_card.card.line.isEmpty() && width > 0) {
        const QFont lineFont = l.font(14);
        const QFontMetricsF metrics(lineFont);
        painter.setFont(lineFont);
        painter.setPen(m_colours ? joinedColour(JoinedCard::white80) : joinedGrey(l, 0.6));
        // At most two lines, the second cut at its tail.
        QTextLayout layout(m_card.card.line, lineFont);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QList<QPair<int, int>> spans;
        while (spans.size() < 2) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            spans.append({line.textStart(), line.textLength()});
        }
        layout.endLayout();
        for (qsizetype i = 0; i < spans.size(); ++i) {
            // The second line takes all the remaining text, not just its own span, so that eliding
            // sees the overflow and adds the ellipsis. If it starts at character 40 of 100, it is
            // given 40 to 99. simplified() turns line breaks in that rest into spaces.
            QString text = m_card.card.line.mid(spans[i].first, i == 1 ? -1 : spans[i].second).trimmed();
            if (i == 1)
                text = metrics.elidedText(text.simplified(), Qt::ElideRight, width);
            painter.drawText(QRectF(left, y + i * metrics.lineSpacing(), width, metrics.lineSpacing() + 2),
                             Qt::AlignLeft | Qt::AlignTop, text);
        }
    }
    painter.restore();

    if (!m_colours && !l.dark) {
        // The half-point line is centred a quarter point outside the card, so its inner side meets
        // the card's edge. The radius grows by the same amount to keep the corners parallel.
        const qreal grow = l.pt(0.25);
        QPainterPath outline;
        outline.addRoundedRect(card.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
        painter.setPen(QPen(Look::cardEdge(), l.pt(0.5)));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }
}

} // namespace pelmar

#include "moc_JoinedCardView.cpp"
