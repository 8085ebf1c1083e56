#include "app/render/MessageBlocks.h"

#include "app/render/DrawingMemory.h"
#include "app/render/FindText.h"
#include "app/render/InlineMarkdown.h"
#include "app/render/LinkIcons.h"
#include "app/render/TranscriptSelection.h"
#include "app/ui/Icons.h"
#include "core/agents/Markdown.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <cmath>

namespace pelmar {

using Hit = MessageBlocks::Hit;
using DrawingHole = MessageBlocks::DrawingHole;
using TextList = QList<std::pair<const MessageTextView*, QPointF>>;

QString checkBoxLabel(bool checked)
{
    return checked ? QCoreApplication::translate("CheckBox", "Done")
                   : QCoreApplication::translate("CheckBox", "Not done");
}

QString spokenBlocksText(const QList<MarkdownBlock>& blocks)
{
    QStringList lines;
    for (const MarkdownBlock& block : blocks) {
        if (block.kind == MarkdownBlock::Kind::List) {
            for (const MarkdownListItem& item : block.items) {
                QString words = spokenBlocksText(QList<MarkdownBlock>(item.blocks.begin(), item.blocks.end()));
                if (item.checked)
                    words = words.isEmpty() ? checkBoxLabel(*item.checked)
                                            : checkBoxLabel(*item.checked) + u", " + words;
                if (!words.isEmpty())
                    lines.append(std::move(words));
            }
            continue;
        }
        if (block.kind == MarkdownBlock::Kind::Quote) {
            const QString words = spokenBlocksText(QList<MarkdownBlock>(block.blocks.begin(), block.blocks.end()));
            if (!words.isEmpty())
                lines.append(words);
            continue;
        }
        QString words = TranscriptSelection::blockText(block);
        if (!words.isEmpty())
            lines.append(std::move(words));
    }
    return lines.join(u'\n');
}

HeadingStyle headingStyle(int level, qreal s, bool document, bool first)
{
    if (document) {
        const qreal factor = level == 1 ? 1.55 : level == 2 ? 1.3 : level == 3 ? 1.13 : 1.0;
        const qreal h = roundHundredths(s * factor);
        const qreal tracking = level == 1 ? -0.012 * h : level == 2 ? -0.008 * h : 0;
        const qreal top = first ? 0 : level == 1 ? 20 : level == 2 ? 16 : level == 3 ? 12 : 8;
        return {h, h * 1.3, tracking, top, true};
    }
    if (level == 1)
        return {22, 28, -0.264, 0, false};
    if (level == 2)
        return {17, 24, -0.136, 0, false};
    return {14, 20, -0.042, 8, false};
}

namespace MessageBoxes {

struct PaintCtx {
    const MessageBlocks::PaintState& state;
    QPointF topLeft;
    QColor tint;

    // Paints one message text at `at` (message pixels), with the selection
    // chosen and recorded.
    void text(QPainter& painter, const MessageTextView& view, QPointF at) const
    {
        QList<QRectF> highlights;
        if (state.span) {
            const WordSpan local{state.span->start - at, state.span->end - at};
            MessageTextView::Choice choice = view.choose(local);
            highlights = std::move(choice.highlights);
            if (state.chosen)
                state.chosen->record(state.row, state.origin + at, choice.text);
        }
        view.paint(painter, topLeft + at, highlights, tint);
    }
};

struct Box {
    virtual ~Box() = default;
    // Lays out at a width; sets and answers `height`.
    virtual qreal layout(qreal width) = 0;
    virtual void paint(QPainter& painter, QPointF at, const PaintCtx& ctx) const = 0;
    virtual void hit(QPointF, Hit&) const {}
    virtual bool scroll(QPointF, qreal) { return false; }
    virtual bool pointer(std::optional<QPointF>) { return false; }
    virtual void copied(QPointF) {}
    virtual void holes(QPointF, QList<DrawingHole>&) const {}
    virtual struct DrawingBox* drawing(int) { return nullptr; }
    virtual void texts(QPointF, TextList&) const {}
    virtual qreal firstBaseline() const { return 0; }
    virtual qreal natural() const { return width; }
    // A line per box for tests and debugging: kind and key figures.
    virtual void describe(QStringList&, int) const {}
    virtual void mentioned(QStringList&) const {}
    // Paints nothing but its texts (no panel, bar, marker or picture):
    // what it paints is then known from `texts` alone.
    virtual bool onlyText() const { return false; }

    qreal width = 0;
    qreal height = 0;
};

using BoxPtr = std::unique_ptr<Box>;

struct Builder {
    bool document = false;
    bool streaming = false;
    int drawings = 0;
    bool links = false;

    BoxPtr blocks(const QList<MarkdownBlock>& list, const MessageLine& line, qreal spacing);
    BoxPtr block(const MarkdownBlock& block, const MessageLine& line, bool first);
    BoxPtr paragraph(const QString& text, const MessageLine& line);
    BoxPtr list(const MarkdownBlock& block, const MessageLine& line, int depth);
    BoxPtr item(const MarkdownListItem& item, const MessageLine& line, int depth);
    BoxPtr code(const QString& text, const Look& look);
    BoxPtr table(const MarkdownBlock& block, const MessageLine& line);
};

std::function<const AgentPictureSource*(const QString&)> boxPictures(const MessageLine& line)
{
    if (line.agents.isEmpty())
        return {};
    const QList<Mentions::AgentName> agents = line.agents;
    return [agents](const QString& id) -> const AgentPictureSource* {
        for (const Mentions::AgentName& agent : agents)
            if (agent.id == id && agent.picture)
                return &*agent.picture;
        return nullptr;
    };
}

// One paragraph, heading or cell of prose.
struct TextBox final : Box {
    std::unique_ptr<MessageTextView> view;
    qreal top = 0;
    QStringList agents;

