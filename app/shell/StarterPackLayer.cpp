#include "app/shell/StarterPackLayer.h"

#include "app/kit/AppLogoTile.h"
#include "app/shell/AppContext.h"
#include "app/shell/ViewParts.h"
#include "app/state/ViewerKeys.h"
#include "app/ui/AccessibleRoles.h"
#include "app/ui/CardMotion.h"
#include "app/ui/Controls.h"
#include "app/ui/Look.h"
#include "app/ui/PlainTip.h"
#include "app/ui/Spinner.h"
#include "app/ui/SheetRoom.h"
#include "app/ui/Theme.h"
#include "core/agents/AgentFaces.h"
#include "core/store/AppStore.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace pelmar {

namespace {

QColor starterInk(const Look& look, double opacity = 1.0)
{
    return look.ink(opacity);
}

QColor starterCardFill(const Look& look)
{
    return look.panelFill();
}

QLabel* starterLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent,
                     bool wraps = false)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setInk(label, colour);
    label->setWordWrap(wraps);
    return label;
}

// A member's mark: the catalogue face clipped to a circle, else the first
// letter of the name on a grey disc; with a ring in the card's fill when
// it sits in the overlapping row.
void paintStarterMark(QPainter& painter, const QRectF& box, const StarterPack::Member& member, const Look& look,
                      bool ring)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QImage picture;
    std::optional<QColor> backdrop;
    if (!member.face.isEmpty()) {
        if (const std::optional<AgentFace> face = AgentFaces::faceWithId(member.face)) {
            if (const std::optional<QByteArray> data = face->imageData())
                picture = QImage::fromData(*data);
            if (face->backdrop)
                backdrop = QColor::fromRgbF(float(face->backdrop->r), float(face->backdrop->g),
                                            float(face->backdrop->b), float(face->backdrop->a));
        }
    }
    QPainterPath circle;
    circle.addEllipse(box);
    if (!picture.isNull()) {
        // The portraits are drawn on their own backdrop colour.
        if (backdrop) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(*backdrop);
            painter.drawEllipse(box);
        }
        const QImage filled = picture.scaled(box.size().toSize() * painter.device()->devicePixelRatioF(),
                                             Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        painter.setClipPath(circle);
        const QRectF source((filled.width() - box.width() * painter.device()->devicePixelRatioF()) / 2,
                            (filled.height() - box.height() * painter.device()->devicePixelRatioF()) / 2,
                            box.width() * painter.device()->devicePixelRatioF(),
                            box.height() * painter.device()->devicePixelRatioF());
        painter.drawImage(box, filled, source);
        painter.setClipping(false);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.wash());
        painter.drawEllipse(box);
        painter.setPen(starterInk(look, 0.6));
        painter.setFont(look.font(box.width() / look.scale * 0.42, QFont::Medium));
        painter.drawText(box, Qt::AlignCenter, member.name.left(member.name.isEmpty() ? 0 : (member.name.at(0).isHighSurrogate() ? 2 : 1)));
    }
    if (ring) {
        const qreal width = look.pt(3);
        painter.setPen(QPen(starterCardFill(look), width));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(box.adjusted(width / 2, width / 2, -width / 2, -width / 2));
    }
    painter.restore();
}

