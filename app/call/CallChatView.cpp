/*
 * Builds the page of a finished call: a scrolling column of fixed-size bubbles between a header
 * and a notice. The constructor turns the call's lines into agent and person rows, with a date
 * stamp first when the call has a time. Sizing runs in two steps on a resize: `arrange` places the
 * parts, then `applyLook` reads the scroll area's width and refits each row to it. Rows and view
 * share one `ChatControl`: the rows report the hovered line to it, and closing only clears state
 * there. Lengths are points until `Look` turns them into pixels.
 */
#include "app/call/CallChatView.h"

#include "app/kit/AgentMark.h"
#include "app/kit/ChatHeader.h"
#include "app/render/DayStamp.h"
#include "app/state/PaneState.h"
#include "app/state/ViewerKeys.h"
#include "app/state/Viewers.h"
#include "app/ui/DialogKeyboard.h"
#include "app/ui/Capsule.h"
#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/store/AgentRoster.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace pelmar {

namespace {

// A rounded rectangle whose four corners may differ.
QPainterPath callChatRounded(const QRectF& r, qreal topLeft, qreal topRight, qreal bottomRight, qreal bottomLeft)
{
    // Runs clockwise from the end of the top-left corner. Each corner is a quadratic curve whose
    // control point is the rectangle's own corner, so a radius of 0 gives a square one. Radii are
    // not limited here: the two on one side must fit in that side together.
    QPainterPath path;
    path.moveTo(r.left() + topLeft, r.top());
    path.lineTo(r.right() - topRight, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + topRight);
    path.lineTo(r.right(), r.bottom() - bottomRight);
    path.quadTo(r.right(), r.bottom(), r.right() - bottomRight, r.bottom());
    path.lineTo(r.left() + bottomLeft, r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - bottomLeft);
    path.lineTo(r.left(), r.top() + topLeft);
    path.quadTo(r.left(), r.top(), r.left() + topLeft, r.top());
    path.closeSubpath();
    return path;
}

// A bubble: its label on a painted shape.
class CallChatBubble final : public QWidget {
public:
    explicit CallChatBubble(QWidget* parent) : QWidget(parent)
    {
        m_label = new QLabel(this);
        m_label->setTextFormat(Qt::PlainText);
        m_label->setWordWrap(true);
        m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* box = new QHBoxLayout(this);
        box->addWidget(m_label);
    }
    QLabel* label() const { return m_label; }
    // Draws the bubble's ground over its whole rectangle, with antialiasing already on. The row
    // that owns the bubble sets it; while it is empty the bubble shows its text alone.
    std::function<void(QPainter&, const QRectF&)> paintShape;

    // Sizes the bubble to its text, wrapped within `most` pixels overall
    // with `padX` and `padY` around it: a wrapped label only guesses.
    void fit(const QFont& font, int most, int padX, int padY)
    {
        // The text must be set before this, since it is measured here. With `most` 300 and `padX`
        // 12, the text wraps within 276; if it then measures 100 wide, the label gets 102 and the
        // bubble 126. The two spare pixels keep a rounding difference from wrapping the last word
        // again. The lower bound of 1 keeps the measuring width positive when `most` is smaller
        // than the padding.
        m_label->setFont(font);
        layout()->setContentsMargins(padX, padY, padX, padY);
        const int inner = std::max(1, most - 2 * padX);
        const QRect text = QFontMetrics(font).boundingRect(QRect(0, 0, inner, 1'000'000), Qt::TextWordWrap,
                                                           m_label->text());
        m_label->setFixedSize(std::min(inner, text.width() + 2), text.height());
        setFixedSize(m_label->width() + 2 * padX, text.height() + 2 * padY);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!paintShape)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintShape(painter, QRectF(rect()));
    }

private:
    QLabel* m_label = nullptr;
};