    qreal layout(qreal w) override
    {
        width = w;
        height = top + view->layout(w);
        return height;
    }
    void paint(QPainter& painter, QPointF at, const PaintCtx& ctx) const override
    {
        ctx.text(painter, *view, at + QPointF(0, top));
    }
    void hit(QPointF p, Hit& out) const override
    {
        const QPointF local = p - QPointF(0, top);
        if (std::optional<QString> agent = view->spots().agent(local, view->style().size > 0 ? 2 * scale() : 2)) {
            out.kind = Hit::Kind::mention;
            out.agentId = *agent;
            return;
        }
        if (std::optional<QUrl> url = view->linkAt(local)) {
            out.kind = Hit::Kind::link;
            out.url = url;
            return;
        }
        if (local.y() >= 0 && local.y() <= view->height())
            out.kind = Hit::Kind::text;
    }
    void texts(QPointF at, TextList& out) const override { out.append({view.get(), at + QPointF(0, top)}); }
    bool onlyText() const override { return true; }
    void mentioned(QStringList& out) const override
    {
        for (const QString& id : agents)
            if (!out.contains(id))
                out.append(id);
    }
    qreal firstBaseline() const override { return top + view->firstBaseline(); }
    qreal natural() const override { return view->naturalWidth(); }
    qreal scale() const { return lookScale; }
    qreal lookScale = 1;
    void describe(QStringList& out, int depth) const override
    {
        const MessageTextView::Style& s = view->style();
        out.append(QString(depth * 2, u' ')
                   + QStringLiteral("text size=%1 line=%2 tracking=%3 top=%4 \"%5\"")
                         .arg(s.size).arg(s.lineHeight).arg(s.tracking).arg(top / lookScale).arg(view->text().text));
    }
};

std::unique_ptr<TextBox> boxText(const StyledText& text, const MessageTextView::Style& style, const MessageLine& line)
{
    auto box = std::make_unique<TextBox>();
    box->view = std::make_unique<MessageTextView>(text, style, line.look, boxPictures(line));
    box->lookScale = line.look.scale;
    return box;
}

// Children one under another with a gap, shifted right by `indent`.
struct StackBox : Box {
    std::vector<BoxPtr> children;
    std::vector<qreal> tops;
    qreal spacing = 0;
    qreal indent = 0;

    qreal layout(qreal w) override
    {
        width = w;
        tops.assign(children.size(), 0);
        qreal y = 0;
        for (size_t i = 0; i < children.size(); ++i) {
            if (i > 0)
                y += spacing;
            tops[i] = y;
            y += children[i]->layout(std::max<qreal>(1, w - indent));
        }
        height = y;
        return height;
    }
    // Before the first layout every child sits at the top.
    QPointF childAt(size_t i) const { return QPointF(indent, i < tops.size() ? tops[i] : 0); }
    void paint(QPainter& painter, QPointF at, const PaintCtx& ctx) const override
    {
        for (size_t i = 0; i < children.size(); ++i)
            children[i]->paint(painter, at + childAt(i), ctx);
    }
    // The child under a point (gaps go to none).
    int childUnder(QPointF p, qreal slack) const
    {
        for (size_t i = 0; i < children.size(); ++i) {
            const QRectF rect(childAt(i), QSizeF(children[i]->width, children[i]->height));
            if (rect.adjusted(-slack, -slack, slack, slack).contains(p))
                return int(i);
        }
        return -1;
    }
    void hit(QPointF p, Hit& out) const override
    {
        for (size_t i = 0; i < children.size(); ++i) {
            const QRectF rect(childAt(i), QSizeF(children[i]->width, children[i]->height));
            if (!rect.adjusted(-4, -4, 4, 4).contains(p))
                continue;
            Hit inner;
            children[i]->hit(p - childAt(i), inner);
            if (inner.kind != Hit::Kind::none) {
                if (!inner.rect.isNull())
                    inner.rect.translate(childAt(i));
                out = inner;
                if (inner.kind != Hit::Kind::text)
                    return;
            }
        }
    }
    bool scroll(QPointF p, qreal dx) override
    {
        const int i = childUnder(p, 0);
        return i >= 0 && children[size_t(i)]->scroll(p - childAt(size_t(i)), dx);
    }
    bool pointer(std::optional<QPointF> p) override
    {
        bool changed = false;
        for (size_t i = 0; i < children.size(); ++i)
            changed |= children[i]->pointer(p ? std::optional<QPointF>(*p - childAt(i)) : std::nullopt);
        return changed;
    }
    void copied(QPointF p) override
    {
        const int i = childUnder(p, 0);
        if (i >= 0)
            children[size_t(i)]->copied(p - childAt(size_t(i)));
    }
    void holes(QPointF at, QList<DrawingHole>& out) const override
    {
        for (size_t i = 0; i < children.size(); ++i)
            children[i]->holes(at + childAt(i), out);
    }
    DrawingBox* drawing(int index) override
    {
        for (BoxPtr& child : children)
            if (DrawingBox* found = child->drawing(index))
                return found;
        return nullptr;
    }
    void texts(QPointF at, TextList& out) const override
    {
        for (size_t i = 0; i < children.size(); ++i)
            children[i]->texts(at + childAt(i), out);
    }
    bool onlyText() const override
    {
        return std::all_of(children.cbegin(), children.cend(), [](const BoxPtr& child) { return child->onlyText(); });
    }
    qreal firstBaseline() const override
    {
        return children.empty() ? 0 : childAt(0).y() + children[0]->firstBaseline();
    }
    void describe(QStringList& out, int depth) const override
    {
        for (const BoxPtr& child : children)
            child->describe(out, depth);
    }
    void mentioned(QStringList& out) const override
    {
        for (const BoxPtr& child : children)
            child->mentioned(out);
    }
    qreal natural() const override
    {
        qreal widest = 0;
        for (const BoxPtr& child : children)
            widest = std::max(widest, child->natural());
        return widest + indent;
    }
};

struct QuoteBox final : StackBox {
    QColor bar;
    qreal barWidth = 2;
    qreal pad = 0;

