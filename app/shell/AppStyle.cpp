#include "app/shell/AppStyle.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace pelmar {

namespace {

// An icon that asks its style for the real one the first time it is drawn
// or measured.
class DeferredStandardIcon final : public QIconEngine {
public:
    DeferredStandardIcon(const QStyle* style, QStyle::StandardPixmap which, const QWidget* widget)
        : m_style(style), m_which(which), m_widget(widget)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new DeferredStandardIcon(*this); }
    QString key() const override { return QStringLiteral("DeferredStandardIcon"); }

private:
    const QIcon& icon()
    {
        if (!m_icon)
            m_icon = m_style ? m_style->standardIcon(m_which, nullptr, m_widget) : QIcon();
        return *m_icon;
    }

    QPointer<const QStyle> m_style;
    QStyle::StandardPixmap m_which;
    QPointer<const QWidget> m_widget;
    std::optional<QIcon> m_icon;
};

} // namespace

AppStyle::AppStyle(QStyle* base) : QProxyStyle(base ? base : QStyleFactory::create(QStringLiteral("Fusion"))) {}

QIcon AppStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const
{
    if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
        return QIcon(new DeferredStandardIcon(baseStyle(), which, widget));
    return QProxyStyle::standardIcon(which, option, widget);
}

namespace {

constexpr int barThickness = 10;
constexpr int barInset = 2;
constexpr int thumbLeast = 24;

} // namespace

int AppStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returned) const
{
    if (hint == SH_Menu_Scrollable)
        return 1;
    // The menus' letters work with Alt without being underlined, as the
    // desktops draw them by default.
    if (hint == SH_UnderlineShortcut)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returned);
}

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return barThickness;
    case PM_ScrollBarSliderMin:
        return thumbLeast;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect AppStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                               const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, part, widget);
    // No arrows: the groove is the whole bar, the thumb moves along all of it.
    const QRect whole = bar->rect;
    const bool across = bar->orientation == Qt::Horizontal;
    const int length = across ? whole.width() : whole.height();
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int thumb = length;
    if (range > 0)
        thumb = int(std::max<qint64>(thumbLeast, qint64(length) * bar->pageStep / (range + bar->pageStep)));
    thumb = std::min(thumb, length);
    const int start =
        sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - thumb, bar->upsideDown);
    const QRect slider = across ? QRect(whole.left() + start, whole.top(), thumb, whole.height())
                                : QRect(whole.left(), whole.top() + start, whole.width(), thumb);
    switch (part) {
    case SC_ScrollBarAddLine:
    case SC_ScrollBarSubLine:
        return {};
    case SC_ScrollBarGroove:
        return whole;
    case SC_ScrollBarSlider:
        return slider;
    case SC_ScrollBarSubPage:
        return across ? QRect(whole.topLeft(), QPoint(slider.left() - 1, whole.bottom()))
                      : QRect(whole.topLeft(), QPoint(whole.right(), slider.top() - 1));
    case SC_ScrollBarAddPage:
        return across ? QRect(QPoint(slider.right() + 1, whole.top()), whole.bottomRight())
                      : QRect(QPoint(whole.left(), slider.bottom() + 1), whole.bottomRight());
    default:
        return QProxyStyle::subControlRect(control, option, part, widget);
    }
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                  const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    if (bar->maximum <= bar->minimum)
        return;
    const QRect slider = subControlRect(control, option, SC_ScrollBarSlider, widget);
    const bool across = bar->orientation == Qt::Horizontal;
    const QRectF thumb = QRectF(slider).adjusted(across ? 0 : barInset, across ? barInset : 0,
                                                 across ? 0 : -barInset, across ? -barInset : 0);
    const bool pressed = bar->activeSubControls & SC_ScrollBarSlider && bar->state & State_Sunken;
    const bool hovered = bar->activeSubControls & SC_ScrollBarSlider && bar->state & State_MouseOver;
    QColor ink = bar->palette.color(QPalette::WindowText);
    ink.setAlphaF(pressed ? 0.5f : hovered ? 0.35f : 0.22f);
    // The thumb is drawn from a picture of it: a bar moves in every frame
    // of a glide, and filling a capsule edge to edge costs more than its few
    // pixels suggest.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QString key = QStringLiteral("pelmar-scroll-thumb-%1x%2-%3-%4")
                            .arg(thumb.width())
                            .arg(thumb.height())
                            .arg(ink.rgba(), 0, 16)
                            .arg(ratio);
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        picture = QPixmap((thumb.size() * ratio).toSize());
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter drawing(&picture);
        drawing.setRenderHint(QPainter::Antialiasing);
        drawing.setPen(Qt::NoPen);
        drawing.setBrush(ink);
        const qreal radius = std::min(thumb.width(), thumb.height()) / 2;
        drawing.drawRoundedRect(QRectF(QPointF(0, 0), thumb.size()), radius, radius);
        drawing.end();
        QPixmapCache::insert(key, picture);
    }
    // The picture lands pixel for pixel and needs no smoothing; with
    // smoothing asked for (as a widget's painter has it) the toolkit
    // blends it span by span and hands a tall thumb's spans to other
    // threads, where without it the picture is blended straight.
    const bool smooth = painter->testRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawPixmap(thumb.topLeft(), picture);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

} // namespace pelmar