// The date of the call, drawn as the transcript draws its stamps.
class CallChatStamp final : public QWidget {
public:
    CallChatStamp(Theme& theme, Clock& clock, QDateTime date, QWidget* parent)
        : QWidget(parent), m_theme(theme), m_clock(clock), m_date(std::move(date))
    {
        setObjectName(QStringLiteral("callStamp"));
    }
    // The height depends on how the stamp wraps at the widget's present width, so the hint goes
    // stale when the width or the look changes; `CallChatView::applyLook` calls `updateGeometry`
    // for that. The 4 points added are the 2 that painting leaves above the text and 2 below.
    QSize sizeHint() const override
    {
        auto layout = make(std::max(1.0, width() / m_theme.look().scale));
        return {width(), int(std::ceil(layout->height())) + m_theme.look().px(4)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        auto layout = make(width() / look.scale);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate((width() - layout->contentWidth()) / 2, look.pt(2));
        layout->paint(painter, look);
    }

private:
    // Builds the layout afresh for each size hint and each paint, so the look and the present time
    // are read anew and nothing has to be invalidated. The stamp belongs to no transcript here,
    // which is why the agent, the thread and the visible set are empty.
    std::unique_ptr<RowLayout> make(double widthPt) const
    {
        const ChatRow row(ChatRow::Stamp{QStringLiteral("call-stamp"), m_date});
        const QString agentId;
        const std::optional<QString> threadRoot;
        const QSet<QString> visible;
        RowInput input{row, agentId, false, RunFlags{}, false, std::nullopt, threadRoot, visible, widthPt,
                       m_theme.look(), std::nullopt, m_clock.now()};
        return DayStamp().layout(input);
    }

    Theme& m_theme;
    Clock& m_clock;
    QDateTime m_date;
};

// "This chat is view-only" with its close button.
class CallChatNotice final : public QWidget {
public:
    CallChatNotice(Theme& theme, std::function<void()> close, QWidget* parent) : QWidget(parent), m_theme(theme)
    {
        setObjectName(QStringLiteral("callNotice"));
        setAccessibleName(CallChatView::tr("Read-only agent conversation"));
        m_lock = new QLabel(this);
        m_words = new QLabel(CallChatView::tr("This chat is view-only"), this);
        m_words->setTextFormat(Qt::PlainText);
        m_close = new HandButton(this);
        m_close->setObjectName(QStringLiteral("closeChat"));
        m_close->setText(CallChatView::tr("Close Chat"));
        connect(m_close, &QAbstractButton::clicked, this, std::move(close));
        auto* row = new QHBoxLayout(this);
        row->setSpacing(10);
        row->addStretch();
        auto* quiet = new QHBoxLayout;
        quiet->setSpacing(6);
        quiet->addWidget(m_lock);
        quiet->addWidget(m_words);
        row->addLayout(quiet);
        row->addWidget(m_close);
        row->addStretch();
        followLook(theme, this, [this, row](const Look& look) {
            row->setContentsMargins(look.px(14), look.px(6), look.px(14), look.px(6));
            m_lock->setPixmap(Icons::pixmap(u"lock", look.pt(10), look.ink(0.4), devicePixelRatioF()));
            m_lock->setFixedSize(look.px(12), look.px(12));
            m_lock->setAlignment(Qt::AlignCenter);
            m_words->setFont(look.font(12));
            setInk(m_words, look.ink(0.4));
            m_close->setFont(look.font(12));
            m_close->setFixedHeight(look.px(24));
            // Leaves 8 points on either side of the words. The button is painted by the event
            // filter below, so its width is set here from the text in the new font.
            m_close->setMinimumWidth(m_close->fontMetrics().horizontalAdvance(m_close->text()) + look.px(16));
            setFixedHeight(look.px(40));
        });
        m_close->installEventFilter(this);
    }
    QAbstractButton* closeButton() const { return m_close; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Draws the button as a capsule in place of its own painting: returning true stops the
        // paint event from reaching it. Other events pass on, so clicks and keys still work as the
        // button handles them.
        if (watched == m_close && event->type() == QEvent::Paint) {
            const Look& look = m_theme.look();
            QPainter painter(m_close);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF box(m_close->rect());
            QPainterPath shape;
            Capsule::add(shape, box);
            painter.fillPath(shape, look.ink(0.1));
            painter.setPen(look.ink());
            painter.setFont(m_close->font());
            painter.drawText(box, Qt::AlignCenter, m_close->text());
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    Theme& m_theme;
    QLabel* m_lock = nullptr;
    QLabel* m_words = nullptr;
    HandButton* m_close = nullptr;
};

void callChatHover(ChatControl& control, const QString& id, const QString& text, bool entered)
{
    if (entered)
        control.setExchangeHovered(ChatControl::Hovered{id, text});
    else if (control.exchangeHovered() && control.exchangeHovered()->id == id)
        control.setExchangeHovered(std::nullopt);
}

} // namespace

// --- AgentLine ---------------------------------------------------------------------------

AgentLine::AgentLine(const AgentRoster& roster, ChatControl& control, QString id, QString text, Agent agent, bool first,
                     bool last, QWidget* parent)
    : QWidget(parent), m_roster(roster), m_control(control), m_id(std::move(id)), m_text(std::move(text)),
      m_agent(std::move(agent)), m_first(first), m_last(last)
{
    setObjectName(QStringLiteral("agentLine"));
    setAccessibleName(m_agent.name + QStringLiteral(": ") + m_text);
    auto* row = new QHBoxLayout(this);
    row->setAlignment(Qt::AlignBottom);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    if (first) {
        m_name = new QLabel(m_agent.name, this);
        m_name->setTextFormat(Qt::PlainText);
        column->addWidget(m_name);
    }
    auto* bubble = new CallChatBubble(this);
    m_bubble = bubble;
    m_body = bubble->label();
    m_body->setText(m_text);
    // Reads `m_look` at paint time, so a change of look needs no new function. The top-left corner
    // is 18 points on the first line of a run and 6 on the later ones, while the bottom-left is 6
    // on all. The shape is inset by a quarter pixel for the half-pixel edge and by one more at the
    // bottom for the drop: in a bubble 40 high it ends at 38.75 and its drop at 39.75.
    bubble->paintShape = [this](QPainter& painter, const QRectF& r) {
        const Look& look = m_look;
        const QPainterPath shape = callChatRounded(r.adjusted(0.25, 0.25, -0.25, -1.25), look.pt(m_first ? 18 : 6),
                                                   look.pt(18), look.pt(18), look.pt(6));
        if (!look.dark)
            painter.fillPath(shape.translated(0, 1), Look::cardDrop());
        painter.fillPath(shape, look.cardFill());
        if (!look.dark) {
            painter.setPen(QPen(Look::cardEdge(), 0.5));
            painter.drawPath(shape);
        }
    };
    column->addWidget(bubble, 0, Qt::AlignLeft);
    // Keeps the column for the agent's mark free. It must stay the first item of the row, because
    // `setLook` finds it by index 0 to scale it.
    row->addSpacing(22);
    row->addLayout(column, 1);
}

// Takes 30 points off for the left side, then the smallest of 88% of the rest, 640, and what
// leaves 82 free. A column of 400 gives min(325.6, 640, 288) = 288; one of 740 gives 624.8, and
// one of 800 stops at 640. A very narrow column gives 0, not a negative width.
double AgentLine::bubbleLimit(double width)
{
    return std::max(0.0, std::min({0.88 * (width - 30), 640.0, width - 30 - 82}));
}

// `width` is the column's width in points, not pixels. The row has no usable sizes until this has
// run, and it must run again whenever the look or the width changes, since the bubble's size is
// fixed by `fit`.
void AgentLine::setLook(const Look& look, double width)
{
    m_look = look;
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->setContentsMargins(0, look.px(2), 0, look.px(2));
    row->setSpacing(look.px(8));
    if (QLayoutItem* space = row->itemAt(0); space && space->spacerItem())
        space->spacerItem()->changeSize(look.px(22), look.px(22), QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (m_name) {
        m_name->setFont(look.font(12));
        setInk(m_name, look.ink(0.6));
        m_name->setContentsMargins(look.px(12), look.px(12), 0, look.px(4));
    }
    // The tightened spacing is set before `fit`, so the text is measured with the same font the
    // label draws.
    QFont font = look.font(14);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.042);
    setInk(m_body, look.cardInk());
    static_cast<CallChatBubble*>(m_bubble)->fit(font, look.px(bubbleLimit(width)), look.px(12), look.px(8));
    // A spacer's `changeSize` is not noticed by its layout until the layout is invalidated.
    layout()->invalidate();
    update();
}

// Only the last line of a run draws the mark. It stands at the left edge, with its foot 2 points
// above the row's, level with the bubble because the row's bottom margin is the same 2 points.
void AgentLine::paintEvent(QPaintEvent*)
{
    if (!m_last)
        return;
    const Look& look = m_look;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = look.pt(22);
    AgentMark::paint(painter, QRectF(0, height() - look.pt(2) - side, side, side), m_agent,
                     m_roster.agents(), look);
}

void AgentLine::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    callChatHover(m_control, m_id, m_text, true);
}

void AgentLine::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    callChatHover(m_control, m_id, m_text, false);
}