    qreal layout(qreal w) override
    {
        StackBox::layout(w);
        height += 2 * pad;
        return height;
    }
    // The quoted blocks sit inside the padding; children are offset by it.
    void paint(QPainter& painter, QPointF at, const PaintCtx& ctx) const override
    {
        painter.fillRect(QRectF(ctx.topLeft + at, QSizeF(barWidth, height)), bar);
        StackBox::paint(painter, at + QPointF(0, pad), ctx);
    }
    void hit(QPointF p, Hit& out) const override { StackBox::hit(p - QPointF(0, pad), out); }
    bool scroll(QPointF p, qreal dx) override { return StackBox::scroll(p - QPointF(0, pad), dx); }
    void holes(QPointF at, QList<DrawingHole>& out) const override { StackBox::holes(at + QPointF(0, pad), out); }
    void texts(QPointF at, TextList& out) const override { StackBox::texts(at + QPointF(0, pad), out); }
    // The bar runs down the whole quote.
    bool onlyText() const override { return false; }
    qreal firstBaseline() const override { return pad + StackBox::firstBaseline(); }
    void describe(QStringList& out, int depth) const override
    {
        out.append(QString(depth * 2, u' ') + QStringLiteral("quote"));
        StackBox::describe(out, depth + 1);
    }
};

struct RuleBox final : Box {
    bool drawn = false;
    QColor colour;
    qreal unit = 1;

    qreal layout(qreal w) override
    {
        width = w;
        height = drawn ? 13 * unit : unit;
        return height;
    }
    void paint(QPainter& painter, QPointF at, const PaintCtx& ctx) const override
    {
        if (drawn)
            painter.fillRect(QRectF(ctx.topLeft + at + QPointF(0, 6 * unit), QSizeF(width, unit)), colour);
    }
    qreal natural() const override { return 0; }
    void describe(QStringList& out, int depth) const override
    {
        out.append(QString(depth * 2, u' ') + QStringLiteral("rule height=%1").arg(height / unit));
    }
};

// The fixed height box with a check mark of a task item.
struct CheckBoxBox final : Box {
    bool checked = false;
    Look look;

    qreal layout(qreal) override
    {
        width = look.pt(16);
        height = look.pt(16);
        return height;
    }
    void paint(QPainter& painter, QPointF at, const PaintCtx& ctx) const override
    {
        const QRectF box(ctx.topLeft + at, QSizeF(width, height));
        const qreal r = look.pt(4);
        QPainterPath path;
        path.addRoundedRect(box, r, r);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, checked ? look.accentFill() : look.ground());
        if (checked) {
            Icons::paint(painter, box.adjusted(look.pt(3.5), look.pt(3.5), -look.pt(3.5), -look.pt(3.5)),
                         u"checkmark", look.yoursText);
        } else {
            const qreal half = look.pt(0.5);
            QPainterPath inner;
            inner.addRoundedRect(box.adjusted(half, half, -half, -half), r - half, r - half);
            painter.strokePath(inner, QPen(look.ink(0.3), look.pt(1)));
        }
        painter.restore();
    }
    // The box's bottom sits 3 points below the baseline of the item text.
    qreal firstBaseline() const override { return height - look.pt(3); }
    void describe(QStringList& out, int depth) const override
    {
        out.append(QString(depth * 2, u' ') + (checked ? QStringLiteral("[x]") : QStringLiteral("[ ]")));
    }
};

// One list row: the marker slot, then the item's blocks, aligned on their
// first baselines.
struct ListRowBox final : Box {
    BoxPtr marker;
    qreal markerWidth = 0;
    qreal markerPad = 0;
    BoxPtr item;
    qreal top = 0;
    qreal markerY = 0;
    qreal itemY = 0;

    qreal layout(qreal w) override
    {
        width = w;
        const qreal itemX = markerWidth + markerPad;
        item->layout(std::max<qreal>(1, w - itemX));
        qreal markerHeight = 0;
        if (marker)
            markerHeight = marker->layout(markerWidth);
        const qreal ib = item->firstBaseline();
        const qreal mb = marker ? marker->firstBaseline() : ib;
        const qreal base = std::max(ib, mb);
        markerY = top + base - mb;
        itemY = top + base - ib;
        height = std::max(itemY + item->height, markerY + markerHeight);
        return height;
    }
    QPointF itemAt() const { return QPointF(markerWidth + markerPad, itemY); }
    void paint(QPainter& painter, QPointF at, const PaintCtx& ctx) const override
    {
        if (marker)
            marker->paint(painter, at + QPointF(0, markerY), ctx);
        item->paint(painter, at + itemAt(), ctx);
    }
    void hit(QPointF p, Hit& out) const override { item->hit(p - itemAt(), out); }
    bool scroll(QPointF p, qreal dx) override { return item->scroll(p - itemAt(), dx); }
    bool pointer(std::optional<QPointF> p) override
    {
        return item->pointer(p ? std::optional<QPointF>(*p - itemAt()) : std::nullopt);
    }
    void copied(QPointF p) override { item->copied(p - itemAt()); }
    void holes(QPointF at, QList<DrawingHole>& out) const override { item->holes(at + itemAt(), out); }
    DrawingBox* drawing(int index) override { return item->drawing(index); }
    // Markers are not selectable text.
    void texts(QPointF at, TextList& out) const override { item->texts(at + itemAt(), out); }
    void mentioned(QStringList& out) const override { item->mentioned(out); }
    qreal firstBaseline() const override { return itemY + item->firstBaseline(); }
    qreal natural() const override { return markerWidth + markerPad + item->natural(); }
    void describe(QStringList& out, int depth) const override
    {
        out.append(QString(depth * 2, u' ') + QStringLiteral("item top=%1").arg(top));
        if (marker)
            marker->describe(out, depth + 1);
        item->describe(out, depth + 1);
    }
};

// A list marker: the number or bullet, right-aligned in its fixed box and
// cut short when it does not fit.
struct MarkerBox final : Box {
    QString text;
    QFont font;
    QColor colour;
    qreal lineHeight = 20;

