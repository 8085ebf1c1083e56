#pragma once

// What the product sheet and its parts share: the sheet's colours and its
// text buttons.

#include "app/cards/ProcessCardParts.h"
#include "app/ui/Controls.h"
#include "app/ui/Look.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pelmar {

struct ProductSheetColours {
    QColor ground;
    QColor ink;
    QColor grey;
    QColor hairline;
    static ProductSheetColours of(const Look& look)
    {
        return {look.productFill(), ProcessColours::ink(look),
                ProcessColours::grey(look), ProcessColours::hairline(look, 0.10, 0.08)};
    }
};

// A text button whose whole box takes clicks: "View website", "See more".
class ProductSheetTextButton final : public QAbstractButton {
public:
    explicit ProductSheetTextButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::TabFocus);
        setHandCursor(this);
    }
    void set(const QString& title, const QFont& font, const QColor& colour, Qt::Alignment align, int height)
    {
        setText(title);
        setAccessibleName(title);
        m_font = font;
        m_colour = colour;
        m_align = align;
        setFixedHeight(height);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        return {int(std::ceil(QFontMetricsF(m_font).horizontalAdvance(text()))) + 2, height()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(isDown() ? 0.7 : 1.0);
        painter.setFont(m_font);
        painter.setPen(m_colour);
        painter.drawText(QRectF(rect()), int(m_align | Qt::AlignVCenter) | Qt::TextSingleLine, text());
    }

private:
    QFont m_font;
    QColor m_colour;
    Qt::Alignment m_align = Qt::AlignCenter;
};

} // namespace pelmar
