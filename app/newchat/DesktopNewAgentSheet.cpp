#include "app/newchat/DesktopNewAgentSheet.h"

#include "app/kit/AgentMark.h"
#include "app/state/NewChatState.h"
#include "app/state/PaneState.h"
#include "app/state/Pictures.h"
#include "app/state/WindowState.h"
#include "app/ui/Capsule.h"
#include "app/ui/Controls.h"
#include "app/ui/PopoverPlace.h"
#include "app/ui/ProminentButton.h"
#include "app/ui/Theme.h"
#include "app/ui/WindowSheet.h"
#include "core/agents/Agent.h"
#include "core/base/Detach.h"
#include "core/base/Graphemes.h"
#include "core/store/AppStore.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pelmar {

struct NewAgentSheetTasks {
    static QCoro::Task<> create(QPointer<DesktopNewAgentSheet> sheet, QPointer<AppStore> store, QString name,
                                AgentDraft draft)
    {
        std::optional<QString> id;
        if (store) {
            try {
                QCoro::Task<std::optional<QString>> creation = store->createAgentFromDraft(name, draft);
                id = co_await std::move(creation);
            } catch (...) {
                id.reset();
            }
        }
        if (sheet)
            sheet->finishCreate(id);
    }
};

namespace {

// The sheet's card grey and its ground.
QColor newAgentSheetCardFill(const Look& look)
{
    return look.plateFill();
}

QColor newAgentSheetGround(const Look& look)
{
    return look.sheetFill();
}

// The big picture: the draft's own picture, else its face.
class NewAgentSheetPicture final : public HandButton {
public:
    NewAgentSheetPicture(AppStore& store, Theme& theme, const AgentDraft& draft, QWidget* parent)
        : HandButton(parent), m_store(store), m_theme(theme), m_draft(draft)
    {
        setObjectName(QStringLiteral("newAgentPicture"));
        setAccessibleName(DesktopNewAgentSheet::tr("Edit agent avatar"));
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override
    {
        const int side = m_theme.look().px(120);
        return {side, side};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const qreal side = std::min(width(), height());
        const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
        QImage own;
        if (m_draft.picture)
            own = Pictures::decode(*m_draft.picture, Pictures::Decoding{}).value_or(QImage());
        if (!own.isNull()) {
            QPainterPath clip;
            clip.addEllipse(circle);
            painter.setClipPath(clip);
            const QSizeF fill = QSizeF(own.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(QRectF(circle.center().x() - fill.width() / 2, circle.center().y() - fill.height() / 2,
                                     fill.width(), fill.height()),
                              own);
            return;
        }
        const QList<Agent>& roster = m_store.agents();
        AgentMark::paint(painter, circle, m_draft.previewAgent(roster), roster, look);
    }

private:
    AppStore& m_store;
    Theme& m_theme;
    const AgentDraft& m_draft;
};

// The "Edit" pill under the picture.
class NewAgentSheetPill final : public HandButton {
public:
    NewAgentSheetPill(Theme& theme, QWidget* parent) : HandButton(parent), m_theme(theme)
    {
        setObjectName(QStringLiteral("newAgentEdit"));
        setText(DesktopNewAgentSheet::tr("Edit"));
        setAccessibleName(DesktopNewAgentSheet::tr("Edit agent avatar"));
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override
    {
        const Look& look = m_theme.look();
        const QFontMetricsF metrics(look.font(13, QFont::Medium));
        return {int(std::ceil(metrics.horizontalAdvance(text()) + look.pt(28))), look.px(28)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        Capsule::add(capsule, QRectF(rect()));
        painter.fillPath(capsule, newAgentSheetCardFill(look));
        painter.setFont(look.font(13, QFont::Medium));
        painter.setPen(look.ink());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    Theme& m_theme;
};

// One row of the fields card: a click anywhere in it focuses its field.
class NewAgentSheetRow final : public QWidget {
public:
    NewAgentSheetRow(QLineEdit* field, bool divided, Theme& theme, QWidget* parent)
        : QWidget(parent), m_field(field), m_divided(divided), m_theme(theme)
    {
        auto* layout = new QHBoxLayout(this);
        layout->addWidget(field);
        setCursor(Qt::IBeamCursor);
    }
    void applyLook(const Look& look)
    {
        layout()->setContentsMargins(look.px(18), 0, look.px(18), 0);
        setMinimumHeight(look.px(56));
        update();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        m_field->setFocus(Qt::MouseFocusReason);
        event->accept();
    }
    void paintEvent(QPaintEvent*) override
    {
        if (!m_divided)
            return;
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.fillRect(QRectF(look.pt(18), 0, width() - look.pt(18), look.pt(0.5)), look.ink(0.12));
    }

private:
    QLineEdit* m_field;
    bool m_divided;
    Theme& m_theme;
};

// The rounded card that holds the two rows.
class NewAgentSheetCard final : public QWidget {
public:
    NewAgentSheetCard(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), look.pt(16), look.pt(16));
        painter.fillPath(shape, newAgentSheetCardFill(look));
    }

private:
    Theme& m_theme;
};

QLineEdit* newAgentSheetField(const QString& label, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setFrame(false);
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    return field;
}

} // namespace

DesktopNewAgentSheet::DesktopNewAgentSheet(AppStore& store, Theme& theme, QWidget* parent)
    : QDialog(parent), m_store(store), m_theme(theme)
{
    setObjectName(QStringLiteral("newAgentSheet"));
    setWindowTitle(tr("New Agent"));
    setAccessibleName(tr("New Agent"));
    // A sheet of its window, not a window of its own: a press in the window
    // closes it, unless it is busy or the avatar editor is open.
    setWindowModality(Qt::NonModal);
    new WindowSheet(this, [this] {
        if (!m_busy && !editingAvatar())
            reject();
    });
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_close = new GlassDiscButton(theme, QStringLiteral("xmark"), tr("Close"), 32, false, this);
    m_close->setObjectName(QStringLiteral("newAgentClose"));
    m_close->setToolTip(tr("Close"));
    m_close->setFocusPolicy(Qt::TabFocus);
    connect(m_close, &QAbstractButton::clicked, this, &DesktopNewAgentSheet::reject);
    m_heading = new QLabel(tr("New Agent"), this);
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setAccessibleName(tr("New Agent"));

    m_picture = new NewAgentSheetPicture(store, theme, m_draft, this);
    m_edit = new NewAgentSheetPill(theme, this);
    connect(m_picture, &QAbstractButton::clicked, this, &DesktopNewAgentSheet::openAvatarEditor);
    connect(m_edit, &QAbstractButton::clicked, this, &DesktopNewAgentSheet::openAvatarEditor);

    m_card = new NewAgentSheetCard(theme, this);
    m_name = newAgentSheetField(tr("Name"), m_card);
    m_name->setObjectName(QStringLiteral("newAgentName"));
    m_title = newAgentSheetField(tr("Title"), m_card);
    m_title->setObjectName(QStringLiteral("newAgentTitle"));
    auto* nameRow = new NewAgentSheetRow(m_name, false, theme, m_card);
    auto* titleRow = new NewAgentSheetRow(m_title, true, theme, m_card);
    auto* cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);
    cardLayout->addWidget(nameRow);
    cardLayout->addWidget(titleRow);
    m_name->installEventFilter(this);
    m_title->installEventFilter(this);
    connect(m_name, &QLineEdit::textChanged, this, &DesktopNewAgentSheet::nameChanged);
    connect(m_title, &QLineEdit::textChanged, this, &DesktopNewAgentSheet::titleChanged);

    m_footer = new QLabel(tr("Couldn’t create the agent. Try again."), this);
    m_footer->setObjectName(QStringLiteral("newAgentFailure"));
    m_footer->setWordWrap(true);
    m_footer->setTextFormat(Qt::PlainText);
    m_footer->hide();

    m_create = new ProminentButton(theme, tr("Create"), this);
    m_create->setDefault(true);
    m_create->setAutoDefault(true);
    connect(m_create, &QAbstractButton::clicked, this, &DesktopNewAgentSheet::create);

    m_popover = new QFrame(this, Qt::Popup);
    m_popover->setObjectName(QStringLiteral("newAgentAvatarPopover"));
    m_popover->installEventFilter(this);
    auto* popoverLayout = new QVBoxLayout(m_popover);
    popoverLayout->setContentsMargins(4, 4, 4, 4);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    auto* header = new QGridLayout;
    header->addWidget(m_heading, 0, 0, Qt::AlignCenter);
    header->addWidget(m_close, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    column->addLayout(header);
    auto* body = new QVBoxLayout;
    body->setObjectName(QStringLiteral("body"));
    auto* avatar = new QVBoxLayout;
    avatar->addWidget(m_picture, 0, Qt::AlignHCenter);
    avatar->addWidget(m_edit, 0, Qt::AlignHCenter);
    body->addLayout(avatar);
    auto* fields = new QVBoxLayout;
    fields->addWidget(m_card);
    fields->addWidget(m_footer);
    body->addLayout(fields);
    column->addLayout(body);
    auto* createRow = new QHBoxLayout;
    createRow->addWidget(m_create);
    column->addLayout(createRow);

    followLook(theme, this, [this](const Look&) { applyLook(); });

    // On showing: the face follows the (empty) name; the Name field has the
    // keyboard.
    m_draft.matchFaceToName(store.agents());
    refreshCreate();
    m_edit->setVisible(false);
}

DesktopNewAgentSheet::~DesktopNewAgentSheet() = default;

void DesktopNewAgentSheet::setEditorMaker(EditorMaker maker)
{
    m_editorMaker = std::move(maker);
    m_edit->setVisible(bool(m_editorMaker));
}

bool DesktopNewAgentSheet::editingAvatar() const
{
    return m_popover->isVisible();
}

void DesktopNewAgentSheet::applyLook()
{
    const Look& look = m_theme.look();
    setFixedWidth(look.px(sheetWidth));
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->setContentsMargins(0, 0, 0, 0);
    if (auto* header = column->itemAt(0)->layout())
        header->setContentsMargins(look.px(16), look.px(16), look.px(16), look.px(8));
    if (auto* body = column->itemAt(1)->layout()) {
        body->setContentsMargins(look.px(32), look.px(8), look.px(32), 0);
        body->setSpacing(look.px(24));
        if (auto* avatar = body->itemAt(0)->layout())
            avatar->setSpacing(look.px(12));
        if (auto* fields = body->itemAt(1)->layout())
            fields->setSpacing(look.px(6));
    }
    if (auto* createRow = column->itemAt(2)->layout())
        createRow->setContentsMargins(look.px(32), look.px(28), look.px(32), look.px(24));
    m_create->setFixedHeight(look.px(36));

    QFont heading = look.font(17, QFont::Medium);
    m_heading->setFont(heading);
    QPalette palette = m_heading->palette();
    palette.setColor(QPalette::WindowText, look.ink());
    m_heading->setPalette(palette);
    for (QLineEdit* field : {m_name, m_title}) {
        field->setFont(look.font(13));
        QPalette p = field->palette();
        p.setColor(QPalette::Text, look.ink());
        p.setColor(QPalette::PlaceholderText, look.ink(0.4));
        p.setColor(QPalette::Base, Qt::transparent);
        p.setColor(QPalette::Highlight, look.accentFill());
        field->setPalette(p);
        if (auto* row = dynamic_cast<NewAgentSheetRow*>(field->parentWidget()))
            row->applyLook(look);
    }
    m_footer->setFont(look.font(12));
    QPalette footer = m_footer->palette();
    footer.setColor(QPalette::WindowText, look.danger());
    m_footer->setPalette(footer);
    m_footer->setContentsMargins(look.px(8), 0, look.px(8), 0);
    m_picture->setFixedSize(m_picture->sizeHint());
    m_edit->setFixedSize(m_edit->sizeHint());
    m_popover->setStyleSheet(QString());
    QPalette pop = m_popover->palette();
    pop.setColor(QPalette::Window, newAgentSheetGround(look));
    m_popover->setPalette(pop);
    m_popover->setAutoFillBackground(true);
    update();
}

void DesktopNewAgentSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), newAgentSheetGround(m_theme.look()));
}

void DesktopNewAgentSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_name->setFocus(Qt::OtherFocusReason);
}

void DesktopNewAgentSheet::nameChanged(const QString& text)
{
    if (Graphemes::count(text) > maxCharacters) {
        m_name->setText(Graphemes::prefix(text, maxCharacters).toString());
        return;
    }
    m_draft.name = text.simplified();
    m_draft.matchFaceToName(m_store.agents());
    refreshCreate();
    m_picture->update();
}

void DesktopNewAgentSheet::titleChanged(const QString& text)
{
    if (Graphemes::count(text) > maxCharacters) {
        m_title->setText(Graphemes::prefix(text, maxCharacters).toString());
        return;
    }
    m_draft.title = text.simplified();
}

void DesktopNewAgentSheet::refreshCreate()
{
    m_create->setEnabled(!m_name->text().simplified().isEmpty());
    m_close->setEnabled(!m_busy);
}

void DesktopNewAgentSheet::create()
{
    const QString name = m_name->text().simplified();
    if (name.isEmpty() || m_busy)
        return;
    m_busy = true;
    m_failed = false;
    m_footer->hide();
    m_create->setBusy(true);
    refreshCreate();
    runDetached(NewAgentSheetTasks::create(this, &m_store, name, m_draft));
}

void DesktopNewAgentSheet::finishCreate(const std::optional<QString>& id)
{
    m_busy = false;
    m_create->setBusy(false);
    refreshCreate();
    if (id) {
        done(QDialog::Accepted);
        Q_EMIT created(*id);
        return;
    }
    QApplication::beep();
    m_failed = true;
    m_footer->show();
}

