#pragma once

#include "app/ui/Look.h"
#include "core/transcript/ChannelTag.h"
#include "core/voice/CallBanner.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <QVariantAnimation>

#include <optional>

class QPainter;
class QWidget;

namespace pelmar {

struct LinkMetadata;

// The small marks a message bubble paints in its slots (no widget each):
// the row lays them out, paints them and hit-tests their rectangles. All
// rectangles and sizes are pixels at the look's scale.

// The line of the answered message above a reply: an arrow and one line of
// text in the ink at 0.4; its whole padded box takes clicks.
namespace ReplyQuote {

// The padded box for `text` at most `maxWidth` wide.
QSizeF size(const QString& text, const Look& look, qreal maxWidth);
void paint(QPainter& painter, const QRectF& box, const QString& text, const Look& look);

} // namespace ReplyQuote

// The capsule under a message that came in by, or went out to, an outside
// channel: an arrow (down for incoming, up for outgoing) and the channel's
// name, its tooltip the tag's caption. `size` and `paint` include the
// 6 pt above the capsule.
namespace ChannelTagView {

QSizeF size(const ChannelTag& tag, const Look& look);
void paint(QPainter& painter, const QPointF& topLeft, const ChannelTag& tag, const QColor& ink, const Look& look);
QString symbol(const ChannelTag& tag);

} // namespace ChannelTagView

// A finished voice call in place of its message's text: the phone, "Voice
// call" and the duration, and for a record with a recap a chevron that
// unfolds it under a hairline.
namespace CallRecordView {

inline constexpr double maxWidth = 340;
inline constexpr int unfoldMs = 220;

// The record a message reads as; never for the person's own bubbles.
std::optional<CallRecord> parse(const QString& text, bool fromPerson);
QSizeF size(const CallRecord& record, bool open, const Look& look, qreal width);
// The header's box (what takes clicks when there is a recap) in a card at
// `box`.
QRectF headerRect(const QRectF& box, const Look& look);
// `turn` is the chevron's quarter turn, 0 folded to 1 unfolded.
void paint(QPainter& painter, const QRectF& box, const CallRecord& record, bool open, qreal turn, const QColor& ink,
           const Look& look);

// The chevrons turning, by row id; each transcript keeps its own
// (`RowHost::turns`), so one window's turn never shows in another's.
using Turns = QHash<QString, QPointer<QVariantAnimation>>;
// The chevron's turn of the record of a row: 1 unfolded, 0 folded, and
// between while it turns.
qreal turn(const Turns& turns, const QString& rowId, bool open);
// Turns the chevron of a row that was just unfolded or folded over 0.22 s
// (ease in and out), repainting `viewport` as it goes; at once with
// `still` (Reduce Motion).
void startTurn(Turns& turns, const QString& rowId, bool open, QWidget* viewport, bool still);

} // namespace CallRecordView

// The preview of a web address under a message: the site's icon (the globe
// until there is one), the page title (the host until there is one) and
// the address. It opens the address through the shell.
namespace LinkCardView {

inline constexpr double height = 60;

// The page title trimmed when it has text, else the host as written, else
// the whole address.
QString title(const QUrl& url, const std::optional<QString>& pageTitle);
// The favicon when the bytes are a picture.
std::optional<QImage> icon(const std::optional<QByteArray>& favicon);
// With a page picture, the picture fills the leading square and the icon
// stands before the address.
void paint(QPainter& painter, const QRectF& box, const QUrl& url, const std::optional<QString>& pageTitle,
           const std::optional<QImage>& icon, const Look& look, const std::optional<QImage>& picture = std::nullopt);

// What a card shows of a page once its preview is read.
struct Preview {
    QString title;
    std::optional<QImage> icon;
    std::optional<QImage> picture;
};

// The previews of the cards' links, read through the shared link-preview
// reader (once per address for the run) and kept decoded. GUI thread.
class Previews final : public QObject {
    Q_OBJECT

public:
    static Previews& shared();
    // The preview of an address; none until it is read (the first ask
    // starts the read) and for a page without one.
    std::optional<Preview> preview(const QUrl& url);
    // Keeps a read preview as if it just arrived.
    void put(const QString& address, const LinkMetadata& metadata);

Q_SIGNALS:
    // The preview of an address arrived.
    void changed(const QString& address);

private:
    QHash<QString, Preview> m_previews;
    QSet<QString> m_asked;
};

} // namespace LinkCardView

} // namespace pelmar
