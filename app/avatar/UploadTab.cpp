#include "app/avatar/private/UploadTab.h"

#include "app/avatar/AvatarEditorModel.h"
#include "app/avatar/private/EditorButtons.h"
#include "app/ui/Look.h"
#include "app/ui/PlainTip.h"
#include "app/ui/Theme.h"
#include "core/agents/AvatarEditorWords.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace pelmar {

namespace {

// The slider works in hundredths of a zoom step.
constexpr int uploadTabSliderScale = 100;

// The drop zone's frame: dashed, lit while a file is dragged over it.
class UploadDropZone final : public QWidget {
public:
    UploadDropZone(Theme& theme, std::shared_ptr<AvatarEditorModel> model, QWidget* parent)
        : QWidget(parent), m_theme(theme), m_model(std::move(model))
    {
        setObjectName(QStringLiteral("dropZone"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Look& look = m_theme.look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool over = m_model->dragOver();
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = look.pt(10);
        if (over) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(EditorColours::shade(look));
            painter.drawRoundedRect(box, radius, radius);
        }
        QPen pen(over ? look.info() : EditorColours::ink(look, 0.15), 1, Qt::CustomDashLine, Qt::FlatCap,
                 Qt::MiterJoin);
        pen.setDashPattern({look.pt(4), look.pt(3)});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, radius, radius);
    }

private:
    Theme& m_theme;
    std::shared_ptr<AvatarEditorModel> m_model;
};

QLabel* uploadTabLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// The first local file a drag carries, if any.
std::optional<QString> uploadTabFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return std::nullopt;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

// --- CropCircle ------------------------------------------------------------------------

CropCircle::CropCircle(Theme& theme, std::shared_ptr<AvatarEditorModel> model, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_model(std::move(model))
{
    setObjectName(QStringLiteral("cropCircle"));
    setAccessibleName(tr("Drag to reposition"));
    setCursor(Qt::OpenHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followLook(theme, this, [this](const Look& look) { setFixedSize(look.px(AvatarCrop::previewSide), look.px(AvatarCrop::previewSide)); });
}

QSize CropCircle::sizeHint() const
{
    const int side = m_theme.look().px(AvatarCrop::previewSide);
    return QSize(side, side);
}

bool CropCircle::inCircle(const QPointF& point) const
{
    const QPointF d = point - QRectF(rect()).center();
    const double radius = width() / 2.0;
    return d.x() * d.x() + d.y() * d.y() <= radius * radius;
}

void CropCircle::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath round;
    round.addEllipse(QRectF(rect()));
    painter.setClipPath(round);
    painter.fillRect(rect(), EditorColours::shade(look));
    if (const auto& candidate = m_model->candidate()) {
        const AvatarCrop::Rect frame = candidate->crop.previewFrame();
        painter.drawImage(QRectF(look.pt(frame.x), look.pt(frame.y), look.pt(frame.width), look.pt(frame.height)),
                          candidate->image);
    }
    painter.setClipping(false);
    const qreal half = look.pt(0.25);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(EditorColours::ink(look, 0.05), look.pt(0.5)));
    painter.drawEllipse(QRectF(rect()).adjusted(half, half, -half, -half));
}

void CropCircle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !inCircle(event->position()) || !m_model->candidate()) {
        event->ignore();
        return;
    }
    m_dragStart = m_model->candidate()->crop;
    m_pressAt = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void CropCircle::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragStart)
        return;
    const double scale = m_theme.look().scale;
    const QPointF moved = (event->position() - m_pressAt) / scale;
    if (m_model->candidate())
        m_model->setCrop(m_dragStart->dragged(moved.x(), moved.y()));
    update();
}

void CropCircle::mouseReleaseEvent(QMouseEvent*)
{
    m_dragStart.reset();
    setCursor(Qt::OpenHandCursor);
}

// --- CropView --------------------------------------------------------------------------

double CropView::steppedZoom(double zoom, double step)
{
    const double next = zoom + step;
    if (!std::isfinite(next))
        return AvatarCrop::minZoom;
    return std::clamp(next, AvatarCrop::minZoom, AvatarCrop::maxZoom);
}