    qreal layout(qreal w) override
    {
        width = w;
        height = std::max(lineHeight, QFontMetricsF(font).height());
        return height;
    }
    void paint(QPainter& painter, QPointF at, const PaintCtx& ctx) const override
    {
        const QFontMetricsF metrics(font);
        const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
        painter.setFont(font);
        painter.setPen(colour);
        const qreal x = width - metrics.horizontalAdvance(shown);
        painter.drawText(ctx.topLeft + at + QPointF(x, firstBaseline()), shown);
    }
    qreal firstBaseline() const override
    {
        const QFontMetricsF metrics(font);
        const qreal natural = metrics.ascent() + metrics.descent() + metrics.leading();
        return (height - natural) / 2 + metrics.ascent();
    }
    void describe(QStringList& out, int depth) const override
    {
        out.append(QString(depth * 2, u' ') + QStringLiteral("marker \"%1\" box=%2").arg(text).arg(width));
    }
};

// A code block: monospaced lines on a rounded panel that scrolls sideways,
// a copy button while hovered.
struct CodeBox final : Box {
    QString code;
    Look look;
    std::vector<std::unique_ptr<MessageTextView>> lines;
    qreal scrollX = 0;
    qreal contentWidth = 0;
    bool hovering = false;
    bool copiedFlag = false;

    qreal lineHeight() const { return look.pt(18); }
    QPointF lineAt(size_t i) const { return QPointF(look.pt(10) - scrollX, look.pt(6) + i * lineHeight()); }
    QRectF button() const
    {
        return QRectF(width - look.pt(4) - look.pt(24), look.pt(4), look.pt(24), look.pt(24));
    }

    qreal layout(qreal w) override
    {
        width = w;
        contentWidth = 0;
        for (auto& line : lines) {
            line->layout(1);
            contentWidth = std::max(contentWidth, line->naturalWidth());
        }
        contentWidth += 2 * look.pt(10);
        scrollX = std::clamp<qreal>(scrollX, 0, std::max<qreal>(0, contentWidth - width));
        height = 2 * look.pt(6) + lines.size() * lineHeight();
        return height;
    }
    void paint(QPainter& painter, QPointF at, const PaintCtx& ctx) const override
    {
        const QRectF panel(ctx.topLeft + at, QSizeF(width, height));
        const qreal r = look.pt(10);
        QPainterPath path;
        path.addRoundedRect(panel, r, r);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, look.dark ? QColor(7, 7, 7) : QColor(252, 252, 252));
        painter.setClipPath(path, Qt::IntersectClip);
        for (size_t i = 0; i < lines.size(); ++i)
            ctx.text(painter, *lines[i], at + lineAt(i));
        painter.setClipping(false);
        const qreal half = look.pt(0.5);
        QPainterPath border;
        border.addRoundedRect(panel.adjusted(half, half, -half, -half), r - half, r - half);
        painter.strokePath(border, QPen(look.dark ? Look::grey(252, 0.1) : Look::grey(20, 0.1), look.pt(1)));
        if (hovering) {
            const QRectF b = button().translated(ctx.topLeft + at);
            const qreal icon = look.pt(13);
            Icons::paint(painter, QRectF(b.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
                         copiedFlag ? u"checkmark" : u"doc.on.doc",
                         look.dark ? Look::grey(252, 0.6) : Look::grey(20, 0.6));
        }
        painter.restore();
    }
    void hit(QPointF p, Hit& out) const override
    {
        if (hovering && button().contains(p)) {
            out.kind = Hit::Kind::copyCode;
            out.text = code;
            out.rect = button();
            return;
        }
        if (QRectF(0, 0, width, height).contains(p))
            out.kind = Hit::Kind::text;
    }
    bool scroll(QPointF, qreal dx) override
    {
        const qreal next = std::clamp<qreal>(scrollX + dx, 0, std::max<qreal>(0, contentWidth - width));
        if (next == scrollX)
            return false;
        scrollX = next;
        return true;
    }
    bool pointer(std::optional<QPointF> p) override
    {
        const bool over = p && QRectF(0, 0, width, height).contains(*p);
        if (over == hovering)
            return false;
        hovering = over;
        if (!over)
            copiedFlag = false;
        return true;
    }
    void copied(QPointF) override { copiedFlag = true; }
    void texts(QPointF at, TextList& out) const override
    {
        for (size_t i = 0; i < lines.size(); ++i)
            out.append({lines[i].get(), at + lineAt(i)});
    }
    qreal firstBaseline() const override
    {
        return lines.empty() ? 0 : look.pt(6) + lines.front()->firstBaseline();
    }
    qreal natural() const override { return contentWidth; }
    void describe(QStringList& out, int depth) const override
    {
        out.append(QString(depth * 2, u' ') + QStringLiteral("code lines=%1").arg(lines.size()));
    }
};

// A diagram or maths: a hole the transcript fills with a web view; the
// last picture of the drawing paints meanwhile. A diagram shows as code
// while its message streams; a drawing that failed shows its text (a
// diagram Mermaid refused its code block, maths without a web engine its
// TeX).
struct DrawingBox final : Box {
    int index = 0;
    Drawing shown;
    qreal drawnHeight = 20;
    bool failed = false;
    bool streaming = false;
    QImage grab;
    Look look;
    BoxPtr fallback;
    const DrawingMemory* memory = nullptr;

