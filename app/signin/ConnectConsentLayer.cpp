#include "app/signin/ConnectConsentLayer.h"

#include "app/kit/AppLogoTile.h"
#include "app/state/BrowserSignIn.h"
#include "app/state/DesktopConnector.h"
#include "app/state/KeyHooks.h"
#include "app/ui/CardLayer.h"
#include "app/ui/CardMotion.h"
#include "app/ui/Controls.h"
#include "app/ui/DialogKeyboard.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/OutsideClickCatcher.h"
#include "app/ui/Shadows.h"
#include "app/ui/Spinner.h"
#include "app/ui/SheetRoom.h"
#include "app/ui/Theme.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace pelmar {

namespace {

// The filled, full-width button of the card: "Connect".
class ConsentProminentButton final : public HandButton {
public:
    ConsentProminentButton(Theme& theme, QString text, QWidget* parent) : HandButton(parent), m_theme(theme)
    {
        setText(std::move(text));
        setAttribute(Qt::WA_Hover);
        followLook(theme, this, [this](const Look& now) {
            setFixedHeight(now.px(36));
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = look.accentFill();
        if (isDown())
            fill = fill.darker(115);
        else if (underMouse())
            fill = fill.lighter(110);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), look.pt(10), look.pt(10));
        painter.setPen(look.onAccent);
        painter.setFont(look.font(14, QFont::DemiBold));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    Theme& m_theme;
};

QLabel* consentLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

bool consentPlainKey(const QKeyEvent* event)
{
    return (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ==
           Qt::NoModifier;
}

} // namespace

// --- ConnectConsentDialog ----------------------------------------------------------------------

ConnectConsentDialog::ConnectConsentDialog(Theme& theme, ConnectConsent consent, std::function<void()> connect,
                                           std::function<void()> cancel, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_consent(std::move(consent)), m_onConnect(std::move(connect)),
      m_onCancel(std::move(cancel))
{
    const Look& look = theme.look();
    // A dialog under "Connect" and the connector's name that holds the
    // keyboard while it shows, on Connect; Tab goes round Connect and the
    // close button, and the keyboard goes back where it was as the card
    // leaves.
    m_keyboard = new DialogKeyboard(this, tr("Connect %1").arg(m_consent.title));
    m_keyboard->setFirst([this] { return m_connect; });
    setAttribute(Qt::WA_TranslucentBackground);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Parts above the button, scrolled when the window is too short.
    m_body = new QWidget(this);
    m_body->setAttribute(Qt::WA_TranslucentBackground);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, look.px(36), 0, 0);
    body->setSpacing(0);

    auto* logo = new AppLogoTile(theme, m_consent.title, 64, m_body);
    Shadows::attach(logo, look.pt(12), QPointF(0, look.pt(2)), Look::shadow(31));
    body->addWidget(logo, 0, Qt::AlignHCenter);
    body->addSpacing(look.px(16));

    auto* title = consentLabel(m_consent.title, m_body);
    title->setAlignment(Qt::AlignHCenter);
    title->setAccessibleName(m_consent.title);
    body->addWidget(title);

    m_summary = consentLabel(m_consent.summary, m_body);
    m_summary->setAlignment(Qt::AlignHCenter);
    m_summary->setContentsMargins(look.px(64), look.px(6), look.px(64), 0);
    m_summary->setVisible(!m_consent.summary.isEmpty());
    body->addWidget(m_summary);
    body->addSpacing(look.px(26));

    QList<QLabel*> pointTitles;
    QList<QLabel*> pointBodies;
    QList<QLabel*> symbols;
    auto* points = new QVBoxLayout();
    points->setContentsMargins(look.px(48), 0, look.px(48), 0);
    points->setSpacing(look.px(18));
    for (const ConnectConsent::Point& point : m_consent.points) {
        auto* row = new QHBoxLayout();
        row->setSpacing(look.px(16));
        auto* symbol = new QLabel(m_body);
        symbol->setProperty("symbol", point.symbol);
        symbol->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        symbols.append(symbol);
        row->addWidget(symbol, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(look.px(3));
        QLabel* pointTitle = consentLabel(point.title, m_body);
        QLabel* pointBody = consentLabel(point.body, m_body);
        pointTitles.append(pointTitle);
        pointBodies.append(pointBody);
        texts->addWidget(pointTitle);
        texts->addWidget(pointBody);
        row->addLayout(texts, 1);
        points->addLayout(row);
    }
    body->addLayout(points);
    body->addSpacing(look.px(22));

    auto* hairline = new QWidget(m_body);
    hairline->setFixedHeight(1);
    auto* hairlineRow = new QHBoxLayout();
    hairlineRow->setContentsMargins(look.px(48), 0, look.px(48), 0);
    hairlineRow->addWidget(hairline);
    body->addLayout(hairlineRow);
    body->addSpacing(look.px(14));

    auto* fine = new QVBoxLayout();
    fine->setContentsMargins(look.px(48), 0, look.px(48), look.px(8));
    fine->setSpacing(look.px(8));
    QStringList lines = m_consent.smallPrint;
    if (m_consent.note)
        lines.append(*m_consent.note);
    for (const QString& line : lines) {
        QLabel* label = consentLabel(line, m_body);
        m_fine.append(label);
        fine->addWidget(label);
    }
    body->addLayout(fine);
    // Room the card has to spare stays below the fine print.
    body->addStretch(1);

    m_scroller = new QScrollArea(this);
    // No stop of Tab's: it goes round the card's two buttons.
    m_scroller->setFocusPolicy(Qt::NoFocus);
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(true);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setWidget(m_body);
    // The card's own fill shows through, round corners and all.
    m_body->setAutoFillBackground(false);
    m_scroller->setAutoFillBackground(false);
    m_scroller->viewport()->setAutoFillBackground(false);
    m_scroller->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    outer->addWidget(m_scroller, 1);

    auto* buttonRow = new QHBoxLayout();
    buttonRow->setContentsMargins(look.px(48), look.px(16), look.px(48), look.px(28));
    m_connect = new ConsentProminentButton(theme, tr("Connect"), this);
    buttonRow->addWidget(m_connect);
    outer->addLayout(buttonRow);

    // After Connect to Tab, though it stands at the top.
    m_close = new GlassDiscButton(theme, QStringLiteral("xmark"), tr("Cancel"), 32, false, this);
    m_motion = new CardMotion(theme, CardMotionStyle::dialog(), this);

    followLook(theme, this, [=, this](const Look& now) {
        setFixedWidth(std::min(now.px(600), m_room));
        m_motion->setShadow(CardMotion::Shadow{now.pt(24), now.pt(30), QPointF(0, now.pt(12)),
                                               now.dialogShadow()});
        title->setFont(now.font(22, QFont::DemiBold));
        setInk(title, now.ink());
        m_summary->setFont(now.font(14));
        setInk(m_summary, now.ink(0.6));
        for (QLabel* label : pointTitles) {
            label->setFont(now.font(14, QFont::DemiBold));
            setInk(label, now.ink());
        }
        for (QLabel* label : pointBodies) {
            label->setFont(now.font(13));
            setInk(label, now.ink(0.6));
        }
        for (QLabel* symbol : symbols) {
            symbol->setFixedWidth(now.px(28));
            symbol->setPixmap(Icons::pixmap(symbol->property("symbol").toString(), now.pt(19), now.accentFill(),
                                            devicePixelRatioF()));
        }
        hairline->setStyleSheet(QStringLiteral("background: %1;").arg(now.ink(0.1).name(QColor::HexArgb)));
        for (QLabel* label : m_fine) {
            label->setFont(now.font(12));
            setInk(label, now.ink(0.6));
        }
        m_close->move(now.px(16), now.px(16));
        update();
    });
    m_close->raise();

    QObject::connect(m_connect, &QAbstractButton::clicked, this, [this] { m_onConnect(); });
    QObject::connect(m_close, &QAbstractButton::clicked, this, [this] { m_onCancel(); });
}

QStringList ConnectConsentDialog::finePrint() const
{
    QStringList lines;
    for (const QLabel* label : m_fine)
        lines.append(label->text());
    return lines;
}

bool ConnectConsentDialog::handleKey(QKeyEvent* event)
{
    if (!consentPlainKey(event))
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return connects, unless the keyboard is on the close button: a
        // person who hears "Cancel" and presses Return cancels.
        if (m_close->hasFocus())
            m_onCancel();
        else
            m_onConnect();
        return true;
    case Qt::Key_Escape:
        m_onCancel();
        return true;
    default:
        return false;
    }
}

void ConnectConsentDialog::fitWidth(int available)
{
    m_room = std::max(0, available);
    const int width = std::min(m_theme.look().px(600), m_room);
    if (this->width() != width || minimumWidth() != width)
        setFixedWidth(width);
}

void ConnectConsentDialog::fitHeight(int available)
{
    // Wrapped lines measured at the card's own width.
    QLayout* layout = m_body->layout();
    const int body = layout->hasHeightForWidth() ? layout->heightForWidth(width()) : layout->sizeHint().height();
    const int natural = body + m_connect->height() + m_theme.look().px(16 + 28);
    setFixedHeight(qMin(natural, available));
    m_scroller->setVerticalScrollBarPolicy(natural > available ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void ConnectConsentDialog::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = look.pt(24);
    painter.setPen(look.dark ? QPen(Qt::NoPen) : QPen(Look::grey(20, 0.1), 1));
    painter.setBrush(look.panelFill());
    painter.drawRoundedRect(card, radius, radius);
}

void ConnectConsentDialog::mousePressEvent(QMouseEvent* event)
{
    // A click on the card never reaches the backdrop.
    event->accept();
}

// --- ConnectConsentLayer -----------------------------------------------------------------------

ConnectConsentLayer::ConnectConsentLayer(Theme& theme, KeyHooks& keyHooks, DesktopConnector& connector,
                                         BrowserSignIns& browsers, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_keyHooks(keyHooks), m_connector(connector), m_browsers(browsers)
{
    setObjectName(QStringLiteral("connectConsentLayer"));
    // No stop of its own: the card's buttons hold the keyboard, and the
    // keys they leave come up here.

    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("browserStrip"));
    auto* row = new QHBoxLayout(m_strip);
    auto* spinner = new Spinner(m_strip);
    auto* note = new QLabel(tr("Continue in your browser"), m_strip);
    note->setTextFormat(Qt::PlainText);
    m_stripCancel = new InfoTextButton(theme, tr("Cancel"), 13, QFont::Medium, m_strip);
    row->addWidget(spinner);
    row->addWidget(note);
    row->addSpacing(12);
    row->addWidget(m_stripCancel);
    followLook(theme, m_strip, [this, row, spinner, note](const Look& now) {
        row->setContentsMargins(now.px(16), now.px(8), now.px(12), now.px(8));
        row->setSpacing(now.px(8));
        spinner->setFixedSize(now.px(14), now.px(14));
        spinner->setColour(now.ink(0.6));
        note->setFont(now.font(13));
        setInk(note, now.ink(0.8));
        m_strip->setStyleSheet(QStringLiteral("#browserStrip { background: %1; border: 1px solid %2; "
                                              "border-radius: %3px; }")
                                   .arg(now.browserStripFill().name(), now.ink(0.12).name(QColor::HexArgb))
                                   .arg(now.px(10)));
        place();
    });
    connect(m_stripCancel, &QAbstractButton::clicked, &m_browsers, &BrowserSignIns::cancelAll);

    connect(&connector, &DesktopConnector::askingChanged, this, &ConnectConsentLayer::follow);
    connect(&browsers, &BrowserSignIns::openChanged, this, &ConnectConsentLayer::follow);
    connect(&theme, &Theme::lookChanged, this, qOverload<>(&QWidget::update));
    keyHooks.consentAsking = [this] { return m_connector.asking().has_value(); };
    follow();
}

ConnectConsentLayer::~ConnectConsentLayer()
{
    m_keyHooks.consentAsking = nullptr;
}

void ConnectConsentLayer::follow()
{
    const std::optional<DesktopConnector::Ask>& ask = m_connector.asking();
    // Another question is another card: the old one leaves as the new comes.
    if (m_dialog && (!ask || m_dialog->consent().id != ask->consent.id)) {
        if (m_leaving)
            m_leaving->deleteLater();
        m_leaving = m_dialog;
        m_dialog = nullptr;
        // The keyboard goes back at once, not when the card has faded.
        m_leaving->keyboard()->letGo();
        QPointer<ConnectConsentDialog> old = m_leaving;
        m_leaving->motion()->leave([this, old] {
            if (!old)
                return;
            old->hide();
            old->deleteLater();
            if (m_leaving == old)
                m_leaving = nullptr;
            setVisible(true);
            place();
            update();
        });
    }
    bool entering = false;
    if (ask && !m_dialog) {
        m_dialog = new ConnectConsentDialog(
            m_theme, ask->consent, [this] { m_connector.confirm(); }, [this] { m_connector.dismiss(); }, this);
        connect(m_dialog->motion(), &CardMotion::stepped, this, qOverload<>(&QWidget::update));
        // A press of any button on the backdrop dismisses the question.
        auto* outside = new OutsideClickCatcher(
            m_dialog,
            [this] {
                if (m_dialog)
                    m_connector.dismiss();
            },
            true);
        outside->setBackdrop(this);
        outside->setButtons(Qt::AllButtons);
        m_dialog->show();
        entering = true;
    }
    m_strip->setVisible(!ask && m_browsers.isOpen());
    setVisible(true);
    place();
    if (entering)
        m_dialog->motion()->enter(true);
    raise();
    update();
}

void ConnectConsentLayer::setVisible(bool visible)
{
    QWidget::setVisible(visible && (m_connector.asking() || m_browsers.isOpen() || m_leaving));
}

qreal ConnectConsentLayer::dim() const
{
    if (m_dialog)
        return m_dialog->motion()->shown();
    return m_leaving ? m_leaving->motion()->shown() : 0;
}

void ConnectConsentLayer::place()
{
    const Look& look = m_theme.look();
    if (m_dialog) {
        m_dialog->fitWidth(width() - 2 * SheetRoom::margin(look));
        m_dialog->fitHeight(height() - look.px(64));
        m_dialog->move((width() - m_dialog->width()) / 2, (height() - m_dialog->height()) / 2);
    }
    m_strip->adjustSize();
    m_strip->move((width() - m_strip->width()) / 2, height() - m_strip->height() - look.px(20));
    // Without a question only the strip takes clicks; the window stays
    // usable. A card on its way out still draws its fading dim.
    if (m_dialog || m_leaving)
        clearMask();
    else
        setMask(m_strip->geometry());
    setAttribute(Qt::WA_TransparentForMouseEvents, !m_dialog && m_leaving && !m_strip->isVisible());
}

void ConnectConsentLayer::resizeEvent(QResizeEvent*)
{
    place();
}

void ConnectConsentLayer::paintEvent(QPaintEvent*)
{
    // The dim fades with the card; the card draws its own shadow.
    const qreal shown = dim();
    if (shown <= 0)
        return;
    QPainter painter(this);
    painter.setOpacity(shown);
    painter.fillRect(rect(), CardLayer::backdrop(m_theme.look()));
}

// The backdrop's presses go to the card's catcher; the layer only keeps
// them from the window below.
void ConnectConsentLayer::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void ConnectConsentLayer::keyPressEvent(QKeyEvent* event)
{
    if (m_dialog && m_dialog->handleKey(event))
        return;
    QWidget::keyPressEvent(event);
}

} // namespace pelmar

#include "moc_ConnectConsentLayer.cpp"
