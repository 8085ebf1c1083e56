#include "app/avatar/private/FacesTab.h"

#include "app/avatar/AvatarEditorModel.h"
#include "app/avatar/private/EditorButtons.h"
#include "app/avatar/private/VoicePicker.h"
#include "app/kit/AgentMark.h"
#include "app/kit/AgentPictureCache.h"
#include "app/ui/AccessibleRoles.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/agents/AgentFaces.h"
#include "core/agents/AgentPictureSource.h"
#include "core/agents/AvatarEditorWords.h"
#include "core/store/AgentRoster.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace pelmar {

// --- FaceCell --------------------------------------------------------------------------

FaceCell::FaceCell(Theme& theme, AgentFace face, bool chosen, QWidget* parent)
    : HandButton(parent), m_theme(theme), m_face(std::move(face)), m_chosen(chosen)
{
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(m_face.gender == u"female" ? tr("A woman's face") : tr("A man's face"));
    AccessibleRoles::markChosen(this, m_chosen);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followLook(theme, this, [this](const Look&) {
        updateGeometry();
        update();
    });
}

QSize FaceCell::sizeHint() const
{
    const int side = m_theme.look().px(44);
    return QSize(side, side);
}

bool FaceCell::hitButton(const QPoint& pos) const
{
    const QPointF centre = QRectF(rect()).center();
    const double radius = std::min(width(), height()) / 2.0;
    const QPointF d = QPointF(pos) - centre;
    return d.x() * d.x() + d.y() * d.y() <= radius * radius;
}

void FaceCell::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const QRectF square(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    const double line = m_chosen ? look.pt(2) : look.pt(1);
    QColor ring = Qt::transparent;
    if (m_chosen)
        ring = EditorColours::ink(look, 0.55);
    else if (m_hovering)
        ring = EditorColours::ink(look, 0.15);
    if (ring.alpha() > 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring, line, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawEllipse(square.adjusted(line / 2, line / 2, -line / 2, -line / 2));
    }
    const double picture = look.pt(36);
    const AgentPictureSource source(m_face);
    AgentPicture::paint(painter,
                        QRectF(square.center() - QPointF(picture / 2, picture / 2), QSizeF(picture, picture)),
                        AgentPictureCache::image(source), source.key(), look);
}

void FaceCell::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    HandButton::enterEvent(event);
}

void FaceCell::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    HandButton::leaveEvent(event);
}

// --- FacesTab --------------------------------------------------------------------------

QString FacesTab::filterGender(const Agent& agent, const std::optional<QString>& chosen)
{
    if (chosen)
        return *chosen;
    return AvatarEditorWords::facesGender(agent);
}

QList<AgentFace> FacesTab::faces(const Agent& agent, const QString& gender, const QList<Agent>& roster)
{
    QList<AgentFace> list;
    const std::optional<Agent> chief = Agent::chiefOfStaff(roster);
    if (chief && chief->id == agent.id) {
        if (std::optional<AgentFace> builtIn = AgentFaces::builtInFace(); builtIn && builtIn->gender == gender)
            list.append(*builtIn);
    }
    for (const AgentFace& face : AgentFaces::pickable()) {
        if (face.gender == gender)
            list.append(face);
    }
    return list;
}

QList<QList<AgentFace>> FacesTab::rows(const QList<AgentFace>& faces)
{
    QList<QList<AgentFace>> rows;
    for (qsizetype i = 0; i < faces.size(); i += perRow)
        rows.append(faces.mid(i, perRow));
    return rows;
}

FacesTab::FacesTab(Theme& theme, AgentEditing& edits, const AgentRoster& roster,
                   std::shared_ptr<AvatarEditorModel> model, Agent agent, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_edits(edits), m_roster(roster), m_model(std::move(model)),
      m_agent(std::move(agent))
{
    setObjectName(QStringLiteral("facesTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    auto* genders = new QHBoxLayout;
    m_woman = new EditorTabButton(theme, AvatarEditorWords::woman(), this);
    m_man = new EditorTabButton(theme, AvatarEditorWords::man(), this);
    genders->addWidget(m_woman);
    genders->addWidget(m_man);
    genders->addStretch(1);
    header->addLayout(genders, 1);
    m_shuffle = new EditorButton(theme, AvatarEditorWords::shuffle(), false, false, this);
    m_shuffle->setObjectName(QStringLiteral("shuffle"));
    header->addWidget(m_shuffle);
    column->addLayout(header);

    m_grid = new QWidget(this);
    m_grid->setAccessibleName(tr("Faces"));
    m_gridLayout = new QVBoxLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_grid);

    m_voices = new VoicePicker(theme, edits, roster, m_model, m_agent, this);
    column->addWidget(m_voices);

    connect(m_woman, &QAbstractButton::clicked, this, [this] { m_model->setGender(QStringLiteral("female")); });
    connect(m_man, &QAbstractButton::clicked, this, [this] { m_model->setGender(QStringLiteral("male")); });
    connect(m_shuffle, &QAbstractButton::clicked, this, [this] {
        m_model->shuffleFace(filterGender(m_agent, m_model->gender()), m_edits, m_roster);
    });
    connect(m_model.get(), &AvatarEditorModel::genderChanged, this, &FacesTab::rebuild);
    connect(m_model.get(), &AvatarEditorModel::savingChanged, this, &FacesTab::refreshEnabled);
    followLook(theme, this, [this, column, header, genders](const Look& look) {
        column->setSpacing(look.px(12));
        header->setSpacing(look.px(8));
        genders->setSpacing(look.px(2));
        m_gridLayout->setSpacing(look.px(8));
        for (QHBoxLayout* row : m_rows)
            row->setSpacing(look.px(8));
        m_voices->setContentsMargins(0, look.px(6), 0, 0);
    });
    rebuild();
}

FacesTab::~FacesTab() = default;

void FacesTab::setAgent(const Agent& agent)
{
    m_agent = agent;
    m_voices->setAgent(agent);
    rebuild();
}

QList<int> FacesTab::rowCounts() const
{
    QList<int> counts;
    for (QHBoxLayout* row : m_rows)
        counts.append(row->count() - 2);
    return counts;
}

void FacesTab::rebuild()
{
    const QString gender = filterGender(m_agent, m_model->gender());
    m_woman->setChosen(gender == u"female");
    m_man->setChosen(gender == u"male");
    const std::optional<AgentFace> current = AgentFaces::faceWithVersion(m_agent.avatarVersion);

    qDeleteAll(m_cells);
    m_cells.clear();
    for (QHBoxLayout* row : m_rows) {
        m_gridLayout->removeItem(row);
        delete row;
    }
    m_rows.clear();
    const Look& look = m_theme.look();
    for (const QList<AgentFace>& faces : rows(faces(m_agent, gender, m_roster.agents()))) {
        auto* row = new QHBoxLayout;
        row->setSpacing(look.px(8));
        row->addStretch(1);
        for (const AgentFace& face : faces) {
            auto* cell = new FaceCell(m_theme, face, current && *current == face, m_grid);
            connect(cell, &QAbstractButton::clicked, this,
                    [this, face] { m_model->pickFace(face, m_edits, m_roster); });
            row->addWidget(cell);
            m_cells.append(cell);
        }
        row->addStretch(1);
        m_gridLayout->addLayout(row);
        m_rows.append(row);
    }
    refreshEnabled();
}

void FacesTab::refreshEnabled()
{
    const bool saving = m_model->saving();
    m_shuffle->setEnabled(!saving);
    for (FaceCell* cell : m_cells)
        cell->setEnabled(!saving);
}

} // namespace pelmar

#include "private/moc_FacesTab.cpp"
