#pragma once

// The boxes of prose and of the structure around it: a paragraph or
// heading, a stack of blocks, a quote, a rule, and a list's rows with their
// markers and task boxes.

#include "app/render/private/MessageBoxes.h"
#include "app/render/MessageTextView.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <memory>
#include <vector>

namespace pelmar {

namespace MessageBoxes {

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

} // namespace MessageBoxes

} // namespace pelmar