    bool refused() const { return failed || (memory && memory->failed(shown)); }
    bool asCode() const
    {
        return fallback && ((shown.kind == Drawing::Kind::diagram && streaming) || refused());
    }
    // The height in points at the laid-out width.
    qreal shownHeight() const
    {
        if (memory)
            if (const std::optional<qreal> known = memory->height(shown, width / look.scale))
                return *known;
        return drawnHeight;
    }
    qreal layout(qreal w) override
    {
        width = w;
        height = asCode() ? fallback->layout(w) : look.pt(shownHeight());
        return height;
    }
    void paint(QPainter& painter, QPointF at, const PaintCtx& ctx) const override
    {
        if (asCode()) {
            fallback->paint(painter, at, ctx);
            return;
        }
        const QRectF box(ctx.topLeft + at, QSizeF(width, height));
        if (!grab.isNull()) {
            painter.drawImage(box, grab);
            return;
        }
        if (!memory)
            return;
        const QImage picture = memory->picture(shown, look.dark, int(std::lround(width)));
        if (picture.isNull())
            return;
        // At the size it was drawn at: a height that moved a little since
        // clips or leaves room rather than stretching the drawing.
        painter.save();
        painter.setClipRect(box, Qt::IntersectClip);
        painter.drawImage(QRectF(box.topLeft(), picture.deviceIndependentSize()), picture);
        painter.restore();
    }
    void hit(QPointF p, Hit& out) const override
    {
        if (asCode()) {
            fallback->hit(p, out);
            return;
        }
        if (shown.kind == Drawing::Kind::diagram && QRectF(0, 0, width, height).contains(p)) {
            out.kind = Hit::Kind::diagram;
            out.text = shown.text;
            out.rect = QRectF(0, 0, width, height);
        }
    }
    bool scroll(QPointF p, qreal dx) override { return asCode() && fallback->scroll(p, dx); }
    bool pointer(std::optional<QPointF> p) override { return asCode() && fallback->pointer(p); }
    void copied(QPointF p) override
    {
        if (asCode())
            fallback->copied(p);
    }
    void holes(QPointF at, QList<DrawingHole>& out) const override
    {
        if (!asCode())
            out.append({index, shown, QRectF(at, QSizeF(width, height)), shownHeight()});
    }
    DrawingBox* drawing(int i) override { return i == index ? this : nullptr; }
    void texts(QPointF at, TextList& out) const override
    {
        if (asCode())
            fallback->texts(at, out);
    }
    void mentioned(QStringList& out) const override
    {
        if (fallback)
            fallback->mentioned(out);
    }
    qreal natural() const override { return asCode() ? fallback->natural() : width; }
    void describe(QStringList& out, int depth) const override
    {
        if (asCode()) {
            fallback->describe(out, depth);
            return;
        }
        static const char* const kinds[] = {"diagram", "maths", "mathsInLine"};
        out.append(QString(depth * 2, u' ') + QStringLiteral("drawing %1").arg(QLatin1String(kinds[int(shown.kind)])));
    }
};

// A table: cells of prose in a grid with hairlines, scrolled sideways
// when wider than the message.
struct TableBox final : Box {
    int columns = 0;
    std::vector<std::unique_ptr<MessageTextView>> cells;
    std::vector<qreal> columnWidths;
    std::vector<qreal> rowHeights;
    qreal padX = 8, padY = 8;
    qreal contentWidth = 0;
    qreal scrollX = 0;
    QColor separator;
    qreal unit = 1;

    int rows() const { return columns ? int(cells.size()) / columns : 0; }
    qreal rowTop(int r) const
    {
        qreal y = 0;
        for (int i = 0; i < r && size_t(i) < rowHeights.size(); ++i)
            y += rowHeights[size_t(i)] + unit;
        return y;
    }
    QPointF cellAt(int index) const
    {
        const int r = index / columns, c = index % columns;
        qreal x = -scrollX;
        for (int i = 0; i < c && size_t(i) < columnWidths.size(); ++i)
            x += columnWidths[size_t(i)];
        return QPointF(x + padX, rowTop(r) + padY);
    }

    qreal layout(qreal w) override
    {
        width = w;
        columnWidths.assign(size_t(columns), 0);
        rowHeights.assign(size_t(rows()), 0);
        for (size_t i = 0; i < cells.size(); ++i) {
            cells[i]->layout(1);
            const size_t c = i % size_t(columns), r = i / size_t(columns);
            columnWidths[c] = std::max(columnWidths[c], cells[i]->naturalWidth() + 2 * padX);
            rowHeights[r] = std::max(rowHeights[r], cells[i]->height() + 2 * padY);
        }
        contentWidth = 0;
        for (qreal cw : columnWidths)
            contentWidth += cw;
        // Cells align within their column: lay each out at its column's
        // inner width.
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i]->layout(columnWidths[i % size_t(columns)] - 2 * padX);
        scrollX = std::clamp<qreal>(scrollX, 0, std::max<qreal>(0, contentWidth - width));
        const int n = rows();
        height = 0;
        for (int r = 0; r < n; ++r)
            height += rowHeights[size_t(r)];
        // A separator under the header and between rows.
        height += unit * std::max(1, n - 1);
        return height;
    }
    void paint(QPainter& painter, QPointF at, const PaintCtx& ctx) const override
    {
        painter.save();
        painter.setClipRect(QRectF(ctx.topLeft + at, QSizeF(width, height)), Qt::IntersectClip);
        const int n = rows();
        for (int r = 0; r < n; ++r) {
            if (r < n - 1 || n == 1) {
                const qreal y = rowTop(r) + rowHeights[size_t(r)];
                painter.fillRect(QRectF(ctx.topLeft + at + QPointF(-scrollX, y), QSizeF(contentWidth, unit)),
                                 separator);
            }
        }
        for (size_t i = 0; i < cells.size(); ++i)
            ctx.text(painter, *cells[i], at + cellAt(int(i)));
        painter.restore();
    }
    void hit(QPointF p, Hit& out) const override
    {
        for (size_t i = 0; i < cells.size(); ++i) {
            const QPointF origin = cellAt(int(i));
            const QPointF local = p - origin;
            if (auto agent = cells[i]->spots().agent(local, 2 * unit)) {
                out.kind = Hit::Kind::mention;
                out.agentId = *agent;
                return;
            }
            if (auto url = cells[i]->linkAt(local)) {
                out.kind = Hit::Kind::link;
                out.url = url;
                return;
            }
        }
        if (QRectF(0, 0, width, height).contains(p))
            out.kind = Hit::Kind::text;
    }
    bool scroll(QPointF, qreal dx) override
    {
        const qreal next = std::clamp<qreal>(scrollX + dx, 0, std::max<qreal>(0, contentWidth - width));
        if (next == scrollX)
            return false;
        scrollX = next;
        return true;
    }
    void texts(QPointF at, TextList& out) const override
    {
        for (size_t i = 0; i < cells.size(); ++i)
            out.append({cells[i].get(), at + cellAt(int(i))});
    }
    qreal firstBaseline() const override { return cells.empty() ? 0 : padY + cells.front()->firstBaseline(); }
    qreal natural() const override { return contentWidth; }
    void describe(QStringList& out, int depth) const override
    {
        const int n = rows();
        out.append(QString(depth * 2, u' ')
                   + QStringLiteral("table %1x%2 separators=%3 cell=%4/%5")
                         .arg(columns).arg(n).arg(std::max(1, n - 1))
                         .arg(cells.empty() ? 0 : cells.front()->style().size)
                         .arg(cells.empty() ? 0 : cells.front()->style().lineHeight));
    }
};

