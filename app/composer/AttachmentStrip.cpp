#include "app/composer/AttachmentStrip.h"

#include "app/composer/private/Attachments.h"
#include "app/ui/AccessibleRoles.h"
#include "app/ui/Capsule.h"
#include "app/ui/Controls.h"
#include "app/ui/FileIcons.h"
#include "app/ui/Icons.h"
#include "app/ui/PlainTip.h"
#include "core/base/ControlCharacters.h"
#include "core/transcript/FileLine.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cstdlib>

namespace pelmar {

namespace {

constexpr qreal stripHeight = 54;
constexpr qreal tileSide = 52;
constexpr qreal chipWidth = 220;
constexpr qreal removeSide = 20;

QColor stripFill(const Look& look)
{
    return look.attachmentFill();
}

QColor stripBorder(const Look& look)
{
    return look.ink(0.15);
}

void stripPaintCard(QPainter& painter, const QRectF& rect, const Look& look)
{
    QPainterPath shape;
    shape.addRoundedRect(rect, look.pt(12), look.pt(12));
    painter.fillPath(shape, stripFill(look));
    painter.setPen(QPen(stripBorder(look), look.pt(1)));
    QPainterPath inner;
    const qreal half = look.pt(0.5);
    inner.addRoundedRect(rect.adjusted(half, half, -half, -half), look.pt(12) - half, look.pt(12) - half);
    painter.drawPath(inner);
}

} // namespace

// --- RemoveButton ------------------------------------------------------------

RemoveButton::RemoveButton(const QString& name, const Look& look, QWidget* parent)
    : QAbstractButton(parent), m_look(look)
{
    setFocusPolicy(Qt::NoFocus);
    const QString text = QCoreApplication::translate("AttachmentStrip", "Remove %1").arg(name);
    setToolTip(plainToolTip(text));
    setAccessibleName(text);
    setHandCursor(this);
    setFixedSize(sizeHint());
}

void RemoveButton::setLook(const Look& look)
{
    m_look = look;
    setFixedSize(sizeHint());
    update();
}

QSize RemoveButton::sizeHint() const
{
    return {m_look.px(removeSide), m_look.px(removeSide)};
}

void RemoveButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Dark on light, light on dark: the circle stands out on any picture.
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_look.solidFill());
    painter.drawEllipse(QRectF(rect()));
    const qreal mark = m_look.pt(9);
    const QRectF box((width() - mark) / 2, (height() - mark) / 2, mark, mark);
    Icons::paint(painter, box, u"xmark", m_look.onSolid());
}

// --- PictureTile -------------------------------------------------------------

PictureTile::PictureTile(const StagedFile& file, const Look& look, QWidget* parent)
    : QWidget(parent), m_file(file), m_look(look)
{
    // One group read as the file's name, its remove button inside it.
    setAccessibleName(file.name);
    AccessibleRoles::markGroup(this);
    m_remove = new RemoveButton(file.name, look, this);
    connect(m_remove, &QAbstractButton::clicked, this, &PictureTile::removeClicked);
    setFixedSize(sizeHint());
    // Decoded off the GUI thread, at the thumbnail's size.
    QPointer<PictureTile> guard(this);
    const FileSource source = file.data;
    QThreadPool::globalInstance()->start([guard, source] {
        const std::optional<QByteArray> bytes = source.read();
        QImage image = bytes ? Attachments::pictureThumbnail(*bytes) : QImage();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, image = std::move(image)] {
                if (!guard)
                    return;
                guard->m_image = image;
                guard->update();
                Q_EMIT guard->thumbnailReady();
            },
            Qt::QueuedConnection);
    });
}

void PictureTile::setLook(const Look& look)
{
    m_look = look;
    m_remove->setLook(look);
    setFixedSize(sizeHint());
    update();
}

QSize PictureTile::sizeHint() const
{
    return {m_look.px(tileSide), m_look.px(tileSide)};
}

void PictureTile::resizeEvent(QResizeEvent*)
{
    const int inset = m_look.px(2);
    m_remove->move(width() - inset - m_remove->width(), inset);
}

void PictureTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, m_look.pt(12), m_look.pt(12));
    painter.fillPath(shape, stripFill(m_look));
    if (!m_image.isNull()) {
        painter.save();
        painter.setClipPath(shape);
        // Fills the square, the aspect kept, the overflow clipped.
        QSizeF size = m_image.size();
        size.scale(box.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                            size.width(), size.height());
        painter.drawImage(target, m_image);
        painter.restore();
    } else {
        const qreal mark = m_look.pt(16);
        Icons::paint(painter, QRectF(box.center().x() - mark / 2, box.center().y() - mark / 2, mark, mark),
                     u"photo", m_look.ink(0.4));
    }
    painter.setPen(QPen(stripBorder(m_look), m_look.pt(1)));
    painter.setBrush(Qt::NoBrush);
    const qreal half = m_look.pt(0.5);
    painter.drawRoundedRect(box.adjusted(half, half, -half, -half), m_look.pt(12) - half, m_look.pt(12) - half);
}

