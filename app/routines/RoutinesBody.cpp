#include "app/routines/RoutinesBody.h"

#include "app/routines/PaneRoutineEditor.h"
#include "app/routines/private/Pills.h"
#include "app/routines/private/RoutineMarks.h"
#include "app/state/PaneState.h"
#include "app/ui/Capsule.h"
#include "app/ui/Icons.h"
#include "app/ui/Theme.h"
#include "core/store/AppStore.h"

#include <QFontMetricsF>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace pelmar {

namespace {

// The label ink of the list's buttons, and the text colour on it.
QColor routinesBodyLabelInk(const Look& look)
{
    return look.label();
}

QColor routinesBodyCapsuleText(const Look& look)
{
    return look.onLabel();
}

// The capsule "Create Routine" of the empty state.
class RoutinesBodyCapsule final : public HandButton {
public:
    RoutinesBodyCapsule(Theme& theme, QString title, QWidget* parent) : HandButton(parent), m_theme(theme)
    {
        setText(title);
        setAccessibleName(title);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const Look& look = m_theme.look();
        return QSize(int(std::ceil(QFontMetricsF(look.font(14, QFont::Medium)).horizontalAdvance(text()) + look.pt(32))),
                     look.px(32));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Look& look = m_theme.look();
        p.setPen(Qt::NoPen);
        p.setBrush(routinesBodyLabelInk(look));
        Capsule::draw(p, QRectF(rect()));
        p.setPen(routinesBodyCapsuleText(look));
        p.setFont(look.font(14, QFont::Medium));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    Theme& m_theme;
};

// The empty state's introduction: centred lines 21 points apart, never
// cut, at most 256 points wide.
class RoutinesBodyIntro final : public QWidget {
public:
    RoutinesBodyIntro(Theme& theme, QString text, QWidget* parent) : QWidget(parent), m_theme(theme), m_text(std::move(text))
    {
        setAccessibleName(m_text);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return int(std::ceil(lines(width).size() * lineStep())); }
    QSize sizeHint() const override
    {
        const int width = m_theme.look().px(256);
        return QSize(width, heightForWidth(width));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const Look& look = m_theme.look();
        p.setPen(look.secondaryLabel());
        p.setFont(look.font(15));
        qreal y = 0;
        for (const QString& line : lines(width())) {
            p.drawText(QRectF(0, y, width(), lineStep()), Qt::AlignHCenter | Qt::AlignVCenter, line);
            y += lineStep();
        }
    }

private:
    qreal lineStep() const { return m_theme.look().pt(21); }
    QStringList lines(int width) const
    {
        QStringList out;
        QTextLayout layout(m_text, m_theme.look().font(15));
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        const qreal limit = std::min<qreal>(width, m_theme.look().pt(256));
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max<qreal>(limit, 1));
            out.append(m_text.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return out;
    }

