#include "app/feedback/private/FeedbackSheetParts.h"

#include "app/ui/Controls.h"
#include "app/ui/Icons.h"
#include "app/ui/Look.h"
#include "app/ui/Theme.h"
#include "core/base/Graphemes.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <limits>

namespace pelmar {

QColor FeedbackParts::tileFill(const Look& look)
{
    return look.plateFill();
}

// --- DesktopFeedbackEditor -------------------------------------------------------------------------

DesktopFeedbackEditor::DesktopFeedbackEditor(Theme& theme, const QString& placeholder, QWidget* parent)
    : QWidget(parent), m_theme(theme), m_field(new QPlainTextEdit(this)), m_placeholder(new QLabel(placeholder, this))
{
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setTabChangesFocus(true);
    m_field->viewport()->setAutoFillBackground(false);
    m_field->setAutoFillBackground(false);
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    m_field->setAccessibleName(placeholder);
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->setWordWrap(true);
    connect(m_field, &QPlainTextEdit::textChanged, this, &DesktopFeedbackEditor::follow);
    followLook(theme, this, [this](const Look& look) {
        setFixedHeight(look.px(140));
        m_field->setFont(look.font(13));
        m_field->document()->setDocumentMargin(0);
        QPalette palette = m_field->palette();
        palette.setColor(QPalette::Text, look.ink());
        palette.setColor(QPalette::Base, Qt::transparent);
        m_field->setPalette(palette);
        m_placeholder->setFont(look.font(13));
        QPalette quiet = m_placeholder->palette();
        quiet.setColor(QPalette::WindowText, look.ink(0.3));
        m_placeholder->setPalette(quiet);
        place();
    });
}

void DesktopFeedbackEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

// The field is inset by the text's padding; the placeholder stands where
// the first line's text begins.
void DesktopFeedbackEditor::place()
{
    const Look& look = m_theme.look();
    m_field->setGeometry(rect().adjusted(look.px(13), look.px(12), -look.px(13), -look.px(12)));
    const int wide = std::max(1, width() - look.px(26));
    m_placeholder->setGeometry(look.px(13), look.px(12), wide, m_placeholder->heightForWidth(wide));
}

QString DesktopFeedbackEditor::text() const
{
    return m_field->toPlainText();
}

void DesktopFeedbackEditor::setText(const QString& text)
{
    if (text != m_field->toPlainText())
        m_field->setPlainText(text);
}

bool DesktopFeedbackEditor::placeholderShown() const
{
    return !m_placeholder->isHidden();
}

void DesktopFeedbackEditor::follow()
{
    if (m_clamping)
        return;
    QString text = m_field->toPlainText();
    if (Graphemes::count(text) > FeedbackReport::maxMessageLength) {
        // Cut to the first 5000 characters, the caret at the end.
        text = Graphemes::prefix(text, FeedbackReport::maxMessageLength).toString();
        m_clamping = true;
        m_field->setPlainText(text);
        m_field->moveCursor(QTextCursor::End);
        m_clamping = false;
    }
    m_placeholder->setVisible(text.isEmpty());
    Q_EMIT textChanged(text);
}

// --- DesktopFeedbackChip ---------------------------------------------------------------------------

DesktopFeedbackChip::DesktopFeedbackChip(Theme& theme, FeedbackTopic topic, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme), m_topic(std::move(topic))
{
    setCheckable(true);
    setText(m_topic.title());
    setAccessibleName(m_topic.title());
    setHandCursor(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&theme, &Theme::lookChanged, this, [this] {
        updateGeometry();
        update();
    });
}

QSize DesktopFeedbackChip::sizeHint() const
{
    const Look& look = m_theme.look();
    const int words = QFontMetrics(look.font(13)).horizontalAdvance(text());
    return {look.px(12 + 12 + 5 + 12) + words, look.px(28)};
}

bool DesktopFeedbackChip::hitButton(const QPoint& point) const
{
    QPainterPath capsule;
    const qreal r = height() / 2.0;
    capsule.addRoundedRect(QRectF(rect()), r, r);
    return capsule.contains(point);
}

void DesktopFeedbackChip::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    QPainterPath capsule;
    const qreal r = height() / 2.0;
    capsule.addRoundedRect(QRectF(rect()), r, r);
    painter.fillPath(capsule, on ? look.toggleTint() : FeedbackParts::tileFill(look));
    const QColor ink = on ? look.onAccent : look.ink();
    const qreal icon = look.pt(12);
    const qreal left = look.pt(12);
    Icons::paint(painter, QRectF(left, (height() - icon) / 2, icon, icon), m_topic.symbol, ink);
    painter.setFont(look.font(13));
    painter.setPen(ink);
    painter.drawText(QRectF(left + icon + look.pt(5), 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// --- DesktopFeedbackFlow ---------------------------------------------------------------------------

QList<DesktopFeedbackFlow::Row> DesktopFeedbackFlow::rows(const QList<QSize>& sizes, int maxWidth, int spacing)
{
    QList<Row> out;
    for (int i = 0; i < sizes.size(); ++i) {
        const QSize size = sizes[i];
        if (!out.isEmpty() && qint64(out.last().width) + spacing + size.width() <= maxWidth) {
            Row& row = out.last();
            row.items.append(i);
            row.width += spacing + size.width();
            row.height = std::max(row.height, size.height());
        } else {
            out.append(Row{{i}, size.width(), size.height()});
        }
    }
    return out;
}

DesktopFeedbackFlow::DesktopFeedbackFlow(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

DesktopFeedbackFlow::~DesktopFeedbackFlow()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void DesktopFeedbackFlow::setFlowSpacing(int spacing)
{
    m_spacing = spacing;
    invalidate();
}

void DesktopFeedbackFlow::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem* DesktopFeedbackFlow::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

QList<QSize> DesktopFeedbackFlow::sizes() const
{
    QList<QSize> out;
    for (QLayoutItem* item : m_items)
        out.append(item->isEmpty() ? QSize(0, 0) : item->sizeHint());
    return out;
}

int DesktopFeedbackFlow::heightForWidth(int width) const
{
    const QList<Row> laid = rows(sizes(), width, m_spacing);
    int height = 0;
    for (const Row& row : laid)
        height += row.height;
    return laid.isEmpty() ? 0 : height + m_spacing * int(laid.size() - 1);
}

QSize DesktopFeedbackFlow::sizeHint() const
{
    // Without a width every item shares one row.
    const QList<Row> laid = rows(sizes(), std::numeric_limits<int>::max(), m_spacing);
    return laid.isEmpty() ? QSize(0, 0) : QSize(laid.first().width, laid.first().height);
}

QSize DesktopFeedbackFlow::minimumSize() const
{
    int widest = 0;
    for (const QSize& size : sizes())
        widest = std::max(widest, size.width());
    return {std::min(widest, 1), 0};
}

void DesktopFeedbackFlow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QList<QSize> all = sizes();
    int y = rect.top();
    for (const Row& row : rows(all, rect.width(), m_spacing)) {
        int x = rect.left();
        for (int index : row.items) {
            m_items[index]->setGeometry(QRect(QPoint(x, y), all[index]));
            x += all[index].width() + m_spacing;
        }
        y += row.height + m_spacing;
    }
}

// --- DesktopFeedbackAddTile ------------------------------------------------------------------------

DesktopFeedbackAddTile::DesktopFeedbackAddTile(Theme& theme, QWidget* parent) : QAbstractButton(parent), m_theme(theme)
{
    setText(tr("Add"));
    setToolTip(tr("Add screenshots"));
    setAccessibleName(tr("Add screenshots"));
    setHandCursor(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&theme, &Theme::lookChanged, this, [this] {
        updateGeometry();
        update();
    });
}

QSize DesktopFeedbackAddTile::sizeHint() const
{
    return {m_theme.look().px(96), m_theme.look().px(64)};
}

void DesktopFeedbackAddTile::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, look.pt(10), look.pt(10));
    painter.fillPath(shape, FeedbackParts::tileFill(look));
    // Drawn inside the edge: the path inset by half the line.
    QPen dashed(look.ink(0.4), look.pt(1));
    dashed.setDashPattern({4, 3});
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    const qreal half = look.pt(0.5);
    painter.drawRoundedRect(box.adjusted(half, half, -half, -half), look.pt(10) - half, look.pt(10) - half);

    const qreal icon = look.pt(18);
    painter.setFont(look.font(12));
    const qreal words = QFontMetricsF(painter.font()).height();
    const qreal top = (height() - icon - look.pt(4) - words) / 2;
    Icons::paint(painter, QRectF((width() - icon) / 2, top, icon, icon), u"plus.circle.fill", look.toggleTint());
    painter.setPen(look.toggleTint());
    painter.drawText(QRectF(0, top + icon + look.pt(4), width(), words), Qt::AlignHCenter | Qt::AlignTop, text());
}

// --- DesktopFeedbackShot ---------------------------------------------------------------------------

DesktopFeedbackShot::DesktopFeedbackShot(Theme& theme, const QByteArray& jpeg, QWidget* parent)
    : QWidget(parent), m_theme(theme)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(tr("Screenshot"));
    // Decoded once, straight at the size the tile shows (twice over for
    // sharp screens): stored pictures are JPEGs of at most 1600 pixels.
    QBuffer buffer;
    buffer.setData(jpeg);
    if (buffer.open(QIODevice::ReadOnly)) {
        QImageReader reader(&buffer);
        const QSize full = reader.size();
        if (full.isValid() && !full.isEmpty()) {
            const QSize tile(2 * theme.look().px(96), 2 * theme.look().px(64));
            reader.setScaledSize(full.scaled(tile, Qt::KeepAspectRatioByExpanding).boundedTo(full));
            m_picture = reader.read();
        }
    }
    m_remove = new GlassDiscButton(theme, QStringLiteral("xmark"), tr("Remove screenshot"), 20, false, this);
    m_remove->setToolTip(tr("Remove screenshot"));
    connect(m_remove, &QAbstractButton::clicked, this, &DesktopFeedbackShot::removeRequested);
    connect(&theme, &Theme::lookChanged, this, [this] {
        updateGeometry();
        update();
    });
}