class StarterFacesRow final : public QWidget {
public:
    StarterFacesRow(Theme& theme, QList<StarterPack::Member> members, QWidget* parent)
        : QWidget(parent), m_theme(theme), m_members(std::move(members))
    {
        // The faces repeat the members listed below: not read.
        AccessibleRoles::markHidden(this);
    }
    QSize sizeHint() const override
    {
        const Look& look = m_theme.look();
        const int count = int(m_members.size());
        const int width = count == 0 ? 0 : look.px(56) + (count - 1) * look.px(42);
        return {width, look.px(56)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        const qreal side = look.pt(56);
        qreal x = (width() - sizeHint().width()) / 2.0;
        for (const StarterPack::Member& member : std::as_const(m_members)) {
            paintStarterMark(painter, QRectF(x, 0, side, side), member, look, true);
            x += side - look.pt(14);
        }
    }

private:
    Theme& m_theme;
    QList<StarterPack::Member> m_members;
};

class StarterMemberMark final : public QWidget {
public:
    StarterMemberMark(Theme& theme, StarterPack::Member member, QWidget* parent)
        : QWidget(parent), m_theme(theme), m_member(std::move(member))
    {
        setFixedSize(theme.look().px(40), theme.look().px(40));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintStarterMark(painter, QRectF(rect()), m_member, m_theme.look(), false);
    }

private:
    Theme& m_theme;
    StarterPack::Member m_member;
};

// The footer's prominent button in the accent fill.
class StarterAddButton final : public HandButton {
public:
    StarterAddButton(Theme& theme, QWidget* parent) : HandButton(parent), m_theme(theme)
    {
        m_spinner = new Spinner(this);
        m_spinner->setColour(m_theme.look().onAccent);
        m_spinner->hide();
    }
    void setAdding(bool adding)
    {
        m_spinner->setVisible(adding);
        setEnabled(!adding);
        update();
    }
    QSize sizeHint() const override { return {m_theme.look().px(200), m_theme.look().px(36)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor fill = look.accentFill();
        if (!isEnabled())
            fill.setAlphaF(0.7);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), look.pt(10), look.pt(10));
        const QFont font = look.font(14, QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(look.onAccent);
        const int textWidth = QFontMetrics(font).horizontalAdvance(text());
        const int spinner = m_spinner->isVisible() ? m_spinner->width() + look.px(8) : 0;
        const int left = (width() - textWidth - spinner) / 2;
        if (m_spinner->isVisible())
            m_spinner->move(left, (height() - m_spinner->height()) / 2);
        painter.drawText(QRect(left + spinner, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    Theme& m_theme;
    Spinner* m_spinner = nullptr;
};

} // namespace

StarterPackDialog::StarterPackDialog(Theme& theme, std::function<void()> add, std::function<void()> close,
                                     QWidget* parent)
    : QWidget(parent), m_theme(theme), m_add(std::move(add)), m_close(std::move(close))
{
    setObjectName(QStringLiteral("starterPackDialog"));
    setFocusPolicy(Qt::StrongFocus);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_closeButton = new GlassDiscButton(theme, QStringLiteral("xmark"), tr("Close"), 32, false, this);
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] { m_close(); });
    m_motion = new CardMotion(theme, CardMotionStyle::dialog(), this);
    followLook(theme, this, [this](const Look& look) {
        setFixedWidth(std::min(look.px(720), m_room));
        m_motion->setShadow(CardMotion::Shadow{look.pt(24), look.pt(30), QPointF(0, look.pt(12)),
                                               look.dialogShadow()});
        if (m_built)
            rebuild();
    });
}

QString StarterPackDialog::appsLabel(const QStringList& names)
{
    return QLocale().createSeparatedList(names);
}

QString StarterPackDialog::memberLabel(const StarterPack::Member& member)
{
    QStringList words{member.name};
    if (!member.title.isEmpty())
        words.append(member.title);
    if (!member.summary.isEmpty())
        words.append(member.summary);
    QStringList apps;
    for (const StarterPack::App& app : member.apps)
        apps.append(app.name);
    if (!apps.isEmpty())
        words.append(appsLabel(apps));
    return words.join(QStringLiteral(", "));
}

QString StarterPackDialog::openText(const QString& folder)
{
    return tr("Open “%1”").arg(folder);
}

QString StarterPackDialog::buttonText() const
{
    if (m_ask.adding)
        return tr("Adding…");
    if (m_added && m_ask.pack)
        return openText(m_ask.pack->folder);
    return tr("Add to Pelmar");
}

void StarterPackDialog::setAsk(const PackAsk& ask, bool added)
{
    const bool sameShape = m_built && ask.pack == m_ask.pack && ask.failure == m_ask.failure;
    m_ask = ask;
    m_added = added;
    setAccessibleName(ask.pack ? ask.pack->title : tr("Starter team"));
    AccessibleRoles::markDialog(this, true);
    m_closeButton->setEnabled(!ask.adding);
    if (sameShape && m_addButton) {
        m_addButton->setText(buttonText());
        static_cast<StarterAddButton*>(m_addButton)->setAdding(ask.adding);
        return;
    }
    rebuild();
}

void StarterPackDialog::setAvailableWidth(int width)
{
    m_room = std::max(0, width);
    const int fitted = std::min(m_theme.look().px(720), m_room);
    if (minimumWidth() == fitted && maximumWidth() == fitted)
        return;
    setFixedWidth(fitted);
    fitHeight();
}

void StarterPackDialog::setAvailableHeight(int height)
{
    if (m_available == height)
        return;
    m_available = height;
    fitHeight();
}

void StarterPackDialog::rebuild()
{
    m_built = true;
    const Look& look = m_theme.look();
    if (m_content) {
        m_column->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_scroll = nullptr;
    m_body = nullptr;
    m_addButton = nullptr;
    m_content = new QWidget(this);
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    if (m_ask.pack) {
        m_body = buildBody();
        m_scroll = new QScrollArea(m_content);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setWidget(m_body);
        m_scroll->viewport()->setAutoFillBackground(false);
        m_body->setAutoFillBackground(false);
        content->addWidget(m_scroll);
        auto* footer = new QHBoxLayout;
        footer->setContentsMargins(look.px(48), look.px(16), look.px(48), look.px(28));
        auto* button = new StarterAddButton(m_theme, m_content);
        button->setText(buttonText());
        button->setAdding(m_ask.adding);
        button->setFixedHeight(look.px(36));
        connect(button, &QAbstractButton::clicked, this, [this] { m_add(); });
        footer->addWidget(button);
        m_addButton = button;
        content->addLayout(footer);
    } else if (m_ask.failure) {
        content->addWidget(buildMessage(tr("Couldn't open this team"), *m_ask.failure));
    } else {
        auto* loading = new QWidget(m_content);
        loading->setMinimumHeight(look.px(220));
        auto* centre = new QHBoxLayout(loading);
        auto* spinner = new Spinner(loading);
        spinner->setColour(look.ink(0.6));
        centre->addWidget(spinner, 0, Qt::AlignCenter);
        content->addWidget(loading);
    }
    m_column->addWidget(m_content);
    m_content->show();
    m_closeButton->raise();
    fitHeight();
}

QWidget* StarterPackDialog::buildBody()
{
    const Look& look = m_theme.look();
    const StarterPack& pack = *m_ask.pack;
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, look.px(40), 0, look.px(14));
    column->setSpacing(0);
    auto* faces = new StarterFacesRow(m_theme, pack.members, body);
    faces->setFixedHeight(look.px(56));
    column->addWidget(faces);
    column->addSpacing(look.px(16));
    QLabel* title = starterLabel(pack.title, look.font(22, QFont::DemiBold), look.ink(), body);
    title->setAlignment(Qt::AlignHCenter);
    title->setAccessibleName(pack.title);
    column->addWidget(title);
    if (!pack.summary.isEmpty()) {
        column->addSpacing(look.px(6));
        QLabel* summary = starterLabel(pack.summary, look.font(14), look.ink(0.6), body, true);
        summary->setAlignment(Qt::AlignHCenter);
        summary->setContentsMargins(look.px(64), 0, look.px(64), 0);
        column->addWidget(summary);
    }
    column->addSpacing(look.px(26));
    auto* members = new QVBoxLayout;
    members->setContentsMargins(look.px(48), 0, look.px(48), 0);
    members->setSpacing(look.px(18));
    for (const StarterPack::Member& member : pack.members) {
        // One element for assistive tools: the member's words and apps.
        auto* line = new QWidget(body);
        line->setObjectName(QStringLiteral("starterMember"));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(look.px(14));
        row->addWidget(new StarterMemberMark(m_theme, member, line), 0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
        text->setSpacing(look.px(3));
        auto* names = new QHBoxLayout;
        names->setSpacing(look.px(6));
        names->addWidget(starterLabel(member.name, look.font(14, QFont::Medium), look.ink(), line));
        if (!member.title.isEmpty())
            names->addWidget(starterLabel(member.title, look.font(14), look.ink(0.6), line));
        names->addStretch(1);
        text->addLayout(names);
        text->addWidget(starterLabel(member.summary, look.font(13), look.ink(0.6), line, true));
        // The apps row: the brand marks, there also when it is empty.
        auto* apps = new QWidget(line);
        apps->setObjectName(QStringLiteral("starterApps"));
        auto* tiles = new QHBoxLayout(apps);
        tiles->setContentsMargins(0, look.px(5), 0, 0);
        tiles->setSpacing(look.px(6));
        QStringList appNames;
        for (const StarterPack::App& app : member.apps) {
            auto* tile = new AppLogoTile(m_theme, app.name, 20, apps, app.id);
            tile->setToolTip(plainToolTip(app.name));
            tiles->addWidget(tile);
            appNames.append(app.name);
        }
        tiles->addStretch(1);
        apps->setAccessibleName(StarterPackDialog::appsLabel(appNames));
        AccessibleRoles::markCombined(apps);
        text->addWidget(apps);
        row->addLayout(text, 1);
        line->setAccessibleName(StarterPackDialog::memberLabel(member));
        // The row's name says what its mark, labels and apps show.
        AccessibleRoles::markCombined(line);
        members->addWidget(line);
    }
    column->addLayout(members);
    return body;
}

QWidget* StarterPackDialog::buildMessage(const QString& titleText, const QString& text)
{
    const Look& look = m_theme.look();
    auto* box = new QWidget(m_content);
    box->setMinimumHeight(look.px(220));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(look.px(64), look.px(32), look.px(64), look.px(32));
    column->setSpacing(look.px(12));
    column->addStretch(1);
    QLabel* title = starterLabel(titleText, look.font(17, QFont::DemiBold), look.ink(), box);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    QLabel* words = starterLabel(text, look.font(13), look.ink(0.6), box, true);
    words->setObjectName(QStringLiteral("starterPackFailure"));
    words->setAlignment(Qt::AlignHCenter);
    column->addWidget(words);
    column->addStretch(1);
    return box;
}

void StarterPackDialog::fitHeight()
{
    if (!m_scroll || !m_body) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        adjustSize();
        return;
    }
    // The body at its natural height when the window has room, else it
    // scrolls and the button stays in sight.
    const Look& look = m_theme.look();
    const int bodyHeight = m_body->heightForWidth(width()) > 0 ? m_body->heightForWidth(width())
                                                               : m_body->sizeHint().height();
    const int footer = look.px(16 + 36 + 28);
    int shown = bodyHeight;
    if (m_available > 0)
        shown = std::max(look.px(120), std::min(bodyHeight, m_available - footer));
    m_scroll->setFixedHeight(shown);
    m_scroll->setVerticalScrollBarPolicy(shown < bodyHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    adjustSize();
}

void StarterPackDialog::resizeEvent(QResizeEvent*)
{
    const Look& look = m_theme.look();
    m_closeButton->resize(m_closeButton->sizeHint());
    m_closeButton->move(look.px(16), look.px(16));
    m_closeButton->raise();
}

void StarterPackDialog::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(look.dark ? QPen(Qt::NoPen) : QPen(Look::grey(20, 0.1), 1));
    painter.setBrush(starterCardFill(look));
    painter.drawRoundedRect(box, look.pt(24), look.pt(24));
}

bool StarterPackDialog::handleKey(const QKeyEvent& key)
{
    if (key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // A card on its way out takes nothing more.
    if (!isVisible())
        return false;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_ask.pack)
            m_add();
        return true;
    case Qt::Key_Escape:
        m_close();
        return true;
    default:
        return false;
    }
}