    Theme& m_theme;
    QString m_text;
};

} // namespace

// --- NewRoutineButton -------------------------------------------------------------------

NewRoutineButton::NewRoutineButton(Theme& theme, QWidget* parent) : HandButton(parent), m_theme(theme)
{
    setText(tr("New Routine"));
    setAccessibleName(text());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize NewRoutineButton::sizeHint() const
{
    const Look& look = m_theme.look();
    const qreal width = look.pt(12) + look.pt(5) + QFontMetricsF(look.font(14, QFont::Medium)).horizontalAdvance(text());
    return QSize(int(std::ceil(width)), look.px(22));
}

void NewRoutineButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look& look = m_theme.look();
    p.setOpacity(m_hovering ? 0.65 : 1.0);
    const QColor ink = routinesBodyLabelInk(look);
    const qreal mark = look.pt(12);
    Icons::paint(p, QRectF(0, (height() - mark) / 2, mark, mark).adjusted(1, 1, -1, -1), u"plus", ink);
    p.setPen(ink);
    p.setFont(look.font(14, QFont::Medium));
    p.drawText(QRectF(mark + look.pt(5), 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void NewRoutineButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    HandButton::enterEvent(event);
}

void NewRoutineButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    HandButton::leaveEvent(event);
}

// --- RoutineRow ------------------------------------------------------------------------------

RoutineRow::RoutineRow(Theme& theme, const Routine& routine, QWidget* parent)
    : HandButton(parent), m_theme(theme), m_routine(routine)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const Look& look = theme.look();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(look.px(8), look.px(6), look.px(8), look.px(6));
    row->setSpacing(look.px(8));
    m_icon = new RoutineIcon(theme, routine, this);
    row->addWidget(m_icon);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    m_name = new RoutineLine(theme, routine.name, look.ink(), this);
    m_status = new RoutineLine(theme, routine.statusText(), look.ink(0.6), this);
    lines->addWidget(m_name);
    lines->addWidget(m_status);
    row->addLayout(lines, 1);
    setFixedHeight(look.px(48));
    setRoutine(routine);
}

void RoutineRow::setRoutine(const Routine& routine)
{
    m_routine = routine;
    const Look& look = m_theme.look();
    m_icon->setRoutine(routine);
    m_name->setText(routine.name, look.ink());
    m_status->setText(routine.statusText(), look.ink(0.6));
    setAccessibleName(tr("%1, %2").arg(routine.name, routine.statusText()));
}

QSize RoutineRow::sizeHint() const
{
    return QSize(m_theme.look().px(200), m_theme.look().px(48));
}

void RoutineRow::paintEvent(QPaintEvent*)
{
    if (!m_hovering)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look& look = m_theme.look();
    p.setPen(Qt::NoPen);
    p.setBrush(look.washHover());
    p.drawRoundedRect(QRectF(rect()), look.pt(10), look.pt(10));
}

void RoutineRow::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & ~Qt::KeypadModifier) && !event->isAutoRepeat()) {
        event->accept();
        click();
        return;
    }
    HandButton::keyPressEvent(event);
}

void RoutineRow::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    HandButton::enterEvent(event);
}

void RoutineRow::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    HandButton::leaveEvent(event);
}

// --- RoutinesEmpty ---------------------------------------------------------------------------

RoutinesEmpty::RoutinesEmpty(Theme& theme, QWidget* parent) : QWidget(parent), m_theme(theme)
{
    const Look& look = theme.look();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(look.px(8), look.px(12), look.px(8), 0);
    column->setSpacing(look.px(18));
    auto* tile = new QWidget(this);
    tile->setObjectName(QStringLiteral("routinesTile"));
    tile->setFixedSize(look.px(56), look.px(56));
    column->addWidget(tile, 0, Qt::AlignHCenter);
    auto* intro = new RoutinesBodyIntro(theme, Routine::introText(), this);
    intro->setObjectName(QStringLiteral("routinesIntro"));
    intro->setMaximumWidth(look.px(256));
    column->addWidget(intro, 0, Qt::AlignHCenter);
    m_create = new RoutinesBodyCapsule(theme, tr("Create Routine"), this);
    connect(m_create, &QAbstractButton::clicked, this, &RoutinesEmpty::create);
    column->addWidget(m_create, 0, Qt::AlignHCenter);
}

void RoutinesEmpty::paintEvent(QPaintEvent*)
{
    const QWidget* tile = findChild<QWidget*>(QStringLiteral("routinesTile"));
    if (!tile)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look& look = m_theme.look();
    const QRectF box(tile->geometry());
    p.setPen(Qt::NoPen);
    p.setBrush(look.listTile());
    p.drawRoundedRect(box, look.pt(15), look.pt(15));
    const qreal side = look.pt(26);
    ClockGlyph::stroke(p, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                       routinesBodyLabelInk(look), side / 15);
}

// --- RoutinesBody ----------------------------------------------------------------------------

RoutinesBody::RoutinesBody(AppStore& store, Theme& theme, PaneState& pane, const QString& agentId, QWidget* parent)
    : QWidget(parent), m_store(store), m_theme(theme), m_pane(pane), m_agentId(agentId), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("routinesBody"));
    m_column->setContentsMargins(0, 0, 0, 0);
    store.onRoutinesChanged(this, [this](const QString& id) {
        if (id.isEmpty() || id == m_agentId) {
            refresh();
            takeRequest();
        }
    });
    store.onIsLiveChanged(this, [this] {
        if (m_store.isLive())
            load(this, &m_store, m_agentId, false);
    });
    connect(&pane, &PaneState::routineRequestChanged, this, &RoutinesBody::takeRequest);
    refresh();
    takeRequest();
    load(this, &store, agentId, true);
}

