#include "app/render/BubbleParts.h"

#include "app/state/Pictures.h"
#include "app/ui/Capsule.h"
#include "app/ui/Icons.h"
#include "core/base/Detach.h"
#include "core/requests/LinkMetadataReader.h"

#include <QHash>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pelmar {

namespace {

QString bubblePartsWords(const char* text)
{
    return QCoreApplication::translate("BubbleParts", text);
}

QColor bubblePartsGrey(const Look& look, double opacity)
{
    return look.ink(opacity);
}

void bubblePartsSymbol(QPainter& painter, const QRectF& frame, qreal points, QStringView symbol, const QColor& colour)
{
    const QRectF glyph(frame.center() - QPointF(points / 2, points / 2), QSizeF(points, points));
    Icons::paint(painter, glyph, symbol, colour);
}

} // namespace

// --- ReplyQuote -----------------------------------------------------------------

namespace ReplyQuote {

QSizeF size(const QString& text, const Look& look, qreal maxWidth)
{
    const QFontMetricsF metrics(look.font(13));
    const qreal content = look.pt(14 + 4) + std::ceil(metrics.horizontalAdvance(text.simplified()));
    const qreal height = std::max(look.pt(14), std::ceil(metrics.height()));
    return {std::min(maxWidth, content + look.pt(16)), height + look.pt(4)};
}

void paint(QPainter& painter, const QRectF& box, const QString& text, const Look& look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = bubblePartsGrey(look, 0.4);
    const QRectF inner = box.adjusted(look.pt(8), look.pt(4), -look.pt(8), 0);
    const QRectF frame(inner.left(), inner.center().y() - look.pt(7), look.pt(14), look.pt(14));
    bubblePartsSymbol(painter, frame, look.pt(10), u"arrowshape.turn.up.left", colour);
    const QFont font = look.font(13);
    painter.setFont(font);
    painter.setPen(colour);
    const QRectF words = inner.adjusted(look.pt(14 + 4), 0, 0, 0);
    painter.drawText(words, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(text.simplified(), Qt::ElideRight, words.width()));
    painter.restore();
}

} // namespace ReplyQuote

// --- ChannelTagView ---------------------------------------------------------------

