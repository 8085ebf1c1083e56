#pragma once

#include "app/render/TranscriptRow.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <functional>

namespace pelmar {

// A clickable place of a painted row: its rectangle in the layout's
// coordinates, its tooltip (also what a screen reader says) and its action.
struct RowSpot {
    QRectF rect;
    QString tip;
    std::function<RowClick(const RowPointer&)> act;
    // Clickable with the pointing hand; off for spots that only explain.
    bool hand = true;
    // What a screen reader says when it differs from the tooltip (which
    // may then be empty).
    QString label;

    QString spoken() const { return label.isEmpty() ? tip : label; }
};

// A painted row made of spots: the cursor, tooltips, presses and clicks
// follow them.
class SpottedLayout : public RowLayout {
public:
    Qt::CursorShape cursor(QPointF point) const override;
    QString toolTip(QPointF point) const override;
    RowClick click(QPointF point, const RowPointer& at) override;
    bool takesPress(QPointF point) const override;

    const QList<RowSpot>& spots() const { return m_spots; }
    // The first spot whose tooltip or label is `name` (tests).
    const RowSpot* spotNamed(const QString& name) const;
    const RowSpot* spotAt(QPointF point) const;

protected:
    QList<RowSpot> m_spots;
};

} // namespace pelmar