void DesktopNewAgentSheet::openAvatarEditor()
{
    // No text field keeps the keyboard while the editor is up.
    if (QWidget* focus = QApplication::focusWidget(); focus == m_name || focus == m_title)
        focus->clearFocus();
    setFocus(Qt::OtherFocusReason);
    if (!m_editorMaker)
        return;
    if (!m_editor) {
        QPointer<QFrame> popover(m_popover);
        m_editor = m_editorMaker(m_draft, m_popover, [popover] {
            if (popover)
                popover->hide();
        });
        if (m_editor)
            m_popover->layout()->addWidget(m_editor);
    }
    const Look& look = m_theme.look();
    m_popover->setFixedWidth(look.px(294 + 8));
    m_popover->adjustSize();
    // Under the picture, centred on it; above it, or moved in, where the
    // window has no room.
    const QRect picture(m_picture->mapToGlobal(QPoint(0, 0)), m_picture->size());
    m_popover->move(PopoverPlace::place({m_popover->size(), picture, PopoverPlace::Side::below,
                                         PopoverPlace::Align::centre, look.px(6)},
                                        *m_picture));
    m_popover->show();
}

void DesktopNewAgentSheet::reject()
{
    if (m_busy)
        return;
    QDialog::reject();
}

bool DesktopNewAgentSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_popover && event->type() == QEvent::Hide) {
        m_picture->update();
        return false;
    }
    if ((watched == m_name || watched == m_title) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (watched == m_name)
                m_title->setFocus(Qt::TabFocusReason);
            else
                create();
            return true;
        }
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