// --- FileChip ----------------------------------------------------------------

FileChip::FileChip(const StagedFile& file, const Look& look, QWidget* parent)
    : QWidget(parent), m_file(file), m_look(look)
{
    setAccessibleName(file.name);
    AccessibleRoles::markGroup(this);
    m_remove = new RemoveButton(file.name, look, this);
    connect(m_remove, &QAbstractButton::clicked, this, &FileChip::removeClicked);
    setFixedSize(sizeHint());
}

QString FileChip::stemText() const
{
    return onOneLine(Attachments::splitName(m_file.name).first);
}

QString FileChip::extensionText() const
{
    return onOneLine(Attachments::splitName(m_file.name).second);
}

QString FileChip::sizeText() const
{
    return FileLine::size(m_file.data.size());
}

QString FileChip::iconAsset() const
{
    return fileIconAsset(m_file.name).value_or(QString());
}

void FileChip::setLook(const Look& look)
{
    m_look = look;
    m_remove->setLook(look);
    setFixedSize(sizeHint());
    update();
}

QSize FileChip::sizeHint() const
{
    return {m_look.px(chipWidth), m_look.px(stripHeight)};
}

void FileChip::resizeEvent(QResizeEvent*)
{
    const int pad = m_look.px(8);
    m_remove->move(width() - pad - m_remove->width(), (height() - m_remove->height()) / 2);
}

void FileChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const Look& look = m_look;
    stripPaintCard(painter, QRectF(rect()), look);
    const qreal pad = look.pt(8);
    const qreal iconSide = look.pt(36);
    const QRectF icon(pad, (height() - iconSide) / 2, iconSide, iconSide);
    QPainterPath iconShape;
    iconShape.addRoundedRect(icon, look.pt(6), look.pt(6));
    if (!iconAsset().isEmpty()) {
        FileIcons::paint(painter, icon, m_file.name, look);
    } else {
        painter.fillPath(iconShape, Look::withAlpha(look.unread, look.dark ? 0.173 : 0.09));
        const qreal mark = look.pt(17);
        Icons::paint(painter, QRectF(icon.center().x() - mark / 2, icon.center().y() - mark / 2, mark, mark),
                     u"doc.text", look.unread);
    }
    // The name line: the stem cut at its end, the extension always whole.
    const qreal textLeft = icon.right() + pad;
    const qreal textRight = m_remove->geometry().left() - pad;
    const qreal textWidth = std::max<qreal>(0, textRight - textLeft);
    const qreal top = (height() - look.pt(34)) / 2;
    const QFont nameFont = look.font(13, QFont::Medium);
    painter.setFont(nameFont);
    painter.setPen(look.ink());
    const QFontMetricsF names(nameFont);
    const QString ext = extensionText();
    const qreal extWidth = std::min(textWidth, names.horizontalAdvance(ext));
    const QString stem = names.elidedText(stemText(), Qt::ElideRight, std::max<qreal>(0, textWidth - extWidth));
    const qreal stemWidth = names.horizontalAdvance(stem);
    const QRectF nameLine(textLeft, top, textWidth, look.pt(18));
    painter.drawText(QRectF(textLeft, top, stemWidth + 1, nameLine.height()), Qt::AlignLeft | Qt::AlignVCenter, stem);
    painter.drawText(QRectF(textLeft + stemWidth, top, extWidth + 1, nameLine.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, ext);
    const QFont sizeFont = look.font(12);
    painter.setFont(sizeFont);
    painter.setPen(look.ink(0.6));
    painter.drawText(QRectF(textLeft, top + look.pt(18), textWidth, look.pt(16)), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(sizeFont).elidedText(sizeText(), Qt::ElideRight, textWidth));
}

// --- AttachmentStrip ---------------------------------------------------------

AttachmentStrip::AttachmentStrip(const Look& look, QWidget* parent) : QWidget(parent), m_look(look)
{
    setAccessibleName(QCoreApplication::translate("AttachmentStrip", "Attachments"));
    AccessibleRoles::markGroup(this);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_row = new QWidget;
    m_row->setAutoFillBackground(false);
    m_layout = new QHBoxLayout(m_row);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(look.px(8));
    m_layout->addStretch(1);
    m_scroll->setWidget(m_row);
    outer->addWidget(m_scroll);
    m_scroll->viewport()->installEventFilter(this);
    setFixedHeight(look.px(stripHeight));
}

