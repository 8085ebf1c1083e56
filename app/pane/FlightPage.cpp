#include "app/pane/private/FlightPage.h"

#include "app/kit/AirlineMark.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"
#include "core/requests/FlightText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pelmar {

namespace {

struct FlightPageColours {
    QColor primary, secondary, price, card, divider;
    explicit FlightPageColours(const Look& look)
        : primary(look.label()),
          secondary(look.secondaryLabel()),
          price(look.price()), card(look.cardFill()),
          divider(look.overlay(0.1, 0.08))
    {
    }
};

// A selectable plain-text label.
QLabel* flightText(QWidget* parent, const QString& text, const QFont& font, const QColor& colour, bool wrap = true)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(wrap);
    label->setFont(font);
    setInk(label, colour);
    return label;
}

// A rounded box in the card fill behind its children.
class FlightBox : public QWidget {
public:
    FlightBox(const Look& look, QWidget* parent) : QWidget(parent), m_look(look) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), m_look.pt(18), m_look.pt(18));
        painter.fillPath(box, FlightPageColours(m_look).card);
    }

    Look m_look;
};

} // namespace

// --- A leg ------------------------------------------------------------------------------

QStringList FlightLegCard::detailLines(const FlightLeg& leg)
{
    QStringList lines;
    for (const QString& line : leg.flightLines()) {
        if (!line.isEmpty())
            lines.append(line);
    }
    if (!leg.cabin.isEmpty())
        lines.append(leg.cabin);
    if (!leg.duration.isEmpty())
        lines.append(leg.duration + QObject::tr(" in the air"));
    return lines;
}

FlightLegCard::FlightLegCard(Theme& theme, RemoteLogos& logos, const FlightLeg& leg, const QString& logo,
                             QWidget* parent)
    : QWidget(parent), m_theme(theme)
{
    const Look& look = theme.look();
    const FlightPageColours colours(look);
    auto* column = new QVBoxLayout(this);
    const int pad = look.px(16);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(look.px(12));
    header->addWidget(flightText(this, FlightPage::routeText(leg.from, leg.to), look.font(17, QFont::Medium),
                                 colours.primary, false),
                      1);
    // The airline's logo on its round mark, its initials until it comes.
    m_mark = new AirlineMark(logos, this);
    AirlineMark::Style mark;
    mark.side = 30;
    mark.ringWidth = 0.5;
    m_mark->set(leg.carrier, logo, mark, look);
    header->addWidget(m_mark);
    column->addLayout(header);

    const struct {
        QString symbol, label, value;
    } times[] = {{QStringLiteral("arrow.up.right"), tr("Departing"), leg.departLine()},
                 {QStringLiteral("arrow.down.left"), tr("Arriving"), leg.arriveLine()}};
    bool first = true;
    for (const auto& time : times) {
        if (time.value.isEmpty())
            continue;
        column->addSpacing(look.px(first ? 12 : 8));
        first = false;
        auto* row = new QHBoxLayout;
        row->setSpacing(look.px(10));
        auto* symbol = new QLabel(this);
        symbol->setPixmap(Icons::pixmap(time.symbol, look.pt(13), colours.secondary, devicePixelRatioF()));
        symbol->setFixedWidth(look.px(16));
        symbol->setAlignment(Qt::AlignCenter);
        QLabel* label = flightText(this, time.label, look.font(15), colours.primary, false);
        label->setMinimumWidth(look.px(76));
        row->addWidget(symbol, 0, Qt::AlignTop);
        row->addWidget(label, 0, Qt::AlignTop);
        row->addWidget(flightText(this, time.value, look.font(15), colours.primary), 1, Qt::AlignTop);
        column->addLayout(row);
    }

    const QStringList details = detailLines(leg);
    if (!details.isEmpty()) {
        column->addSpacing(look.px(12));
        auto* divider = new QWidget(this);
        divider->setFixedHeight(qMax(1, look.px(0.5)));
        divider->setAutoFillBackground(true);
        QPalette palette = divider->palette();
        palette.setColor(QPalette::Window, colours.divider);
        divider->setPalette(palette);
        column->addWidget(divider);
        column->addSpacing(look.px(12));
        auto* lines = new QVBoxLayout;
        lines->setSpacing(look.px(3));
        for (const QString& line : details)
            lines->addWidget(flightText(this, line, look.font(13), colours.secondary));
        column->addLayout(lines);
    }
}

void FlightLegCard::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), look.pt(18), look.pt(18));
    painter.fillPath(box, FlightPageColours(look).card);
}

// --- The page ---------------------------------------------------------------------------

