#include "app/ui/Spinner.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace pelmar {

namespace {
constexpr int spinnerSpokes = 8;
}

Spinner::Spinner(QWidget* parent) : QWidget(parent), m_colour(Qt::gray)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % spinnerSpokes;
        update();
    });
}

void Spinner::setColour(const QColor& colour)
{
    m_colour = colour;
    update();
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal outer = side / 2;
    const qreal inner = outer * 0.45;
    QPen pen(m_colour, std::max<qreal>(1.5, side / 9), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < spinnerSpokes; ++i) {
        const int age = (m_step - i + spinnerSpokes) % spinnerSpokes;
        QColor ink = m_colour;
        ink.setAlphaF(m_colour.alphaF() * (1.0 - age / double(spinnerSpokes)) * 0.9 + 0.1);
        pen.setColor(ink);
        painter.setPen(pen);
        const qreal angle = 2 * M_PI * i / spinnerSpokes;
        painter.drawLine(QPointF(std::sin(angle) * inner, -std::cos(angle) * inner),
                         QPointF(std::sin(angle) * (outer - pen.widthF() / 2), -std::cos(angle) * (outer - pen.widthF() / 2)));
    }
}

void Spinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void Spinner::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

} // namespace pelmar

#include "moc_Spinner.cpp"
