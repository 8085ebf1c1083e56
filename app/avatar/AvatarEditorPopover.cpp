#include "app/avatar/AvatarEditorPopover.h"

#include "app/avatar/private/EditorButtons.h"
#include "app/avatar/private/FacesTab.h"
#include "app/avatar/private/GenerateTab.h"
#include "app/avatar/private/UploadTab.h"
#include "app/ui/Look.h"
#include "app/ui/Shadows.h"
#include "app/ui/Theme.h"
#include "core/agents/AvatarEditorWords.h"
#include "core/store/AppStore.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace pelmar {

// --- EditorPasteKeys -------------------------------------------------------------------

EditorPasteKeys::EditorPasteKeys(std::shared_ptr<AvatarEditorModel> model, QWidget* view,
                                 std::function<QWidget*()> mainWindow)
    : QObject(view), m_model(std::move(model)), m_view(view), m_mainWindow(std::move(mainWindow))
{
    qApp->installEventFilter(this);
}

EditorPasteKeys::~EditorPasteKeys()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool EditorPasteKeys::isTextField(const QWidget* widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    return false;
}

bool EditorPasteKeys::pastes(QObject* receiver, const QKeyEvent& key) const
{
    if (!m_view || !m_view->isVisible() || !m_model)
        return false;
    auto* widget = qobject_cast<QWidget*>(receiver);
    QWidget* window = m_view->window();
    if (!widget || widget->window() != window)
        return false;
    if (m_mainWindow && window == m_mainWindow())
        return false;
    const Qt::KeyboardModifiers held =
        key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held != Qt::ControlModifier || key.key() != Qt::Key_V)
        return false;
    return !isTextField(widget) && !isTextField(QApplication::focusWidget());
}

bool EditorPasteKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && pastes(watched, *static_cast<QKeyEvent*>(event))) {
        m_model->paste();
        return true;
    }
    return false;
}

// --- AvatarEditorPopover ---------------------------------------------------------------