void StarterPackDialog::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

StarterPackLayer::StarterPackLayer(AppContext& context, DesktopServices& services, QWidget* parent)
    : CardLayer(context.theme(), parent), m_context(context), m_services(services)
{
    setObjectName(QStringLiteral("starterPackLayer"));
    context.keyHooks().packAskShown = [this] { return m_services.packAsk().has_value() && isVisible(); };
    connect(&services, &DesktopServices::packAskChanged, this, &StarterPackLayer::follow);
    AppStore& store = context.store();
    store.onSidebarSectionsChanged(this, [this] { follow(); });
    store.onAgentsChanged(this, [this] { follow(); });
    follow();
}

StarterPackLayer::~StarterPackLayer()
{
    m_context.keyHooks().packAskShown = nullptr;
}

void StarterPackLayer::follow()
{
    const std::optional<PackAsk>& ask = m_services.packAsk();
    // Another team is another card: the old one leaves as the new comes.
    if (m_dialog && (!ask || m_dialog->ask().id != ask->id)) {
        if (m_leaving)
            m_leaving->deleteLater();
        m_leaving = m_dialog;
        m_dialog = nullptr;
        QPointer<StarterPackDialog> old = m_leaving;
        m_leaving->motion()->leave([this, old] {
            if (!old)
                return;
            old->hide();
            old->deleteLater();
            if (m_leaving == old)
                m_leaving = nullptr;
            followCard();
            update();
        });
    }
    // The keyboard goes back to what had it before the card.
    if (!ask) {
        if (QWidget* before = std::exchange(m_focusBefore, nullptr); before && before->isVisible())
            before->setFocus(Qt::OtherFocusReason);
    }
    if (ask) {
        const bool added = ask->pack && m_services.packAdded(*ask->pack);
        if (!m_dialog) {
            m_dialog = new StarterPackDialog(
                m_context.theme(), [this] { m_services.addPack(); },
                [this] {
                    if (m_dialog)
                        m_services.closePack(m_dialog->ask());
                },
                this);
            // The card hears the window's keys before any layer under it,
            // and those layers hear none while it is up; a connector's
            // consent lies over it and keeps its own.
            new ViewerKeys(viewerLocks(m_context), m_dialog, true, [this, dialog = m_dialog](QKeyEvent& key) {
                const KeyHooks& hooks = m_context.keyHooks();
                if (hooks.consentAsking && hooks.consentAsking())
                    return false;
                return dialog->handleKey(key);
            });
            if (QWidget* focus = QApplication::focusWidget(); focus && !isAncestorOf(focus))
                m_focusBefore = focus;
            m_dialog->setAvailableWidth(width() - 2 * SheetRoom::margin(m_context.theme().look()));
            m_dialog->setAvailableHeight(height() - m_context.theme().look().px(64));
            m_dialog->setAsk(*ask, added);
            connect(m_dialog->motion(), &CardMotion::stepped, this, qOverload<>(&QWidget::update));
            followCard();
            m_dialog->show();
            place();
            m_dialog->motion()->enter(true);
            // No field behind the layer keeps the keyboard.
            m_dialog->setFocus(Qt::OtherFocusReason);
        } else {
            m_dialog->setAsk(*ask, added);
        }
    }
    place();
}

qreal StarterPackLayer::dim() const
{
    if (m_dialog)
        return m_dialog->motion()->shown();
    return m_leaving ? m_leaving->motion()->shown() : 0;
}

QWidget* StarterPackLayer::card() const
{
    return m_dialog;
}

void StarterPackLayer::backdropPressed()
{
    m_services.closePack(m_dialog->ask());
}

void StarterPackLayer::fitCard(QWidget* card, QSize available)
{
    m_dialog->setAvailableWidth(available.width());
    m_dialog->setAvailableHeight(available.height());
    card->adjustSize();
}

} // namespace pelmar

#include "moc_StarterPackLayer.cpp"
