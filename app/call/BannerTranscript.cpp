#include "app/call/private/BannerTranscript.h"

#include "app/ui/Look.h"
#include "core/voice/CallBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

namespace pelmar {

namespace {

// One said line: the text on its bubble, the person's on the right in blue,
// the agent's on the left in grey.
class BannerTranscriptBubble final : public QWidget {
public:
    explicit BannerTranscriptBubble(QWidget* parent) : QWidget(parent)
    {
        m_text = new QLabel(this);
        m_text->setTextFormat(Qt::PlainText);
        m_text->setWordWrap(true);
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* box = new QHBoxLayout(this);
        box->setContentsMargins(13, 8, 13, 8);
        box->addWidget(m_text);
    }

    void show(const CallLine& line, const BannerLook& look)
    {
        m_line = line;
        m_look = look;
        m_text->setText(line.text);
        const QFont font = Look::make(look.dark).font(13.5);
        m_text->setFont(font);
        // Sized here from the text: a wrapped label guesses its width.
        const int most = int(BannerTranscript::bubbleWidth) - 26;
        const QRect text = QFontMetrics(font).boundingRect(QRect(0, 0, most, 100'000),
                                                           Qt::TextWordWrap, line.text);
        m_text->setFixedSize(std::min(most, text.width() + 2), text.height());
        setFixedSize(m_text->width() + 26, text.height() + 16);
        QPalette palette = m_text->palette();
        palette.setColor(QPalette::WindowText, line.fromPerson ? BannerLook::onPerson() : look.ink());
        palette.setColor(QPalette::Text, line.fromPerson ? BannerLook::onPerson() : look.ink());
        m_text->setPalette(palette);
        update();
    }

    const CallLine& line() const { return m_line; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 17, 17);
        if (m_line.fromPerson) {
            QLinearGradient fill(QPointF(width() * 0.43, 0), QPointF(width() * 0.57, height()));
            fill.setColorAt(0, m_look.personFirst());
            fill.setColorAt(1, m_look.personSecond());
            painter.fillPath(shape, fill);
        } else {
            painter.fillPath(shape, m_look.agentBubble());
        }
    }

private:
    QLabel* m_text = nullptr;
    CallLine m_line;
    BannerLook m_look;
};

} // namespace

BannerTranscript::BannerTranscript(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("bannerTranscript"));
    setAccessibleName(tr("Transcript"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    m_body = new QWidget;
    m_column = new QVBoxLayout(m_body);
    m_column->setSpacing(8);
    m_column->setContentsMargins(18, 14, 18, 16);
    m_hint = new QLabel(CallBanner::transcriptHint(), m_body);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setContentsMargins(0, 4, 0, 4);
    m_column->addWidget(m_hint);
    setWidget(m_body);
    // The card's fill shows through.
    viewport()->setAutoFillBackground(false);
    m_body->setAutoFillBackground(false);

    QScrollBar* bar = verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar] {
        m_nearFoot = bar->value() + footSlack >= bar->maximum();
    });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar] {
        refit();
        if (m_follow || m_nearFoot)
            bar->setValue(bar->maximum());
        m_follow = false;
    });
}

void BannerTranscript::setLook(const BannerLook& look)
{
    m_look = look;
    QPalette palette = m_hint->palette();
    palette.setColor(QPalette::WindowText, look.secondary());
    m_hint->setPalette(palette);
    m_hint->setFont(Look::make(look.dark).font(13));
    for (int i = 0; i < m_rows.size(); ++i)
        static_cast<BannerTranscriptBubble*>(m_rows[i])->show(m_lines[i], look);
    update();
}

void BannerTranscript::setLines(const QList<CallLine>& lines)
{
    const bool grew = lines.size() != m_lines.size();
    m_lines = lines;
    while (m_rows.size() > m_lines.size())
        delete m_rows.takeLast();
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (i == m_rows.size()) {
            auto* bubble = new BannerTranscriptBubble(m_body);
            m_column->addWidget(bubble, 0, m_lines[i].fromPerson ? Qt::AlignRight : Qt::AlignLeft);
            m_rows.append(bubble);
        }
        auto* bubble = static_cast<BannerTranscriptBubble*>(m_rows[i]);
        if (bubble->line().fromPerson != m_lines[i].fromPerson)
            m_column->setAlignment(bubble, m_lines[i].fromPerson ? Qt::AlignRight : Qt::AlignLeft);
        if (!(bubble->line() == m_lines[i]))
            bubble->show(m_lines[i], m_look);
        bubble->setVisible(true);
    }
    m_hint->setVisible(m_lines.isEmpty());
    // New lines move the list only while the reader is at its foot.
    if (grew && m_nearFoot)
        m_follow = true;
    m_body->adjustSize();
    refit();
}

bool BannerTranscript::showsHint() const
{
    return !m_hint->isHidden();
}

void BannerTranscript::refit()
{
    const int content = m_column->totalHeightForWidth(std::max(1, viewport()->width() > 0 ? viewport()->width() : 360));
    const int wanted = std::min(content > 0 ? content : m_column->sizeHint().height(), int(maxHeight));
    if (height() != wanted)
        setFixedHeight(wanted);
}

QSize BannerTranscript::sizeHint() const
{
    return {360, height()};
}

} // namespace pelmar

#include "private/moc_BannerTranscript.cpp"
