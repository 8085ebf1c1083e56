#include "app/render/TranscriptRow.h"

#include "app/render/DayStamp.h"
#include "app/render/RowText.h"
#include "app/render/TranscriptRules.h"
#include "app/render/TranscriptSelection.h"
#include "core/transcript/RowWording.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPalette>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace pelmar {

RowHost::RowHost(const RowServices& services, ChatControl& control, std::function<void(const QString&)> remeasure,
                 QPointer<QObject> owner, std::function<void(const QString&)> relayoutRow, QSet<QString> unfolded,
                 QHash<QString, FileFacts> fileFacts, QSet<QString> factsAsked, const DrawingMemory* drawings)
    : RowServices(services), control(control), remeasure(std::move(remeasure)), owner(std::move(owner)),
      relayoutRow(std::move(relayoutRow)), unfolded(std::move(unfolded)), fileFacts(std::move(fileFacts)),
      factsAsked(std::move(factsAsked)), drawings(drawings)
{
}

RowLayout::~RowLayout() = default;

void RowLayout::paintChoosing(QPainter& painter, const Look& look, const RowPaint&) const
{
    paint(painter, look);
}
RowKind::~RowKind() = default;

qreal RowKind::estimate(const RowInput& input) const
{
    return input.look.pt(44);
}

double RowKind::guessPt(const ChatRow&, double) const
{
    return 44;
}

QWidget* RowKind::makeWidget(RowHost&, QWidget*) const
{
    return nullptr;
}

void RowKind::bind(QWidget*, const RowInput&) const {}

QString RowKind::spokenWidget(const QWidget*) const
{
    return {};
}

bool RowKind::pressWidget(QWidget*) const
{
    return false;
}

bool RowLayout::hover(const std::optional<QPointF>&, const RowPointer&)
{
    return false;
}

Qt::CursorShape RowLayout::cursor(QPointF) const
{
    return Qt::ArrowCursor;
}

QString RowLayout::toolTip(QPointF) const
{
    return {};
}

RowClick RowLayout::click(QPointF, const RowPointer&)
{
    return RowClick::ignored;
}

bool RowLayout::takesPress(QPointF) const
{
    return false;
}

bool RowLayout::contextMenu(QPointF, const RowPointer&, QPoint)
{
    return false;
}

namespace TranscriptRow {

Placement placement(const ChatRow& row)
{
    if (row.is<ChatRow::Notice>())
        return Placement::centre;
    switch (row.side().kind) {
    case ChatRow::Side::Kind::Middle:
        return Placement::centre;
    case ChatRow::Side::Kind::Person:
        return Placement::trailing;
    case ChatRow::Side::Kind::Agent:
        break;
    }
    return Placement::leading;
}

bool enters(const ChatRow& row)
{
    return !row.is<ChatRow::Stamp>() && !row.is<ChatRow::Unread>() && !row.is<ChatRow::Teammates>()
        && !row.is<ChatRow::Routines>();
}

std::optional<double> cardCap(const ChatRow& row)
{
    if (row.is<ChatRow::Flights>())
        return 680;
    if (row.is<ChatRow::Question>() || row.is<ChatRow::Draft>() || row.is<ChatRow::Connectors>()
        || row.is<ChatRow::CloudAgent>() || row.is<ChatRow::Products>())
        return 640;
    if (row.is<ChatRow::ListenerConnect>() || row.is<ChatRow::Purchase>() || row.is<ChatRow::FlightPassengers>())
        return 520;
    if (row.is<ChatRow::Joined>())
        return 460;
    if (const ChatRow::Request* request = row.get<ChatRow::Request>())
        return std::holds_alternative<RequestCard::Secret>(request->card->value) ? 640 : 520;
    return std::nullopt;
}

} // namespace TranscriptRow

namespace {

// Text laid out with space above and below; `background` and `radius`
// make a bubble around it.
class TextRowLayout final : public RowLayout {
public:
    struct Frame {
        qreal above = 0;
        qreal below = 0;
        qreal padX = 0;
        qreal padY = 0;
        qreal minHeight = 0;
        qreal boxWidth = 0;
        std::optional<QColor> fill;
        std::optional<QColor> outline;
        qreal radius = 0;
    };

    TextRowLayout(RowText text, QColor ink, Frame frame, QString spoken = {})
        : m_text(std::move(text)), m_ink(ink), m_frame(frame), m_spoken(std::move(spoken))
    {
        const qreal inner = std::max(m_text.height() + 2 * m_frame.padY, m_frame.minHeight);
        m_boxHeight = inner;
        m_height = m_frame.above + inner + m_frame.below;
        m_width = m_frame.boxWidth > 0 ? m_frame.boxWidth : m_text.width() + 2 * m_frame.padX;
    }
    // The text takes part in the selection across messages, highlighted
    // in `tint`.
    void setChoosable(QColor tint)
    {
        m_choosable = true;
        m_tint = tint;
    }
    qreal height() const override { return m_height; }
    qreal contentWidth() const override { return m_width; }
    void paint(QPainter& painter, const Look& look) const override { paintChoosing(painter, look, RowPaint{}); }
    void paintChoosing(QPainter& painter, const Look&, const RowPaint& state) const override
    {
        const QRectF box(0, m_frame.above, m_width, m_boxHeight);
        if (m_frame.fill || m_frame.outline) {
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), m_frame.radius, m_frame.radius);
            if (m_frame.fill)
                painter.fillPath(path, *m_frame.fill);
            if (m_frame.outline) {
                painter.setPen(QPen(*m_frame.outline, 1));
                painter.drawPath(path);
            }
        }
        const qreal textTop = m_frame.above + (m_boxHeight - m_text.height()) / 2;
        const QPointF at(m_frame.padX, textTop);
        const qreal boxWidth = m_width - 2 * m_frame.padX;
        if (m_choosable && state.selection) {
            if (const std::optional<WordSpan> span = state.selection->span()) {
                const QPointF origin = state.origin + at;
                const RowText::Choice choice = m_text.choose(WordSpan{span->start - origin, span->end - origin}, boxWidth);
                for (const QRectF& rect : choice.highlights)
                    painter.fillRect(rect.translated(at), m_tint);
                state.selection->chosen().record(state.row, origin, choice.text);
            }
        }
        m_text.draw(painter, at, m_ink, boxWidth);
    }
    QString accessibleText() const override { return m_spoken; }