namespace ChannelTagView {

namespace {

QFont channelTagFont(const Look& look)
{
    QFont font = look.font(11, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, look.pt(0.07));
    return font;
}

} // namespace

QString symbol(const ChannelTag& tag)
{
    return tag.inbound ? QStringLiteral("arrow.down") : QStringLiteral("arrow.up");
}

QSizeF size(const ChannelTag& tag, const Look& look)
{
    const QFontMetricsF metrics(channelTagFont(look));
    const qreal width = look.pt(6 + 10 + 4) + std::ceil(metrics.horizontalAdvance(tag.platform)) + look.pt(7);
    const qreal height = std::max(look.pt(10), std::ceil(metrics.height())) + look.pt(4);
    return {width, look.pt(6) + height};
}

void paint(QPainter& painter, const QPointF& topLeft, const ChannelTag& tag, const QColor& ink, const Look& look)
{
    const QSizeF whole = size(tag, look);
    const QRectF capsule(topLeft.x(), topLeft.y() + look.pt(6), whole.width(), whole.height() - look.pt(6));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    Capsule::add(shape, capsule);
    painter.fillPath(shape, Look::withAlpha(ink, 0.078 * ink.alphaF()));
    const QColor content = Look::withAlpha(ink, 0.65 * ink.alphaF());
    const QRectF frame(capsule.left() + look.pt(6), capsule.center().y() - look.pt(5), look.pt(10), look.pt(10));
    bubblePartsSymbol(painter, frame, look.pt(8), symbol(tag), content);
    painter.setFont(channelTagFont(look));
    painter.setPen(content);
    painter.drawText(QRectF(frame.right() + look.pt(4), capsule.top(), capsule.right() - frame.right(), capsule.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, tag.platform);
    painter.restore();
}

} // namespace ChannelTagView

// --- CallRecordView -----------------------------------------------------------------

namespace CallRecordView {

namespace {

QFont callRecordTitleFont(const Look& look)
{
    return look.font(14, QFont::DemiBold);
}

QFont callRecordDurationFont(const Look& look)
{
    QFont font = look.font(13);
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    return font;
}

qreal callRecordHeaderHeight(const Look& look)
{
    const qreal words = std::ceil(QFontMetricsF(callRecordTitleFont(look)).height()) + look.pt(1)
        + std::ceil(QFontMetricsF(callRecordDurationFont(look)).height());
    return std::max(look.pt(30), words);
}

QRectF callRecordRecapRect(const QString& recap, const Look& look, qreal width)
{
    const QFontMetricsF metrics(look.font(14));
    const qreal room = std::max<qreal>(1, width - look.pt(40));
    return metrics.boundingRect(QRectF(0, 0, room, 1e6), Qt::TextWordWrap, recap);
}

} // namespace

std::optional<CallRecord> parse(const QString& text, bool fromPerson)
{
    if (fromPerson)
        return std::nullopt;
    return CallRecord::parse(text);
}

QSizeF size(const CallRecord& record, bool open, const Look& look, qreal width)
{
    const qreal w = std::min(width, look.pt(maxWidth));
    qreal h = callRecordHeaderHeight(look);
    if (open && record.recap)
        h += look.pt(8 + 1 + 8) + std::ceil(callRecordRecapRect(*record.recap, look, w).height());
    return {w, h};
}

QRectF headerRect(const QRectF& box, const Look& look)
{
    return QRectF(box.left(), box.top(), box.width(), callRecordHeaderHeight(look));
}

void paint(QPainter& painter, const QRectF& box, const CallRecord& record, bool open, qreal turn, const QColor& ink,
           const Look& look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF header = headerRect(box, look);
    const QColor grey = bubblePartsGrey(look, 0.6);
    // The phone on its disc.
    const QRectF disc(header.left(), header.center().y() - look.pt(15), look.pt(30), look.pt(30));
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.overlay(0.1, 0.06));
    painter.drawEllipse(disc);
    bubblePartsSymbol(painter, disc, look.pt(12), u"phone.fill", bubblePartsGrey(look, 1));
    // "Voice call" over the duration.
    const QFont titleFont = callRecordTitleFont(look);
    const QFont durationFont = callRecordDurationFont(look);
    const qreal titleH = std::ceil(QFontMetricsF(titleFont).height());
    const qreal durationH = std::ceil(QFontMetricsF(durationFont).height());
    const qreal wordsTop = header.center().y() - (titleH + look.pt(1) + durationH) / 2;
    const qreal wordsLeft = disc.right() + look.pt(10);
    const qreal wordsRight = header.right() - (record.recap ? look.pt(14 + 10) : 0);
    painter.setFont(titleFont);
    painter.setPen(ink);
    painter.drawText(QRectF(wordsLeft, wordsTop, wordsRight - wordsLeft, titleH), Qt::AlignLeft | Qt::AlignVCenter,
                     bubblePartsWords("Voice call"));
    painter.setFont(durationFont);
    painter.setPen(grey);
    painter.drawText(QRectF(wordsLeft, wordsTop + titleH + look.pt(1), wordsRight - wordsLeft, durationH),
                     Qt::AlignLeft | Qt::AlignVCenter, record.duration);
    if (record.recap) {
        const QRectF frame(header.right() - look.pt(14), header.center().y() - look.pt(7), look.pt(14), look.pt(14));
        painter.save();
        painter.translate(frame.center());
        painter.rotate(90 * std::clamp<qreal>(turn, 0, 1));
        bubblePartsSymbol(painter, frame.translated(-frame.center()), look.pt(10), u"chevron.right", grey);
        painter.restore();
    }
    if (open && record.recap) {
        const qreal lineTop = header.bottom() + look.pt(8);
        painter.fillRect(QRectF(box.left(), lineTop, box.width(), look.pt(1)),
                         look.overlay(0.1, 0.08));
        const QRectF recap(box.left() + look.pt(40), lineTop + look.pt(1 + 8), box.width() - look.pt(40),
                           box.bottom() - lineTop - look.pt(9));
        painter.setFont(look.font(14));
        painter.setPen(ink);
        painter.drawText(recap, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, *record.recap);
    }
    painter.restore();
}

qreal turn(const Turns& turns, const QString& rowId, bool open)
{
    const QPointer<QVariantAnimation> running = turns.value(rowId);
    if (running && running->state() == QAbstractAnimation::Running)
        return running->currentValue().toReal();
    return open ? 1 : 0;
}

void startTurn(Turns& turns, const QString& rowId, bool open, QWidget* viewport, bool still)
{
    if (QPointer<QVariantAnimation> old = turns.take(rowId))
        old->deleteLater();
    // Turns that ended left only empty pointers behind.
    turns.removeIf([](const auto& entry) { return entry.value().isNull(); });
    if (still || !viewport)
        return;
    auto* animation = new QVariantAnimation(viewport);
    animation->setStartValue(open ? 0.0 : 1.0);
    animation->setEndValue(open ? 1.0 : 0.0);
    animation->setDuration(unfoldMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    QPointer<QWidget> target(viewport);
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation, [target] {
        if (target)
            target->update();
    });
    QObject::connect(animation, &QAbstractAnimation::finished, animation, &QObject::deleteLater);
    turns.insert(rowId, animation);
    animation->start();
}

} // namespace CallRecordView