// --- PersonLine --------------------------------------------------------------------------

PersonLine::PersonLine(ChatControl& control, QString id, QString text, QWidget* parent)
    : QWidget(parent), m_control(control), m_id(std::move(id)), m_text(std::move(text))
{
    setObjectName(QStringLiteral("personLine"));
    setAccessibleName(tr("Your message: %1").arg(m_text));
    auto* row = new QHBoxLayout(this);
    row->addStretch();
    auto* bubble = new CallChatBubble(this);
    m_bubble = bubble;
    m_body = bubble->label();
    m_body->setText(m_text);
    row->addWidget(bubble);
}

// Like the agent's limit but with no room taken for a mark: 400 gives min(352, 640, 318) = 318,
// and 740 gives 640.
double PersonLine::bubbleLimit(double width)
{
    return std::max(0.0, std::min({0.88 * width, 640.0, width - 82}));
}

void PersonLine::setLook(const Look& look, double width)
{
    layout()->setContentsMargins(0, look.px(2), 0, look.px(2));
    setInk(m_body, look.onAccent);
    static_cast<CallChatBubble*>(m_bubble)->fit(look.font(14), look.px(bubbleLimit(width)), look.px(15),
                                                look.px(10));
    const QColor fill = look.accentFill();
    const qreal radius = look.pt(18);
    // Holds the colour and radius by value, so it is replaced at each change of look. Before the
    // first `setLook` the bubble has no ground.
    static_cast<CallChatBubble*>(m_bubble)->paintShape = [fill, radius](QPainter& painter, const QRectF& r) {
        QPainterPath shape;
        shape.addRoundedRect(r, radius, radius);
        painter.fillPath(shape, fill);
    };
    layout()->invalidate();
    // A new accent colour may leave the bubble's size as it was, and then the resize alone would
    // not repaint it.
    m_bubble->update();
}