void presentNewAgentSheets(NewAgentSheetParts parts, QWidget* host, DesktopNewAgentSheet::EditorMaker editorMaker)
{
    auto sheet = std::make_shared<QPointer<DesktopNewAgentSheet>>();
    auto follow = [parts, host, sheet, editorMaker = std::move(editorMaker)] {
        NewChatState& state = parts.newChat;
        if (!state.newAgent()) {
            if (*sheet)
                (*sheet)->done(QDialog::Rejected);
            return;
        }
        if (*sheet || !host->window())
            return;
        auto* made = new DesktopNewAgentSheet(parts.store, parts.theme, host->window());
        made->setEditorMaker(editorMaker);
        *sheet = made;
        QObject::connect(made, &QDialog::finished, host, [&newChat = parts.newChat, made] {
            made->deleteLater();
            newChat.setNewAgent(false);
        });
        QObject::connect(made, &DesktopNewAgentSheet::created, host, [parts](const QString& id) {
            parts.pane.close(parts.layout);
            parts.window.select(id, parts.store);
            parts.window.countOpened();
        });
        made->show();
    };
    QObject::connect(&parts.newChat, &NewChatState::newAgentChanged, host, follow);
    if (parts.newChat.newAgent())
        follow();
}

} // namespace pelmar

#include "moc_DesktopNewAgentSheet.cpp"