MessageTextView::Style boxProseStyle(const MessageLine& line)
{
    MessageTextView::Style style;
    style.size = line.size;
    style.lineHeight = line.lineHeight;
    style.colour = line.colour;
    return style;
}

BoxPtr Builder::paragraph(const QString& text, const MessageLine& line)
{
    Prose built = prose(text, line);
    links = links || built.hasLinks;
    auto box = boxText(built.text, boxProseStyle(line), line);
    box->agents = built.agents;
    return box;
}

BoxPtr Builder::blocks(const QList<MarkdownBlock>& list, const MessageLine& line, qreal spacing)
{
    auto stack = std::make_unique<StackBox>();
    stack->spacing = line.look.pt(spacing);
    const QList<MessageLine> lines = MessageLine::forBlocks(list, line);
    for (qsizetype i = 0; i < list.size(); ++i)
        stack->children.push_back(block(list[i], lines[i], i == 0));
    return stack;
}

BoxPtr Builder::code(const QString& text, const Look& look)
{
    auto box = std::make_unique<CodeBox>();
    box->code = text;
    box->look = look;
    MessageTextView::Style style;
    style.size = 12;
    style.lineHeight = 18;
    style.mono = true;
    style.wraps = false;
    style.colour = look.dark ? QColor(214, 214, 221) : Look::grey(20, 0.92);
    for (const QString& raw : text.split(u'\n')) {
        const QString shown = raw.isEmpty() ? QStringLiteral(" ") : raw;
        StyledText line;
        TextSpan span;
        span.word = ChosenWord{0, shown};
        line.append(shown, span);
        box->lines.push_back(std::make_unique<MessageTextView>(line, style, look));
    }
    return box;
}

BoxPtr Builder::table(const MarkdownBlock& block, const MessageLine& line)
{
    auto box = std::make_unique<TableBox>();
    const qreal cellSize = document ? roundHundredths(line.size * 0.93) : 13;
    const qreal cellLine = document ? cellSize * 1.6 : 18;
    box->padY = line.look.pt(document ? 6 : 8);
    box->padX = line.look.pt(document ? 12 : 8);
    box->unit = line.look.pt(1);
    box->separator = line.ink(0.1);
    box->columns = int(block.header.size());
    const MessageLine header = line.with(cellSize, cellLine, line.ink());
    const MessageLine body = line.with(cellSize, cellLine, line.ink(0.6));
    const QStringList cells = findTableCells(block.header, block.rows);
    std::optional<int> current = line.find ? line.find->current : std::nullopt;
    for (qsizetype k = 0; k < cells.size(); ++k) {
        const bool isHeader = k < box->columns;
        MessageLine cellLine = isHeader ? header : body;
        if (line.find) {
            cellLine.find->current = current;
            if (current)
                current = *current - FindLine::count(InlineMarkdown::plain(cells[k]), line.find->needle);
        }
        MessageTextView::Style style = boxProseStyle(cellLine);
        style.wraps = false;
        if (isHeader)
            style.weight = QFont::Medium;
        const int column = int(k % box->columns);
        const MarkdownAlignment alignment =
            column < block.alignments.size() ? block.alignments[column] : MarkdownAlignment::Leading;
        style.alignment = alignment == MarkdownAlignment::Center ? Qt::AlignHCenter
            : alignment == MarkdownAlignment::Trailing          ? Qt::AlignRight
                                                                : Qt::AlignLeft;
        Prose built = prose(cells[k], cellLine);
        links = links || built.hasLinks;
        box->cells.push_back(std::make_unique<MessageTextView>(built.text, style, line.look, boxPictures(line)));
    }
    return box;
}

BoxPtr Builder::item(const MarkdownListItem& item, const MessageLine& line, int depth)
{
    auto stack = std::make_unique<StackBox>();
    stack->spacing = line.look.pt(4);
    const QList<MessageLine> lines = MessageLine::forBlocks(item.blocks, line);
    for (size_t i = 0; i < item.blocks.size(); ++i) {
        const MarkdownBlock& inner = item.blocks[i];
        if (inner.kind == MarkdownBlock::Kind::Paragraph && !Markdown::inlineMath(inner.text))
            stack->children.push_back(paragraph(inner.text, lines[qsizetype(i)]));
        else if (inner.kind == MarkdownBlock::Kind::List)
            stack->children.push_back(list(inner, lines[qsizetype(i)], depth + 1));
        else
            stack->children.push_back(block(inner, lines[qsizetype(i)], false));
    }
    return stack;
}

