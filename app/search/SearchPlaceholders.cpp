#include "app/search/private/SearchPlaceholders.h"

#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/base/Clock.h"
#include "core/base/Detach.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <array>

namespace pelmar {

namespace {

constexpr std::array<std::pair<qreal, qreal>, 5> skeletonBars{
    {{0.58, 0.34}, {0.41, 0.26}, {0.67, 0.39}, {0.48, 0.30}, {0.36, 0.22}}};

QCoro::Task<> skeletonAppear(QPointer<Skeleton> self, Sleeper* sleeper, std::function<void()> appear)
{
    auto wait = sleeper->sleep(std::chrono::milliseconds(150));
    co_await std::move(wait);
    if (self && self->isVisible())
        appear();
}

} // namespace

// --- Skeleton --------------------------------------------------------------------

Skeleton::Skeleton(Theme& theme, Sleeper& sleeper, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_sleeper(sleeper), m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("searchSkeleton"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toReal();
        update();
    });
    connect(&theme, &Theme::lookChanged, this, qOverload<>(&QWidget::update));
}

Skeleton::~Skeleton() = default;

void Skeleton::showEvent(QShowEvent*)
{
    // A skeleton gone within 150 ms is never seen.
    if (m_shown)
        return;
    const quint64 showing = ++m_showing;
    auto appear = [this, showing] {
        if (showing != m_showing || m_shown)
            return;
        m_shown = true;
        if (m_theme.reduceMotion()) {
            m_opacity = 1;
            update();
            return;
        }
        m_animation->stop();
        m_animation->setDuration(120);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        m_animation->setLoopCount(1);
        disconnect(m_animation, &QVariantAnimation::finished, this, nullptr);
        connect(m_animation, &QVariantAnimation::finished, this, &Skeleton::startPulse);
        m_animation->start();
    };
    runDetached(skeletonAppear(QPointer<Skeleton>(this), &m_sleeper, std::move(appear)));
}

void Skeleton::startPulse()
{
    disconnect(m_animation, &QVariantAnimation::finished, this, nullptr);
    // 1.1 s each way, eased, reversing forever.
    m_animation->setDuration(2200);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    m_animation->setKeyValueAt(0, 1.0);
    m_animation->setKeyValueAt(0.5, 0.6);
    m_animation->setKeyValueAt(1, 1.0);
    m_animation->setLoopCount(-1);
    m_animation->start();
}

void Skeleton::hideEvent(QHideEvent*)
{
    ++m_showing;
    m_shown = false;
    m_animation->stop();
    m_opacity = 0;
}

void Skeleton::paintEvent(QPaintEvent*)
{
    if (m_opacity <= 0)
        return;
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.ink(look.dark ? 0.10 : 0.06));
    const qreal width = this->width();
    const qreal barRoom = std::max<qreal>(0, width - look.pt(92));
    qreal y = look.pt(4);
    const qreal left = look.pt(10) + look.pt(12);
    for (const auto& [a1, a2] : skeletonBars) {
        const qreal rowHeight = look.pt(60);
        const qreal square = look.pt(36);
        painter.drawRoundedRect(QRectF(left, y + (rowHeight - square) / 2, square, square), look.pt(10), look.pt(10));
        const qreal barLeft = left + square + look.pt(12);
        const qreal bars = look.pt(10) + look.pt(6) + look.pt(8);
        const qreal top = y + (rowHeight - bars) / 2;
        painter.drawRoundedRect(QRectF(barLeft, top, a1 * barRoom, look.pt(10)), look.pt(4), look.pt(4));
        painter.drawRoundedRect(QRectF(barLeft, top + look.pt(16), a2 * barRoom, look.pt(8)), look.pt(4), look.pt(4));
        y += rowHeight + look.pt(4);
    }
}

// --- Empty ----------------------------------------------------------------------

namespace {

// The symbol over an empty list's title, 26 points in a 32-point frame.
class EmptyMark final : public QWidget {
public:
    EmptyMark(Theme& theme, const QString& symbol, QWidget* parent)
        : QWidget(parent), m_theme(theme), m_symbol(symbol)
    {
    }
    void setSymbol(const QString& symbol)
    {
        m_symbol = symbol;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = look.pt(26);
        Icons::paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), m_symbol,
                     look.ink(0.3));
    }

private:
    Theme& m_theme;
    QString m_symbol;
};

} // namespace

Empty::Empty(Theme& theme, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_title(new QLabel(this)), m_detail(new QLabel(this)),
      m_mark(new EmptyMark(theme, QString(), this))
{
    setObjectName(QStringLiteral("searchEmpty"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);
    column->addStretch(1);
    column->addWidget(m_mark, 0, Qt::AlignHCenter);
    // The texts take the whole width and centre themselves: a wrapping
    // label held at its hinted width breaks a short detail in two and
    // loses the second line.
    column->addWidget(m_title);
    column->addWidget(m_detail);
    column->addStretch(1);
    for (QLabel* label : {m_title, m_detail}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    m_title->setObjectName(QStringLiteral("searchEmptyTitle"));
    m_detail->setObjectName(QStringLiteral("searchEmptyDetail"));
    connect(&theme, &Theme::lookChanged, this, &Empty::restyle);
    restyle();
}

void Empty::present(const SearchState::Listing& listing, SearchTab tab, bool unavailable)
{
    m_noResults = listing.filtered && !unavailable;
    if (m_noResults) {
        m_symbol.clear();
        m_title->setText(tr("No results"));
        m_detail->clear();
    } else {
        const Jump::EmptyState text = Jump::emptyText(tab, unavailable);
        m_symbol = text.isSearch ? QStringLiteral("magnifyingglass") : QStringLiteral("person.2");
        m_title->setText(text.title);
        m_detail->setText(text.detail.value_or(QString()));
    }
    static_cast<EmptyMark*>(m_mark)->setSymbol(m_symbol);
    m_mark->setVisible(!m_symbol.isEmpty());
    m_detail->setVisible(!m_detail->text().isEmpty());
    restyle();
}

QString Empty::title() const
{
    return m_title->text();
}

QString Empty::detail() const
{
    return m_detail->text();
}

void Empty::restyle()
{
    const Look& look = m_theme.look();
    layout()->setContentsMargins(look.px(16), 0, look.px(16), 0);
    layout()->setSpacing(look.px(8));
    m_mark->setFixedSize(look.px(32), look.px(32));
    QFont title = look.font(13, m_noResults ? QFont::Normal : QFont::Medium);
    title.setLetterSpacing(QFont::AbsoluteSpacing, -0.08 * look.scale);
    m_title->setFont(title);
    setInk(m_title, look.ink(0.6));
    m_detail->setFont(look.font(12));
    setInk(m_detail, look.ink(0.4));
}

void Empty::paintEvent(QPaintEvent*) {}

} // namespace pelmar

#include "private/moc_SearchPlaceholders.cpp"
