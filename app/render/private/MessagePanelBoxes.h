#pragma once

// The boxes that are more than prose: a code block, a drawing (a diagram
// or maths) and a table.

#include "app/render/Drawing.h"
#include "app/render/DrawingMemory.h"
#include "app/render/private/MessageBoxes.h"
#include "app/render/MessageTextView.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace pelmar {

namespace MessageBoxes {

// Moves a panel wider than its box sideways by `dx`, within 0 and its
// overflow; whether it moved.
inline bool scrollAcross(qreal& scrollX, qreal dx, qreal overflow)
{
    const qreal next = std::clamp<qreal>(scrollX + dx, 0, std::max<qreal>(0, overflow));
    if (next == scrollX)
        return false;
    scrollX = next;
    return true;
}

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
        painter.fillPath(path, look.ground());
        painter.setClipPath(path, Qt::IntersectClip);
        for (size_t i = 0; i < lines.size(); ++i)
            ctx.text(painter, *lines[i], at + lineAt(i));
        painter.setClipping(false);
        const qreal half = look.pt(0.5);
        QPainterPath border;
        border.addRoundedRect(panel.adjusted(half, half, -half, -half), r - half, r - half);
        painter.strokePath(border, QPen(look.ink(0.1), look.pt(1)));
        if (hovering) {
            const QRectF b = button().translated(ctx.topLeft + at);
            const qreal icon = look.pt(13);
            Icons::paint(painter, QRectF(b.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
                         copiedFlag ? u"checkmark" : u"doc.on.doc",
                         look.ink(0.6));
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
    bool scroll(QPointF, qreal dx) override { return scrollAcross(scrollX, dx, contentWidth - width); }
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
    bool scroll(QPointF, qreal dx) override { return scrollAcross(scrollX, dx, contentWidth - width); }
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

} // namespace MessageBoxes

} // namespace pelmar