QSize DesktopFeedbackShot::sizeHint() const
{
    return {m_theme.look().px(96), m_theme.look().px(64)};
}

void DesktopFeedbackShot::resizeEvent(QResizeEvent*)
{
    const Look& look = m_theme.look();
    const QSize disc = m_remove->sizeHint();
    m_remove->setGeometry(QRect(QPoint(width() - look.px(4) - disc.width(), look.px(4)), disc));
}

void DesktopFeedbackShot::paintEvent(QPaintEvent*)
{
    const Look& look = m_theme.look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, look.pt(10), look.pt(10));
    painter.save();
    painter.setClipPath(shape);
    if (m_picture.isNull()) {
        painter.fillRect(box, FeedbackParts::tileFill(look));
    } else {
        // Fill the frame, keeping the proportions: the overflow is cut.
        const QSizeF shown = QSizeF(m_picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(QPointF((box.width() - shown.width()) / 2, (box.height() - shown.height()) / 2), shown),
                          m_picture);
    }
    painter.restore();
    const qreal half = look.pt(0.25);
    painter.setPen(QPen(look.ink(0.16), look.pt(0.5)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(half, half, -half, -half), look.pt(10) - half, look.pt(10) - half);
}

} // namespace pelmar

#include "private/moc_FeedbackSheetParts.cpp"