BoxPtr Builder::list(const MarkdownBlock& block, const MessageLine& line, int depth)
{
    auto stack = std::make_unique<StackBox>();
    bool task = false;
    for (const MarkdownListItem& item : block.items)
        if (item.checked) {
            task = true;
            break;
        }
    const MessageLine base = task ? line.with(13, 18, line.colour) : line;
    // Each item counts as one block for the find numbering.
    std::vector<MarkdownBlock> asQuotes;
    asQuotes.reserve(block.items.size());
    for (const MarkdownListItem& item : block.items)
        asQuotes.push_back(MarkdownBlock::quote(item.blocks));
    const QList<MessageLine> lines = MessageLine::forBlocks(asQuotes, base);
    stack->indent = task ? line.look.pt(4) : 0;
    const qreal markerBox = line.look.pt(document ? 20 : depth == 0 ? 16 : 12);
    for (size_t i = 0; i < block.items.size(); ++i) {
        const MarkdownListItem& item = block.items[i];
        auto row = std::make_unique<ListRowBox>();
        row->top = i == 0 ? 0 : line.look.pt(task && item.checked ? 8 : 4);
        if (item.checked) {
            auto check = std::make_unique<CheckBoxBox>();
            check->checked = *item.checked;
            check->look = line.look;
            row->marker = std::move(check);
            row->markerWidth = line.look.pt(16);
            row->markerPad = line.look.pt(6);
        } else if (!task) {
            auto marker = std::make_unique<MarkerBox>();
            if (block.ordered)
                marker->text = QString::number(qint64(block.start) + qint64(i)) + u'.';
            else
                marker->text = depth == 0 ? QStringLiteral("\u2022") : depth == 1 ? QStringLiteral("\u25E6")
                                                                                   : QStringLiteral("\u25AA");
            marker->font = line.look.font(line.size);
            marker->colour = line.ink(0.4);
            marker->lineHeight = line.look.pt(base.lineHeight);
            row->marker = std::move(marker);
            row->markerWidth = markerBox;
            row->markerPad = line.look.pt(4);
        }
        row->item = this->item(item, lines[qsizetype(i)], depth);
        stack->children.push_back(std::move(row));
    }
    return stack;
}

BoxPtr Builder::block(const MarkdownBlock& block, const MessageLine& line, bool first)
{
    using Kind = MarkdownBlock::Kind;
    switch (block.kind) {
    case Kind::Paragraph:
        if (Markdown::inlineMath(block.text)) {
            auto box = std::make_unique<DrawingBox>();
            box->index = drawings++;
            box->shown = {Drawing::Kind::mathsInLine, block.text};
            box->look = line.look;
            box->fallback = paragraph(block.text, line);
            return box;
        }
        return paragraph(block.text, line);
    case Kind::Heading: {
        const HeadingStyle heading = headingStyle(block.level, line.size, document, first);
        const MessageLine headingLine =
            line.with(heading.size, heading.lineHeight, heading.ink ? line.ink() : line.colour);
        Prose built = prose(block.text, headingLine);
        links = links || built.hasLinks;
        MessageTextView::Style style = boxProseStyle(headingLine);
        style.weight = QFont::DemiBold;
        style.tracking = heading.tracking;
        auto box = boxText(built.text, style, headingLine);
        box->agents = built.agents;
        box->top = line.look.pt(heading.top);
        return box;
    }
    case Kind::List:
        return list(block, line, 0);
    case Kind::Quote: {
        auto box = std::make_unique<QuoteBox>();
        const MessageLine quoted = line.with(line.size, line.lineHeight, line.ink(0.6));
        const std::vector<MarkdownBlock>& inner = block.blocks;
        BoxPtr stack = blocks(QList<MarkdownBlock>(inner.begin(), inner.end()), quoted, document ? 12 : 10);
        box->children.push_back(std::move(stack));
        box->bar = line.ink(0.3);
        box->barWidth = line.look.pt(2);
        box->indent = line.look.pt(2) + line.look.pt(document ? 16 : 10);
        box->pad = document ? line.look.pt(2) : 0;
        return box;
    }
    case Kind::Code:
        if (block.language && block.language->toLower() == QLatin1String("mermaid")) {
            auto box = std::make_unique<DrawingBox>();
            box->index = drawings++;
            box->shown = {Drawing::Kind::diagram, block.text};
            box->streaming = streaming;
            box->look = line.look;
            box->fallback = code(block.text, line.look);
            return box;
        }
        return code(block.text, line.look);
    case Kind::Table:
        return table(block, line);
    case Kind::Math: {
        auto box = std::make_unique<DrawingBox>();
        box->index = drawings++;
        box->shown = {Drawing::Kind::maths, block.text};
        box->look = line.look;
        box->fallback = code(block.text, line.look);
        return box;
    }
    case Kind::Rule: {
        auto box = std::make_unique<RuleBox>();
        box->drawn = document;
        box->colour = line.ink(0.1);
        box->unit = line.look.pt(1);
        return box;
    }
    }
    return std::make_unique<RuleBox>();
}

} // namespace MessageBoxes

MessageBlocks::MessageBlocks(QList<MarkdownBlock> blocks, MessageLine line, Options options)
    : m_line(std::move(line)), m_options(options)
{
    MessageBoxes::Builder builder;
    builder.document = options.document;
    builder.streaming = options.streaming;
    m_root = builder.blocks(blocks, m_line, options.spacing);
    m_hasLinks = builder.links;
    m_drawingCount = builder.drawings;
}

MessageBlocks::MessageBlocks(QList<MarkdownBlock> blocks, MessageLine line)
    : MessageBlocks(std::move(blocks), std::move(line), Options{})
{
}

MessageBlocks::~MessageBlocks() = default;