// --- LinkCardView ---------------------------------------------------------------------

namespace LinkCardView {

QString title(const QUrl& url, const std::optional<QString>& pageTitle)
{
    if (pageTitle) {
        const QString trimmed = pageTitle->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    const QString host = url.host(QUrl::FullyEncoded);
    if (!host.isEmpty())
        return host;
    return url.toString(QUrl::FullyEncoded);
}

std::optional<QImage> icon(const std::optional<QByteArray>& favicon)
{
    if (!favicon)
        return std::nullopt;
    Pictures::Decoding decoding = Pictures::siteIcon();
    decoding.size = [](QSize size) {
        return size.width() > 64 ? size.scaled(QSize(64, 64), Qt::KeepAspectRatio) : QSize();
    };
    return Pictures::decode(*favicon, decoding);
}

void paint(QPainter& painter, const QRectF& box, const QUrl& url, const std::optional<QString>& pageTitle,
           const std::optional<QImage>& icon, const Look& look, const std::optional<QImage>& picture)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal radius = look.pt(18);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    if (!look.dark)
        painter.fillPath(shape.translated(0, look.pt(1)), Look::cardDrop());
    painter.fillPath(shape, look.ground());
    const qreal line = look.pt(1);
    QPainterPath border;
    const QRectF edge = box.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    border.addRoundedRect(edge, radius - line / 2, radius - line / 2);
    painter.strokePath(border, QPen(bubblePartsGrey(look, 0.1), line));

    const QRectF square(box.left(), box.top(), look.pt(60), look.pt(60));
    const bool pictured = picture && !picture->isNull();
    if (pictured) {
        painter.save();
        painter.setClipPath(shape.intersected([&] {
            QPainterPath left;
            left.addRect(square);
            return left;
        }()));
        const QSizeF cover = QSizeF(picture->size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(square.center() - QPointF(cover.width() / 2, cover.height() / 2), cover), *picture);
        painter.restore();
    } else if (icon && !icon->isNull()) {
        const QRectF at(square.center() - QPointF(look.pt(10), look.pt(10)), QSizeF(look.pt(20), look.pt(20)));
        QPainterPath clip;
        clip.addRoundedRect(at, look.pt(4), look.pt(4));
        painter.save();
        painter.setClipPath(clip);
        painter.drawImage(at, *icon);
        painter.restore();
    } else {
        bubblePartsSymbol(painter, square, look.pt(14), u"globe", bubblePartsGrey(look, 0.6));
    }
    const QRectF words = QRectF(square.right(), box.top(), box.right() - square.right(), box.height())
                             .adjusted(look.pt(12), look.pt(12), -look.pt(12), -look.pt(12));
    QFont titleFont = look.font(13, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, look.pt(-0.08));
    const QFont addressFont = look.font(12);
    const qreal titleH = std::ceil(QFontMetricsF(titleFont).height());
    const qreal addressH = std::ceil(QFontMetricsF(addressFont).height());
    const qreal top = words.center().y() - (titleH + look.pt(2) + addressH) / 2;
    painter.setFont(titleFont);
    painter.setPen(bubblePartsGrey(look, 1));
    painter.drawText(QRectF(words.left(), top, words.width(), titleH), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(titleFont).elidedText(title(url, pageTitle), Qt::ElideRight, words.width()));
    painter.setFont(addressFont);
    painter.setPen(bubblePartsGrey(look, 0.6));
    QRectF addressBox(words.left(), top + titleH + look.pt(2), words.width(), addressH);
    if (pictured && icon && !icon->isNull()) {
        const qreal side = look.pt(12);
        const QRectF at(addressBox.left(), addressBox.center().y() - side / 2, side, side);
        QPainterPath clip;
        clip.addRoundedRect(at, look.pt(3), look.pt(3));
        painter.save();
        painter.setClipPath(clip);
        painter.drawImage(at, *icon);
        painter.restore();
        addressBox.setLeft(at.right() + look.pt(5));
    }
    painter.drawText(addressBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(addressFont).elidedText(url.toString(QUrl::FullyEncoded), Qt::ElideRight,
                                                           addressBox.width()));
    painter.restore();
}

Previews& Previews::shared()
{
    static Previews* previews = new Previews;
    return *previews;
}

namespace {

QCoro::Task<> linkCardRead(QPointer<Previews> previews, QString address)
{
    auto reading = LinkMetadataReader::shared().metadata(address);
    const std::optional<LinkMetadata> metadata = co_await std::move(reading);
    if (previews && metadata)
        previews->put(address, *metadata);
}

// The page's picture decoded no larger than the card's square needs.
std::optional<QImage> linkCardPicture(const std::optional<QByteArray>& bytes)
{
    if (!bytes)
        return std::nullopt;
    Pictures::Decoding decoding;
    decoding.maxPixels = 4096LL * 4096;
    decoding.size = [](QSize size) {
        return std::min(size.width(), size.height()) > 240
                   ? size.scaled(QSize(240, 240), Qt::KeepAspectRatioByExpanding)
                   : QSize();
    };
    return Pictures::decode(*bytes, decoding);
}

} // namespace

std::optional<Preview> Previews::preview(const QUrl& url)
{
    const QString address = url.toString(QUrl::FullyEncoded);
    if (const auto found = m_previews.constFind(address); found != m_previews.cend())
        return *found;
    if (!m_asked.contains(address)) {
        m_asked.insert(address);
        // Read earlier in the run (or by another view): no need to wait.
        if (const auto known = LinkMetadataReader::shared().cachedMetadata(address)) {
            if (*known)
                put(address, **known);
        } else {
            runDetached(linkCardRead(QPointer<Previews>(this), address));
        }
        if (const auto found = m_previews.constFind(address); found != m_previews.cend())
            return *found;
    }
    return std::nullopt;
}

void Previews::put(const QString& address, const LinkMetadata& metadata)
{
    m_asked.insert(address);
    // Pictures are decoded small; a few hundred cards stay light.
    if (m_previews.size() > 256)
        m_previews.clear();
    m_previews.insert(address, Preview{metadata.title, icon(metadata.favicon), linkCardPicture(metadata.image)});
    Q_EMIT changed(address);
}

} // namespace LinkCardView

} // namespace pelmar

#include "moc_BubbleParts.cpp"