CropView::CropView(Theme& theme, AgentEditing& edits, std::shared_ptr<AvatarEditorModel> model,
                   std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_edits(edits), m_model(std::move(model)), m_close(std::move(close))
{
    setObjectName(QStringLiteral("cropView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_circle = new CropCircle(theme, m_model, this);
    column->addWidget(m_circle, 0, Qt::AlignHCenter);

    auto* caption = new QVBoxLayout;
    m_fileLine = uploadTabLabel(QString(), this);
    m_fileLine->setWordWrap(false);
    m_fileLine->setObjectName(QStringLiteral("fileLine"));
    m_hint = uploadTabLabel(tr("Drag to reposition"), this);
    caption->addWidget(m_fileLine);
    caption->addWidget(m_hint);
    column->addLayout(caption);

    auto* zoom = new QHBoxLayout;
    m_minus = new ZoomStepButton(theme, QStringLiteral("minus"), this);
    m_minus->setAccessibleName(tr("Zoom out"));
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setAccessibleName(tr("Zoom"));
    m_slider->setRange(int(AvatarCrop::minZoom * uploadTabSliderScale), int(AvatarCrop::maxZoom * uploadTabSliderScale));
    m_plus = new ZoomStepButton(theme, QStringLiteral("plus"), this);
    m_plus->setAccessibleName(tr("Zoom in"));
    zoom->addWidget(m_minus);
    zoom->addWidget(m_slider, 1);
    zoom->addWidget(m_plus);
    column->addLayout(zoom);

    auto* buttons = new QHBoxLayout;
    m_restart = new EditorButton(theme, tr("Restart"), false, true, this);
    m_restart->setObjectName(QStringLiteral("restart"));
    m_save = new EditorButton(theme, tr("Set avatar"), true, true, this);
    m_save->setObjectName(QStringLiteral("setAvatar"));
    buttons->addWidget(m_restart, 1);
    buttons->addWidget(m_save, 1);
    column->addLayout(buttons);

    connect(m_minus, &QAbstractButton::clicked, this, [this] { stepZoom(-AvatarCrop::zoomStep); });
    connect(m_plus, &QAbstractButton::clicked, this, [this] { stepZoom(AvatarCrop::zoomStep); });
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_settingSlider)
            setZoom(double(value) / uploadTabSliderScale);
    });
    connect(m_restart, &QAbstractButton::clicked, this, [this] { m_model->restart(); });
    connect(m_save, &QAbstractButton::clicked, this, [this] { m_model->save(m_edits, m_close); });
    connect(m_model.get(), &AvatarEditorModel::candidateChanged, this, &CropView::refresh);
    connect(m_model.get(), &AvatarEditorModel::savingChanged, this, &CropView::refresh);
    followLook(theme, this, [this, column, caption, zoom, buttons](const Look& look) {
        column->setSpacing(look.px(8));
        caption->setSpacing(look.px(2));
        zoom->setSpacing(look.px(8));
        buttons->setSpacing(look.px(8));
        m_fileLine->setFont(look.font(13));
        m_hint->setFont(look.font(13));
        setInk(m_fileLine, EditorColours::ink(look, 0.6));
        setInk(m_hint, EditorColours::ink(look, 0.4));
        refresh();
    });
    refresh();
}

void CropView::stepZoom(double step)
{
    const auto& candidate = m_model->candidate();
    if (!candidate)
        return;
    m_model->setCrop(candidate->crop.zoomed(steppedZoom(candidate->crop.zoom, step)));
}

void CropView::setZoom(double zoom)
{
    const auto& candidate = m_model->candidate();
    if (!candidate)
        return;
    m_model->setCrop(candidate->crop.zoomed(steppedZoom(zoom, 0)));
}

void CropView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refresh();
}

void CropView::refresh()
{
    const auto& candidate = m_model->candidate();
    if (!candidate)
        return;
    const QString line = candidate->fileLine.value_or(QString());
    m_fileLine->setVisible(candidate->fileLine.has_value());
    m_fileLine->setToolTip(plainToolTip(line));
    m_fileLine->setText(
        m_fileLine->fontMetrics().elidedText(line, Qt::ElideMiddle, std::max(40, width())));
    m_settingSlider = true;
    m_slider->setValue(int(std::lround(candidate->crop.effectiveZoom() * uploadTabSliderScale)));
    m_settingSlider = false;
    const bool saving = m_model->saving();
    m_restart->setEnabled(!saving);
    m_save->setEnabled(!saving);
    m_save->setText(saving ? tr("Saving…") : tr("Set avatar"));
    m_circle->update();
}

