#include "app/computer/private/ComputerAttention.h"

#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/base/Detach.h"
#include "core/store/ComputerStore.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace pelmar {

AttentionButton::AttentionButton(Theme& theme, QString title, std::function<QColor()> fill,
                                 std::function<QColor()> ink, std::function<void()> action, QWidget* parent)
    : HandButton(parent), m_theme(theme), m_fill(std::move(fill)), m_ink(std::move(ink))
{
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

QSize AttentionButton::sizeHint() const
{
    const Look& look = m_theme.look();
    const QFontMetrics metrics(look.font(12));
    return {metrics.horizontalAdvance(text()) + look.px(12), look.px(24)};
}

void AttentionButton::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), look.pt(6), look.pt(6));
    painter.fillPath(shape, fill());
    painter.setPen(ink());
    painter.setFont(look.font(12));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

ComputerAttention::ComputerAttention(ComputerStore& computers, Theme& theme, QString agentId, QString name,
                                     QString instruction, QWidget* parent)
    : QWidget(parent), m_computers(computers), m_theme(theme), m_agentId(std::move(agentId))
{
    setObjectName(QStringLiteral("computerAttention"));
    setAccessibleName(tr("Needs your attention"));
    m_headline = new QLabel(tr("Needs your attention"), this);
    m_body = new QLabel(bodyFor(name, instruction), this);
    for (QLabel* label : {m_headline, m_body}) {
        label->setTextFormat(Qt::PlainText);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_body->setWordWrap(true);
    m_skip = new AttentionButton(
        theme, tr("Skip this step"),
        [&theme] { return Look::grey(119, theme.look().dark ? 0.173 : 0.09); },
        [&theme] { return theme.look().ink(); }, [this] { answer(true); }, this);
    m_continue = new AttentionButton(
        theme, tr("I'm done, continue"), [&theme] { return theme.look().solidFill(); },
        [&theme] { return theme.look().onSolid(); }, [this] { answer(false); }, this);
    followLook(theme, this, [this](const Look&) { restyle(); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString ComputerAttention::bodyFor(const QString& name, const QString& instruction)
{
    if (instruction.trimmed().isEmpty())
        return tr("%1 needs you").arg(name);
    return instruction;
}

QString ComputerAttention::body() const
{
    return m_body->text();
}

void ComputerAttention::answer(bool dismissed)
{
    // Each press sends its own hand-back; nothing waits on the answer.
    runDetached(m_computers.handBackZezidudBox(m_agentId, dismissed));
}

void ComputerAttention::restyle()
{
    const Look& look = m_theme.look();
    QFont headline = look.font(13, QFont::Medium);
    headline.setLetterSpacing(QFont::AbsoluteSpacing, -0.08 * look.scale);
    m_headline->setFont(headline);
    setInk(m_headline, look.caution());
    m_body->setFont(look.font(13));
    setInk(m_body, look.ink());
    updateGeometry();
    resizeEvent(nullptr);
    update();
}

int ComputerAttention::heightForWidth(int width) const
{
    const Look& look = m_theme.look();
    const int text = std::max(look.px(40), width - look.px(20));
    return look.px(10) + look.px(18) + look.px(2) + std::max(look.px(18), m_body->heightForWidth(text)) + look.px(10) +
           look.px(24) + look.px(10);
}

QSize ComputerAttention::sizeHint() const
{
    const Look& look = m_theme.look();
    return {look.px(280), heightForWidth(width() > 0 ? width() : look.px(280))};
}

void ComputerAttention::resizeEvent(QResizeEvent*)
{
    const Look& look = m_theme.look();
    const int pad = look.px(10);
    const int text = std::max(look.px(40), width() - 2 * pad);
    int y = pad;
    m_headline->setGeometry(pad, y, text, look.px(18));
    y += look.px(18) + look.px(2);
    const int body = std::max(look.px(18), m_body->heightForWidth(text));
    m_body->setGeometry(pad, y, text, body);
    y += body + look.px(10);
    const QSize done = m_continue->sizeHint();
    const QSize skip = m_skip->sizeHint();
    int x = width() - pad - done.width();
    m_continue->setGeometry(x, y, done.width(), done.height());
    x -= look.px(4) + skip.width();
    m_skip->setGeometry(x, y, skip.width(), skip.height());
}

void ComputerAttention::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = look.pt(14);
    const QRectF area(rect());
    QPainterPath shape;
    shape.addRoundedRect(area, radius, radius);
    painter.fillPath(shape, look.statusWash(look.statusOrange));
    const double line = look.pt(1);
    painter.setPen(QPen(look.ink(0.1), line));
    painter.drawRoundedRect(area.adjusted(line / 2, line / 2, -line / 2, -line / 2), radius - line / 2,
                            radius - line / 2);
}

} // namespace pelmar

#include "private/moc_ComputerAttention.cpp"