QCoro::Task<> RoutinesBody::load(QPointer<RoutinesBody> body, QPointer<AppStore> store, QString agentId, bool take)
{
    if (!store)
        co_return;
    auto call = store->getAgentAutomations(agentId);
    co_await std::move(call);
    if (body && take)
        body->takeRequest();
}

void RoutinesBody::refresh()
{
    const std::optional<QList<Routine>> routines = m_store.routines(m_agentId);
    const State next = !routines ? State::unloaded : routines->isEmpty() ? State::empty : State::listed;
    if (m_content && next == m_state) {
        // The same state stays in place: a change of one routine must not
        // take the widget from under a press or the pointer.
        if (next == State::listed)
            updateRows(*routines);
        return;
    }
    Theme& theme = m_theme;
    const Look& look = theme.look();
    if (m_content) {
        m_column->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    m_rows.clear();
    m_list = nullptr;
    m_empty = nullptr;
    m_new = nullptr;
    m_state = next;
    if (!routines) {
        m_content = new QWidget(this);
        m_content->setFixedHeight(0);
    } else if (routines->isEmpty()) {
        m_empty = new RoutinesEmpty(theme, this);
        connect(m_empty, &RoutinesEmpty::create, this, &RoutinesBody::openNew);
        m_content = m_empty;
    } else {
        m_content = new QWidget(this);
        auto* column = new QVBoxLayout(m_content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(look.px(6));
        auto* top = new QHBoxLayout;
        top->setContentsMargins(0, 0, 0, 0);
        top->addStretch(1);
        m_new = new NewRoutineButton(theme, m_content);
        connect(m_new, &QAbstractButton::clicked, this, &RoutinesBody::openNew);
        top->addWidget(m_new);
        auto* bar = new QWidget(m_content);
        bar->setFixedHeight(look.px(24));
        bar->setLayout(top);
        column->addWidget(bar);
        m_list = new QVBoxLayout;
        m_list->setSpacing(look.px(2));
        column->addLayout(m_list);
        updateRows(*routines);
    }
    m_column->addWidget(m_content);
}

void RoutinesBody::updateRows(const QList<Routine>& routines)
{
    QHash<QString, RoutineRow*> kept;
    for (RoutineRow* row : std::as_const(m_rows))
        kept.insert(row->routine().id, row);
    QList<RoutineRow*> rows;
    for (const Routine& routine : Routine::enabledFirst(routines)) {
        RoutineRow* row = kept.take(routine.id);
        if (row) {
            if (!(row->routine() == routine))
                row->setRoutine(routine);
        } else {
            row = new RoutineRow(m_theme, routine, m_content);
            connect(row, &QAbstractButton::clicked, this, [this, row] { openRoutine(row->routine()); });
        }
        rows.append(row);
    }
    for (RoutineRow* gone : std::as_const(kept)) {
        m_list->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    if (rows != m_rows) {
        for (RoutineRow* row : std::as_const(rows))
            m_list->removeWidget(row);
        for (RoutineRow* row : std::as_const(rows)) {
            m_list->addWidget(row);
            row->show();
        }
    }
    m_rows = rows;
}

void RoutinesBody::openNew()
{
    PaneRoutineEditor::open(m_pane, m_agentId, std::nullopt);
}

void RoutinesBody::openRoutine(const Routine& routine)
{
    PaneRoutineEditor::open(m_pane, m_agentId, routine);
}

void RoutinesBody::takeRequest()
{
    PaneState& pane = m_pane;
    const std::optional<QString> request = pane.routineRequest();
    if (!request)
        return;
    // A routine chosen from another chat is asked for just before that
    // chat is shown: the list of the chat still shown leaves it for the
    // list of the routine's own.
    if (pane.request() && pane.request()->agentId != m_agentId)
        return;
    const std::optional<QList<Routine>> routines = m_store.routines(m_agentId);
    if (!routines)
        return;
    pane.setRoutineRequest(std::nullopt);
    for (const Routine& routine : *routines) {
        if (routine.id == *request) {
            openRoutine(routine);
            return;
        }
    }
}

} // namespace pelmar

#include "moc_RoutinesBody.cpp"