// --- UploadTab -------------------------------------------------------------------------

QString UploadTab::chooserFilter()
{
    QStringList patterns;
    for (const QString& extension : AvatarEditorWords::imageExtensions())
        patterns.append(QStringLiteral("*.") + extension);
    return tr("Images (%1)").arg(patterns.join(u' '));
}

UploadTab::UploadTab(Theme& theme, AgentEditing& edits, std::shared_ptr<AvatarEditorModel> model,
                     std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_edits(edits), m_model(std::move(model)), m_close(std::move(close))
{
    setObjectName(QStringLiteral("uploadTab"));
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    m_zone = new UploadDropZone(theme, m_model, this);
    auto* inside = new QVBoxLayout(m_zone);
    inside->addStretch(1);
    auto* hint = uploadTabLabel(AvatarEditorWords::dropPrompt(), m_zone);
    auto* orWord = uploadTabLabel(tr("or"), m_zone);
    m_browse = new EditorButton(theme, AvatarEditorWords::browseFiles(), false, false, m_zone);
    m_browse->setObjectName(QStringLiteral("browseFiles"));
    inside->addWidget(hint);
    inside->addWidget(orWord);
    inside->addWidget(m_browse, 0, Qt::AlignHCenter);
    inside->addStretch(1);
    column->addWidget(m_zone);

    connect(m_browse, &QAbstractButton::clicked, this, &UploadTab::chooseFile);
    connect(m_model.get(), &AvatarEditorModel::candidateChanged, this, &UploadTab::refresh);
    connect(m_model.get(), &AvatarEditorModel::dragOverChanged, m_zone, qOverload<>(&QWidget::update));
    followLook(theme, this, [this, inside, hint, orWord](const Look& look) {
        inside->setSpacing(look.px(8));
        inside->setContentsMargins(look.px(12), 0, look.px(12), 0);
        m_zone->setMinimumHeight(look.px(190));
        QFont font = look.font(14);
        font.setLetterSpacing(QFont::AbsoluteSpacing, -0.15 * look.scale);
        hint->setFont(font);
        orWord->setFont(font);
        setInk(hint, EditorColours::ink(look, 0.6));
        setInk(orWord, EditorColours::ink(look, 0.4));
    });
    refresh();
}

void UploadTab::refresh()
{
    if (m_model->candidate()) {
        if (!m_crop) {
            m_crop = new CropView(m_theme, m_edits, m_model, m_close, this);
            layout()->addWidget(m_crop);
        }
        m_zone->hide();
        m_crop->show();
        return;
    }
    if (m_crop) {
        m_crop->hide();
        m_crop->deleteLater();
        m_crop = nullptr;
    }
    m_zone->show();
}

void UploadTab::chooseFile()
{
    QWidget* parent = window();
    const QString path = QFileDialog::getOpenFileName(parent, AvatarEditorWords::chooserTitle(), QString(),
                                                      chooserFilter());
    if (!path.isEmpty())
        m_model->loadFile(path, false);
}

void UploadTab::dragEnterEvent(QDragEnterEvent* event)
{
    // Only a drag that carries a file lights the zone.
    if (m_model->candidate() || !uploadTabFile(event->mimeData())) {
        event->ignore();
        return;
    }
    m_model->setDragOver(true);
    event->acceptProposedAction();
}

void UploadTab::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_model->candidate() || !uploadTabFile(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void UploadTab::dragLeaveEvent(QDragLeaveEvent*)
{
    m_model->setDragOver(false);
}

void UploadTab::dropEvent(QDropEvent* event)
{
    m_model->setDragOver(false);
    const std::optional<QString> file = uploadTabFile(event->mimeData());
    if (!file) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_model->loadFile(*file, true);
}

} // namespace pelmar

#include "private/moc_UploadTab.cpp"