QString FlightPage::routeText(const QString& from, const QString& to)
{
    QStringList ends;
    if (!from.isEmpty())
        ends.append(from);
    if (!to.isEmpty())
        ends.append(to);
    return ends.join(QStringLiteral(" \u2192 "));
}

QString FlightPage::routeText(const FlightOffer& offer)
{
    const QString from = !offer.from.isEmpty() ? offer.from : offer.legs.isEmpty() ? QString() : offer.legs.first().from;
    const QString to = !offer.to.isEmpty() ? offer.to : offer.legs.isEmpty() ? QString() : offer.legs.last().to;
    return routeText(from, to);
}

FlightPage::FlightPage(Theme& theme, RemoteLogos& logos, const FlightOffer& offer, QWidget* parent)
    : QWidget(parent), m_theme(theme)
{
    setObjectName(QStringLiteral("flightPage"));
    const Look& look = theme.look();
    const FlightPageColours colours(look);
    setAccessibleName(routeText(offer));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(look.px(16));

    // The route and its summary, centred.
    auto* header = new QVBoxLayout;
    header->setSpacing(look.px(2));
    header->setContentsMargins(0, look.px(8), 0, look.px(8));
    QFont route = look.font(22, QFont::DemiBold);
    route.setLetterSpacing(QFont::AbsoluteSpacing, look.pt(-0.484));
    QLabel* title = flightText(this, routeText(offer), route, colours.primary, false);
    title->setAlignment(Qt::AlignHCenter);
    header->addWidget(title);
    if (const QString summary = offer.stopsLine(); !summary.isEmpty()) {
        QLabel* line = flightText(this, summary, look.font(15), colours.secondary);
        line->setAlignment(Qt::AlignHCenter);
        header->addWidget(line);
    }
    column->addLayout(header);

    if (!offer.price.isEmpty()) {
        auto* price = new QVBoxLayout;
        price->setSpacing(look.px(2));
        price->setContentsMargins(look.px(4), 0, look.px(4), 0);
        auto* row = new QHBoxLayout;
        row->setSpacing(look.px(12));
        row->addWidget(flightText(this, tr("Total Price"), look.font(17, QFont::Medium), colours.primary, false), 0,
                       Qt::AlignBaseline);
        row->addStretch(1);
        row->addWidget(flightText(this, offer.price, look.font(20, QFont::DemiBold), colours.price, false), 0,
                       Qt::AlignBaseline);
        price->addLayout(row);
        if (!offer.priceNote.isEmpty())
            price->addWidget(flightText(this, offer.priceNote, look.font(13), colours.secondary));
        column->addLayout(price);
    }

    for (const FlightWay& way : offer.ways()) {
        auto* section = new QVBoxLayout;
        section->setSpacing(look.px(10));
        if (!way.title.isEmpty()) {
            QLabel* heading = flightText(this, way.title, look.font(13), colours.secondary);
            heading->setContentsMargins(look.px(4), 0, look.px(4), 0);
            section->addWidget(heading);
        }
        for (qsizetype i = 0; i < way.legs.size(); ++i) {
            const FlightLeg& leg = way.legs[i];
            section->addWidget(new FlightLegCard(theme, logos, leg, leg.logo.isEmpty() ? offer.logo : leg.logo, this));
            const QString layover = FlightText::layoverLine(leg.layover);
            if (i + 1 < way.legs.size() && !layover.isEmpty()) {
                auto* row = new QHBoxLayout;
                row->setContentsMargins(look.px(6), 0, look.px(6), 0);
                row->setSpacing(look.px(6));
                auto* clock = new QLabel(this);
                clock->setPixmap(Icons::pixmap(u"clock", look.pt(15), colours.secondary, devicePixelRatioF()));
                row->addWidget(clock);
                row->addWidget(flightText(this, layover, look.font(15), colours.secondary), 1);
                section->addLayout(row);
            }
        }
        column->addLayout(section);
    }

    if (const QStringList facts = offer.fareLines(); !facts.isEmpty()) {
        auto* box = new FlightBox(look, this);
        auto* lines = new QVBoxLayout(box);
        const int pad = look.px(16);
        lines->setContentsMargins(pad, pad, pad, pad);
        lines->setSpacing(look.px(4));
        for (const QString& fact : facts)
            lines->addWidget(flightText(box, fact, look.font(15), colours.secondary));
        column->addWidget(box);
    }
}

QStringList FlightPage::texts() const
{
    QStringList shown;
    for (const QLabel* label : findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            shown.append(label->text());
    }
    return shown;
}

} // namespace pelmar

#include "private/moc_FlightPage.cpp"
