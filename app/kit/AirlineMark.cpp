#include "app/kit/AirlineMark.h"

#include "core/base/Detach.h"
#include "core/requests/FlightText.h"
#include "core/requests/FlightsCard.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace pelmar {

AirlineMark::AirlineMark(RemoteLogos& logos, QWidget* parent) : QWidget(parent), m_logos(logos)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

std::optional<QUrl> AirlineMark::logoURL(const QString& logo)
{
    if (!logo.startsWith(u"https://") && !logo.startsWith(u"data:image/"))
        return std::nullopt;
    const QUrl url(logo);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

void AirlineMark::set(const QString& name, const QString& logo, const Style& style, const Look& look)
{
    m_name = name;
    m_logo = logo;
    m_style = style;
    m_look = look;
    setAccessibleName(name);
    updateGeometry();
    const QString key = logo + u'|' + (look.dark ? u"true" : u"false");
    if (key != m_loadKey) {
        m_loadKey = key;
        load();
    }
    update();
}

void AirlineMark::load()
{
    // The initials show while a logo loads.
    m_picture.reset();
    const quint64 load = ++m_loads;
    const std::optional<QUrl> url = logoURL(m_logo);
    if (!url)
        return;
    auto task = [](QPointer<AirlineMark> self, RemoteLogos& logos, quint64 load, QUrl url, bool dark) -> QCoro::Task<> {
        std::optional<QImage> picture = co_await logos.image(url, dark);
        if (!self || self->m_loads != load)
            co_return;
        self->m_picture = std::move(picture);
        self->update();
    };
    runDetached(task(QPointer<AirlineMark>(this), m_logos, load, *url, m_look.dark));
}

QSize AirlineMark::sizeHint() const
{
    return {m_look.px(m_style.side), m_look.px(m_style.side)};
}

void AirlineMark::paint(QPainter& painter, const QRectF& box, const QString& name,
                        const std::optional<QImage>& picture, const Style& style, const Look& look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(box);
    painter.fillPath(circle, look.markTile());
    painter.setClipPath(circle);
    if (picture && !picture->isNull()) {
        const qreal basis = style.logoSide ? *style.logoSide / 0.65 : style.side;
        const auto [w, h] = AirlineLogo::fit(picture->width(), picture->height(), look.pt(basis));
        const QRectF frame(box.center() - QPointF(w / 2, h / 2), QSizeF(w, h));
        painter.drawImage(frame, *picture);
    } else {
        painter.setFont(look.font(style.initialsSize.value_or(style.side / 3), QFont::Medium));
        painter.setPen(look.monogramInk());
        painter.drawText(box, Qt::AlignCenter, FlightOffer::airlineMonogram(name));
    }
    painter.setClipping(false);
    const qreal width = look.pt(style.ringWidth);
    if (width > 0) {
        const QColor ring = style.ring.value_or(look.overlay(0.12, 0.12));
        painter.setPen(QPen(ring, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(box.adjusted(width / 2, width / 2, -width / 2, -width / 2));
    }
    painter.restore();
}

void AirlineMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_name, m_picture, m_style, m_look);
}

} // namespace pelmar

#include "moc_AirlineMark.cpp"