void PersonLine::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    callChatHover(m_control, m_id, m_text, true);
}

void PersonLine::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    callChatHover(m_control, m_id, m_text, false);
}

// --- CallChatView ------------------------------------------------------------------------

CallChatView::CallChatView(CallChatParts parts, ChatControl& control, const Agent& agent, const CallOpen& call,
                           QWidget* parent)
    : QWidget(parent), m_parts(std::move(parts)), m_control(control), m_agent(agent), m_call(call)
{
    setObjectName(QStringLiteral("callChatView"));
    // A dialog over the chat, as the window's other layers are: it takes
    // the keyboard as it shows, keeps Tab inside, and gives the keyboard
    // back to where it was (the call's row) as it goes.
    new DialogKeyboard(this, tr("Voice chat with %1").arg(agent.name));

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_column = new QWidget;
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setSpacing(0);
    // A call without a time gets no stamp, so `m_stamp` stays null and is tested before use.
    if (call.at) {
        m_stamp = new CallChatStamp(m_parts.theme, m_parts.clock, *call.at, m_column);
        m_columnLayout->addWidget(m_stamp);
    }
    for (qsizetype i = 0; i < call.lines.size(); ++i) {
        const CallLine& line = call.lines[i];
        // The index makes the id unique within the call, so two lines with the same words are
        // still told apart when hovered.
        const QString id = call.id + u'-' + QString::number(i);
        QWidget* row = nullptr;
        if (line.fromPerson) {
            row = new PersonLine(control, id, line.text, m_column);
        } else {
            const bool first = i == 0 || call.lines[i - 1].fromPerson;
            const bool last = i == call.lines.size() - 1 || call.lines[i + 1].fromPerson;
            row = new AgentLine(m_parts.roster, control, id, line.text, agent, first, last, m_column);
        }
        m_rows.append(row);
        m_columnLayout->addWidget(row);
    }
    // The scroll area stretches the column to its own height, and this takes up the rest, so a
    // short call stays at the top with its rows close together.
    m_columnLayout->addStretch(1);
    m_scroll->setWidget(m_column);
    // Must come after `setWidget`, which turns the background filling on.
    m_column->setAutoFillBackground(false); // the view's ground shows
    // It opens at its foot.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        // The foot is known only once the layout has given the bar a range. The flag makes the
        // jump happen once, so later resizes leave the reader's place alone. A range of 0 does not
        // use it up: a call that fits at first still goes to its foot when the window shrinks
        // enough to scroll.
        if (!m_scrolledToFoot && max > 0) {
            m_scroll->verticalScrollBar()->setValue(max);
            m_scrolledToFoot = true;
        }
    });

    m_header = new ChatHeader(m_parts.header, control, agent, this);
    m_notice = new CallChatNotice(m_parts.theme, [this] { close(); }, this);

    // Escape comes the way the viewers' keys come, so the layers over the
    // chat (the palette, settings, About, a dialog) keep it while they are
    // up.
    new ViewerKeys(m_parts.locks, this, false, [this](QKeyEvent& key) {
        // Only these four modifiers count, so a keypad flag does not spoil a plain Escape.
        // `handleEscape` closes the view, so it stands last and runs only when key and modifiers
        // match.
        const Qt::KeyboardModifiers held =
            key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        return key.key() == Qt::Key_Escape && held == Qt::NoModifier && handleEscape();
    });

    // Here the rows may be fitted before the parts are placed: the scroll area is as wide as the
    // view whatever the look, so its width in pixels is already right.
    connect(&m_parts.theme, &Theme::lookChanged, this, [this] {
        applyLook();
        arrange();
        update();
    });
    // Fits the rows to a provisional width, as the scroll area has not been placed yet; the first
    // resize event fits them again.
    applyLook();
}