qreal MessageBlocks::measure(qreal width)
{
    if (m_memory && m_memory->generation() != m_memoryGeneration) {
        m_memoryGeneration = m_memory->generation();
        m_dirty = true;
    }
    if (width == m_width && !m_dirty)
        return m_height;
    m_width = width;
    m_dirty = false;
    m_height = m_root->layout(width);
    return m_height;
}

qreal MessageBlocks::naturalWidth() const
{
    return m_root->natural();
}

void MessageBlocks::paint(QPainter& painter, QPointF topLeft, const PaintState& state) const
{
    QColor tint = state.tint;
    // The text keeps its own colour over the highlight: a light wash of the
    // system's selection colour, as selected text shows elsewhere.
    if (!tint.isValid())
        tint = Look::withAlpha(QGuiApplication::palette().color(QPalette::Highlight), 0.4);
    const MessageBoxes::PaintCtx ctx{state, topLeft, tint};
    m_root->paint(painter, QPointF(0, 0), ctx);
}

void MessageBlocks::paint(QPainter& painter, QPointF topLeft) const
{
    paint(painter, topLeft, PaintState{});
}

MessageBlocks::Hit MessageBlocks::hitTest(QPointF point) const
{
    Hit hit;
    m_root->hit(point, hit);
    return hit;
}

bool MessageBlocks::scrollSideways(QPointF point, qreal dx)
{
    return m_root->scroll(point, dx);
}

bool MessageBlocks::setPointer(std::optional<QPointF> point)
{
    return m_root->pointer(point);
}

void MessageBlocks::markCopied(QPointF point)
{
    m_root->copied(point);
}

QList<MessageBlocks::DrawingHole> MessageBlocks::drawings() const
{
    QList<DrawingHole> out;
    m_root->holes(QPointF(0, 0), out);
    return out;
}

void MessageBlocks::setDrawingMemory(const DrawingMemory* memory)
{
    if (memory == m_memory)
        return;
    m_memory = memory;
    m_memoryGeneration = memory ? memory->generation() : 0;
    for (int i = 0; i < m_drawingCount; ++i)
        if (MessageBoxes::DrawingBox* box = m_root->drawing(i))
            box->memory = memory;
    m_dirty = true;
}

void MessageBlocks::setDrawingHeight(int index, qreal height)
{
    if (MessageBoxes::DrawingBox* box = m_root->drawing(index)) {
        if (box->drawnHeight != height) {
            box->drawnHeight = height;
            m_dirty = true;
        }
    }
}

void MessageBlocks::setDrawingFailed(int index)
{
    if (MessageBoxes::DrawingBox* box = m_root->drawing(index)) {
        if (!box->failed) {
            box->failed = true;
            m_dirty = true;
        }
    }
}

bool MessageBlocks::drawingFailed(int index) const
{
    const MessageBoxes::DrawingBox* box = m_root->drawing(index);
    return box && box->refused();
}

void MessageBlocks::setDrawingGrab(int index, const QImage& grab)
{
    if (MessageBoxes::DrawingBox* box = m_root->drawing(index))
        box->grab = grab;
}

QStringList MessageBlocks::mentionedAgents() const
{
    QStringList out;
    m_root->mentioned(out);
    return out;
}

QStringList MessageBlocks::describe() const
{
    QStringList out;
    m_root->describe(out, 0);
    return out;
}

QList<std::pair<const MessageTextView*, QPointF>> MessageBlocks::texts() const
{
    TextList out;
    m_root->texts(QPointF(0, 0), out);
    return out;
}

qreal MessageBlocks::unchangedAbove(const MessageBlocks& before) const
{
    // Only prose is compared: a panel, bar or marker may span texts that
    // stay where they were and still be drawn otherwise.
    if (m_dirty || before.m_dirty || m_width != before.m_width || !(m_options == before.m_options)
        || !(m_line == before.m_line) || m_drawingCount != 0 || before.m_drawingCount != 0 || !m_root->onlyText()
        || !before.m_root->onlyText())
        return 0;
    const TextList now = texts();
    const TextList then = before.texts();
    qreal y = 0;
    for (qsizetype i = 0; i < std::min(now.size(), then.size()); ++i) {
        const auto& [view, at] = now[i];
        const auto& [old, oldAt] = then[i];
        if (at != oldAt)
            return y;
        const qreal same = view->unchangedAbove(*old);
        if (same < view->height() || view->height() != old->height())
            return at.y() + same;
        y = at.y() + view->height();
    }
    return y;
}

} // namespace pelmar

namespace pelmar {

std::shared_ptr<MessageBlocks> MessageBlocksCache::get(const QString& rowId, const QString& text,
                                                       const MessageLine& line, const MessageBlocks::Options& options)
{
    const quint64 icons = LinkIcons::shared().generation();
    auto it = m_rows.find(rowId);
    if (it != m_rows.end() && it->text == text && it->options == options && it->line == line
        && (!it->blocks->hasLinks() || it->icons == icons))
        return it->blocks;
    Entry entry{text, line, options, icons,
                std::make_shared<MessageBlocks>(Markdown::blocks(text), line, options)};
    // A new layout starts from the drawings' known heights and failures.
    if (it != m_rows.end() && it->text == text) {
        const QList<MessageBlocks::DrawingHole> before = it->blocks->drawings();
        for (const MessageBlocks::DrawingHole& hole : before)
            entry.blocks->setDrawingHeight(hole.index, hole.height);
        // A diagram Mermaid refused stays code.
        for (int i = 0; i < it->blocks->drawingCount(); ++i)
            if (it->blocks->drawingFailed(i))
                entry.blocks->setDrawingFailed(i);
    }
    std::shared_ptr<MessageBlocks> blocks = entry.blocks;
    m_rows.insert(rowId, std::move(entry));
    return blocks;
}

void MessageBlocksCache::retain(const QSet<QString>& rowIds)
{
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (rowIds.contains(it.key()))
            ++it;
        else
            it = m_rows.erase(it);
    }
}

} // namespace pelmar