private:
    RowText m_text;
    QColor m_ink;
    Frame m_frame;
    QString m_spoken;
    bool m_choosable = false;
    QColor m_tint;
    qreal m_boxHeight = 0;
    qreal m_height = 0;
    qreal m_width = 0;
};

// The selection's wash over text that keeps its own colour.
QColor transcriptRowSelectionTint()
{
    return Look::withAlpha(QGuiApplication::palette().color(QPalette::Highlight), 0.4);
}

// The notice line: 12 pt, quiet ink, centred, a 16 pt line pitch, at least
// 24 pt high with 8 pt above.
class NoticeKind final : public RowKind {
public:
    std::unique_ptr<RowLayout> layout(const RowInput& input) const override
    {
        const Look& look = input.look;
        const ChatRow::Notice* notice = input.row.get<ChatRow::Notice>();
        const qreal width = look.pt(input.widthPt);
        RowText text(notice ? notice->text : QString(), {look.font(12), look.pt(16), Qt::AlignHCenter, false},
                     width);
        TextRowLayout::Frame frame;
        frame.above = look.pt(8);
        frame.minHeight = look.pt(24);
        auto layout = std::make_unique<TextRowLayout>(std::move(text), look.ink(0.6), frame);
        layout->setChoosable(transcriptRowSelectionTint());
        return layout;
    }
    qreal estimate(const RowInput& input) const override { return input.look.pt(32); }
    double guessPt(const ChatRow&, double) const override { return 32; }
};

// A quiet one-line stand-in for rows whose own views come later: a card's
// outline at its width, or an event line.
class LineStandIn final : public RowKind {
public:
    std::unique_ptr<RowLayout> layout(const RowInput& input) const override
    {
        const Look& look = input.look;
        const ChatRow& row = input.row;
        TextRowLayout::Frame frame;
        frame.above = look.pt(4);
        frame.below = look.pt(4);
        qreal width = look.pt(input.widthPt);
        if (const std::optional<double> cap = TranscriptRow::cardCap(row)) {
            width = look.pt(Transcript::cardWidth(input.widthPt, *cap));
            frame.above = look.pt(input.run.startsGroup ? TranscriptRow::groupSpace : 0);
            frame.padX = look.pt(14);
            frame.padY = look.pt(12);
            frame.radius = look.pt(14);
            frame.outline = look.ink(0.12);
            frame.boxWidth = width;
            width = std::max<qreal>(1, width - 2 * frame.padX);
        }
        RowText text(words(row), {look.font(13), 0, Qt::AlignLeft, true}, std::max<qreal>(1, width));
        return std::make_unique<TextRowLayout>(std::move(text), look.ink(0.6), frame);
    }
    qreal estimate(const RowInput& input) const override
    {
        return input.look.pt(guessPt(input.row, input.widthPt));
    }
    double guessPt(const ChatRow& row, double) const override { return TranscriptRow::cardCap(row) ? 56 : 28; }

    static QString words(const ChatRow& row)
    {
        if (const auto* file = row.get<ChatRow::File>())
            return file->name;
        if (const auto* thread = row.get<ChatRow::Thread>())
            return thread->count == 1 ? QCoreApplication::translate("TranscriptRow", "1 reply")
                                      : QCoreApplication::translate("TranscriptRow", "%1 replies").arg(thread->count);
        if (const auto* teammates = row.get<ChatRow::Teammates>()) {
            QStringList names;
            for (const Party& peer : teammates->exchange.peers())
                names.append(peer.name);
            return teammates->exchange.leadIn() + u' ' + names.join(QStringLiteral(", "));
        }
        if (const auto* call = row.get<ChatRow::VoiceCall>())
            return Chat::voiceCallLine(call->seconds, call->live);
        if (const auto* routines = row.get<ChatRow::Routines>()) {
            QStringList names;
            for (const RoutineRef& routine : routines->routines)
                names.append(routine.name);
            return Chat::routinesTitle(routines->action, routines->routines.size()) + u' '
                + names.join(QStringLiteral(", "));
        }
        return row.kind();
    }
};

} // namespace

TranscriptRows::TranscriptRows()
{
    auto standIn = std::make_shared<LineStandIn>();
    m_kinds.fill(standIn);
    set<ChatRow::Stamp>(std::make_shared<DayStamp>());
    set<ChatRow::Unread>(std::make_shared<UnreadDivider>());
    set<ChatRow::Notice>(std::make_shared<NoticeKind>());
}

} // namespace pelmar