bool AttachmentStrip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_scroll->viewport() || event->type() != QEvent::Wheel)
        return QWidget::eventFilter(watched, event);
    // Most mice turn only one way: a turn up or down moves the row along,
    // so every staged file can be reached.
    const auto* wheel = static_cast<const QWheelEvent*>(event);
    const QPoint pixels = wheel->pixelDelta();
    const QPoint angle = wheel->angleDelta();
    if (std::abs(angle.x()) >= std::abs(angle.y()) && std::abs(pixels.x()) >= std::abs(pixels.y()))
        return false;
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    if (bar->maximum() <= bar->minimum())
        return false;
    const int step = !pixels.isNull() ? pixels.y() : angle.y() * 3 * bar->singleStep() / 120;
    bar->setValue(bar->value() - step);
    return true;
}

QSize AttachmentStrip::sizeHint() const
{
    return {m_look.px(400), m_look.px(stripHeight)};
}

QList<QWidget*> AttachmentStrip::items() const
{
    QList<QWidget*> out;
    for (const StagedFile& file : m_files) {
        if (QWidget* item = m_items.value(file.id))
            out.append(item);
    }
    return out;
}

void AttachmentStrip::setFiles(const QList<StagedFile>& files)
{
    if (files == m_files)
        return;
    QHash<QString, QWidget*> kept;
    for (const StagedFile& file : files) {
        QWidget* item = m_items.take(file.id);
        if (!item) {
            if (Attachments::isPicture(file.name)) {
                auto* tile = new PictureTile(file, m_look, m_row);
                connect(tile, &PictureTile::removeClicked, this, [this, id = file.id] { Q_EMIT removeRequested(id); });
                item = tile;
            } else {
                auto* chip = new FileChip(file, m_look, m_row);
                connect(chip, &FileChip::removeClicked, this, [this, id = file.id] { Q_EMIT removeRequested(id); });
                item = chip;
            }
        }
        kept.insert(file.id, item);
    }
    for (QWidget* gone : std::as_const(m_items))
        delete gone;
    m_items = kept;
    m_files = files;
    // Order the row as the files stand.
    while (m_layout->count() > 0)
        delete m_layout->takeAt(0);
    for (const StagedFile& file : m_files) {
        QWidget* item = m_items.value(file.id);
        m_layout->addWidget(item, 0, Qt::AlignVCenter);
        item->show();
    }
    m_layout->addStretch(1);
}

void AttachmentStrip::setLook(const Look& look)
{
    m_look = look;
    m_layout->setSpacing(look.px(8));
    setFixedHeight(look.px(stripHeight));
    for (QWidget* item : std::as_const(m_items)) {
        if (auto* tile = qobject_cast<PictureTile*>(item))
            tile->setLook(look);
        else if (auto* chip = qobject_cast<FileChip*>(item))
            chip->setLook(look);
    }
}

// --- DropOverlay -------------------------------------------------------------

DropOverlay::DropOverlay(const Look& look, bool reduceMotion, QWidget* parent)
    : QWidget(parent), m_look(look), m_reduceMotion(reduceMotion)
{
    setObjectName(QStringLiteral("dropOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    AccessibleRoles::markHidden(this);
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(120);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toReal();
        update();
    });
    hide();
}

void DropOverlay::setLook(const Look& look)
{
    m_look = look;
    update();
}

void DropOverlay::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_reduceMotion) {
        m_opacity = 1;
        return;
    }
    m_opacity = 0;
    m_fade->stop();
    m_fade->start();
}

void DropOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    painter.fillRect(rect(), Look::withAlpha(m_look.unread, m_look.dark ? 0.32 : 0.17));
    const QString text = QCoreApplication::translate("DropOverlay", "Drop files to add to chat");
    const QFont font = m_look.font(14);
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(text) + m_look.pt(24), metrics.height() + m_look.pt(12));
    const QRectF capsule(QPointF(rect().center()) - QPointF(size.width() / 2, size.height() / 2), size);
    QPainterPath shape;
    Capsule::add(shape, capsule);
    painter.fillPath(shape, m_look.unread);
    painter.setFont(font);
    painter.setPen(m_look.onAccent);
    painter.drawText(capsule, Qt::AlignCenter, text);
}

} // namespace pelmar

#include "moc_AttachmentStrip.cpp"
