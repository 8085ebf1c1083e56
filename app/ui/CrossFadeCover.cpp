#include "app/ui/private/CrossFadeCover.h"

#include <QChildEvent>
#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace pelmar {

void CrossFadeCover::fade(QWidget* window)
{
    if (!window || !window->isVisible() || window->width() <= 0 || window->height() <= 0)
        return;
    // The picture shows what the window shows now, an earlier cover still
    // fading included; that cover then gives way to this one.
    QPixmap picture = window->grab();
    const QList<CrossFadeCover*> earlier = window->findChildren<CrossFadeCover*>(QString(), Qt::FindDirectChildrenOnly);
    qDeleteAll(earlier);
    auto* cover = new CrossFadeCover(window, std::move(picture));
    cover->show();
    cover->keepOnTop();
    cover->m_fade->start();
}

CrossFadeCover::CrossFadeCover(QWidget* window, QPixmap picture) : QWidget(window), m_picture(std::move(picture))
{
    setObjectName(QStringLiteral("crossFadeCover"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(duration);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toDouble();
        keepOnTop();
        update();
    });
    connect(m_fade, &QAbstractAnimation::finished, this, &QObject::deleteLater);
    // However the fade fares (stopped, or its timer starved), the cover
    // never outlives it by more than a moment.
    QTimer::singleShot(duration + 700, this, &QObject::deleteLater);
    window->installEventFilter(this);
}

void CrossFadeCover::keepOnTop()
{
    QWidget* window = parentWidget();
    if (!window)
        return;
    const QObjectList& siblings = window->children();
    for (auto it = siblings.crbegin(); it != siblings.crend(); ++it) {
        auto* widget = qobject_cast<QWidget*>(*it);
        if (!widget || widget->isWindow())
            continue;
        if (widget != this)
            raise();
        return;
    }
}

bool CrossFadeCover::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        switch (event->type()) {
        case QEvent::ChildAdded:
            // A widget added meanwhile lies under the picture too, once
            // it is stacked.
            QTimer::singleShot(0, this, &CrossFadeCover::keepOnTop);
            break;
        case QEvent::Resize:
            setGeometry(parentWidget()->rect());
            break;
        default:
            break;
        }
    }
    return false;
}

void CrossFadeCover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.drawPixmap(rect(), m_picture);
}

} // namespace pelmar

#include "private/moc_CrossFadeCover.cpp"