AvatarEditorPopover::AvatarEditorPopover(AppStore& store, Theme& theme, std::function<QWidget*()> mainWindow,
                                         Agent agent, std::shared_ptr<AvatarEditorModel> model, bool chrome,
                                         std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_store(store), m_theme(theme), m_agent(std::move(agent)), m_model(std::move(model)), m_chrome(chrome),
      m_close(std::move(close))
{
    setObjectName(QStringLiteral("avatarEditor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    auto* tabs = new QHBoxLayout;
    const auto addTab = [this, &theme, tabs](AvatarEditorModel::Tab tab, const QString& title) {
        auto* button = new EditorTabButton(theme, title, this);
        tabs->addWidget(button);
        m_tabs.append(button);
        m_tabKinds.append(tab);
        connect(button, &QAbstractButton::clicked, this, [this, tab] { m_model->select(tab); });
    };
    if (!m_agent.isGroup)
        addTab(AvatarEditorModel::Tab::faces, AvatarEditorWords::facesTab());
    addTab(AvatarEditorModel::Tab::generate, AvatarEditorWords::generateTab());
    addTab(AvatarEditorModel::Tab::upload, AvatarEditorWords::uploadTab());
    tabs->addStretch(1);
    header->addLayout(tabs, 1);
    m_reset = new EditorResetButton(theme, this);
    m_reset->setObjectName(QStringLiteral("reset"));
    header->addWidget(m_reset);
    column->addLayout(header);

    m_hairline = new QWidget(this);
    m_hairline->setAutoFillBackground(true);
    column->addWidget(m_hairline);

    m_bodyBox = new QWidget(this);
    m_body = new QVBoxLayout(m_bodyBox);
    m_body->setAlignment(Qt::AlignTop);
    m_error = new QLabel(m_bodyBox);
    m_error->setObjectName(QStringLiteral("editorError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_error->hide();
    column->addWidget(m_bodyBox);

    if (m_chrome) {
        Shadows::attach(this, 24, QPointF(0, 8), Look::grey(20, 0.09));
    }

    connect(m_reset, &QAbstractButton::clicked, this, [this] { m_model->resetFace(m_store, m_store); });
    connect(m_model.get(), &AvatarEditorModel::tabChanged, this, [this] {
        refreshHeader();
        buildContent();
    });
    connect(m_model.get(), &AvatarEditorModel::savingChanged, this, &AvatarEditorPopover::refreshHeader);
    connect(m_model.get(), &AvatarEditorModel::errorChanged, this, &AvatarEditorPopover::refreshError);
    connect(m_model.get(), &AvatarEditorModel::draftChanged, this, [this] {
        refreshHeader();
        if (FacesTab* faces = facesTab())
            faces->setAgent(shownAgent());
    });
    m_store.onAgentChanged(this, [this](const QString& id) { followAgent(id); });
    m_store.onAgentsChanged(this, [this] { followAgent(m_agent.id); });

    m_pasteKeys = new EditorPasteKeys(m_model, this, std::move(mainWindow));

    followLook(theme, this, [this, header, tabs](const Look& look) {
        header->setContentsMargins(look.px(8), look.px(8), look.px(8), look.px(8));
        header->setSpacing(look.px(8));
        tabs->setSpacing(look.px(2));
        m_hairline->setFixedHeight(std::max(1, look.px(0.5)));
        QPalette palette = m_hairline->palette();
        palette.setColor(QPalette::Window, EditorColours::ink(look, 0.1));
        m_hairline->setPalette(palette);
        m_body->setContentsMargins(look.px(12), look.px(12), look.px(12), look.px(12));
        m_body->setSpacing(look.px(12));
        m_bodyBox->setMinimumHeight(look.px(240));
        m_error->setFont(look.font(12));
        setInk(m_error, look.danger());
        setFixedWidth(look.px(m_cardWidth));
        update();
    });
    refreshHeader();
    buildContent();
    refreshError();
}

AvatarEditorPopover::~AvatarEditorPopover() = default;

void AvatarEditorPopover::setCardWidth(double points)
{
    m_cardWidth = points;
    setFixedWidth(m_theme.look().px(points));
}

Agent AvatarEditorPopover::shownAgent() const
{
    if (m_model->draft())
        return m_model->draft()->previewAgent(m_store.agents());
    return m_agent;
}

std::optional<QString> AvatarEditorPopover::resetTitle() const
{
    if (m_model->draft())
        return AvatarEditorWords::resetFaceForDraft(*m_model->draft());
    return AvatarEditorWords::resetFaceForAgent(m_agent);
}

EditorTabButton* AvatarEditorPopover::tabButton(AvatarEditorModel::Tab tab) const
{
    const qsizetype at = m_tabKinds.indexOf(tab);
    return at < 0 ? nullptr : m_tabs.at(at);
}

FacesTab* AvatarEditorPopover::facesTab() const
{
    return qobject_cast<FacesTab*>(m_content);
}

GenerateTab* AvatarEditorPopover::generateTab() const
{
    return qobject_cast<GenerateTab*>(m_content);
}

UploadTab* AvatarEditorPopover::uploadTab() const
{
    return qobject_cast<UploadTab*>(m_content);
}

void AvatarEditorPopover::followAgent(const QString& id)
{
    if (m_model->draft() || id != m_agent.id || id.isEmpty())
        return;
    const Agent* now = m_store.agent(id);
    if (!now)
        return;
    m_agent = *now;
    refreshHeader();
    if (FacesTab* faces = facesTab())
        faces->setAgent(m_agent);
}

void AvatarEditorPopover::buildContent()
{
    if (m_content) {
        m_body->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    Theme& theme = m_theme;
    AppStore& store = m_store;
    switch (m_model->tab()) {
    case AvatarEditorModel::Tab::faces:
        m_content = new FacesTab(theme, store, store, m_model, shownAgent(), m_bodyBox);
        break;
    case AvatarEditorModel::Tab::generate:
        m_content = new GenerateTab(theme, store, m_model, m_close, m_bodyBox);
        break;
    case AvatarEditorModel::Tab::upload:
        m_content = new UploadTab(theme, store, m_model, m_close, m_bodyBox);
        break;
    }
    m_body->insertWidget(0, m_content);
    m_body->removeWidget(m_error);
    m_body->addWidget(m_error);
    m_content->show();
    fitWindow();
}

void AvatarEditorPopover::fitWindow()
{
    // The card grows and shrinks with its content; so does the popup that
    // holds it.
    adjustSize();
    if (QWidget* top = window(); top && top != this && (top->windowFlags() & Qt::Popup) == Qt::Popup)
        top->adjustSize();
}

void AvatarEditorPopover::refreshHeader()
{
    for (qsizetype i = 0; i < m_tabs.size(); ++i)
        m_tabs[i]->setChosen(m_model->tab() == m_tabKinds[i]);
    const std::optional<QString> title = resetTitle();
    m_reset->setVisible(title.has_value());
    m_reset->setToolTip(title.value_or(QString()));
    m_reset->setAccessibleName(title.value_or(QString()));
    m_reset->setEnabled(!m_model->saving());
}

void AvatarEditorPopover::refreshError()
{
    m_error->setVisible(m_model->error().has_value());
    m_error->setText(m_model->error().value_or(QString()));
    fitWindow();
}

void AvatarEditorPopover::paintEvent(QPaintEvent*)
{
    if (!m_chrome)
        return;
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = look.pt(16);
    const qreal half = look.pt(0.25);
    painter.setBrush(look.panelFill());
    painter.setPen(QPen(EditorColours::ink(look, 0.1), look.pt(0.5)));
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), radius, radius);
}


} // namespace pelmar

#include "moc_AvatarEditorPopover.cpp"