// Only clears the shared state; the widget neither hides nor deletes itself here. The hover is
// dropped whichever line it names, because a line that goes away under the pointer may get no
// leave event.
void CallChatView::close()
{
    m_control.setCallOpen(std::nullopt);
    m_control.setExchangeHovered(std::nullopt);
}

bool CallChatView::handleEscape()
{
    // Hidden with its chat, it has nothing to close.
    if (!isVisible())
        return false;
    // A viewer over the window keeps the key, and so does the side pane's
    // picture editor, which closes before the chat's cover.
    if (m_parts.viewers.shown() || m_parts.pane.avatarEditor())
        return false;
    close();
    return true;
}

void CallChatView::applyLook()
{
    const Look& look = m_parts.theme.look();
    m_columnLayout->setContentsMargins(look.px(16), look.px(24), look.px(16), look.px(52));
    // The 32 points are the column's two side margins of 16. A scroll area 1000 pixels wide at
    // scale 1.25 is 800 points, which leaves 768 for the rows.
    const double width = std::max(0.0, m_scroll->width() / look.scale - 32);
    for (QWidget* row : m_rows) {
        if (auto* agent = qobject_cast<AgentLine*>(row))
            agent->setLook(look, width);
        else if (auto* person = qobject_cast<PersonLine*>(row))
            person->setLook(look, width);
    }
    // The stamp's height follows its width and the look, so the layout has to ask for its size
    // hint again.
    if (m_stamp)
        m_stamp->updateGeometry();
}

void CallChatView::arrange()
{
    const Look& look = m_parts.theme.look();
    // At scale 1 in a view 700 high, the lines take 116 to 636 and the 40-high notice 648 to 688.
    // In a very low view the height stops at 0 instead of going negative.
    m_scroll->setGeometry(0, look.px(116), width(), std::max(0, height() - look.px(116) - look.px(64)));
    m_header->setGeometry(0, 0, width(), look.px(ChatHeader::bandHeight));
    const int noticeHeight = m_notice->height();
    m_notice->setGeometry(0, height() - look.px(12) - noticeHeight, width(), noticeHeight);
    m_header->raise();
    m_notice->raise();
}

// The order matters: `applyLook` reads the scroll area's width, which `arrange` sets. Reversed,
// the bubbles would be fitted to the width before the resize.
void CallChatView::resizeEvent(QResizeEvent*)
{
    arrange();
    applyLook();
}

// Covers the chat behind the view. The viewport and the column have their own filling turned off,
// so this colour also shows between the bubbles.
void CallChatView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_parts.theme.look().ground());
}

} // namespace pelmar

#include "moc_CallChatView.cpp"
