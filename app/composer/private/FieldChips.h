#pragma once

#include "app/composer/ComposerDocument.h"
#include "app/ui/Look.h"

#include <QObject>
#include <QTextObjectInterface>

#include <optional>

class QTextCharFormat;
class QTextDocument;

namespace pelmar {

class AgentRoster;

// The chips of the message field: each chip is one object replacement
// character (U+FFFC) whose format carries the chip's node, painted as a
// pill. `renderText` and `readField` are the one mapping between the
// composer's plain text with chips and the field's document.
namespace FieldChips {

inline constexpr int objectType = QTextFormat::UserObject + 22;
inline constexpr int nodeProperty = QTextFormat::UserProperty + 22;

// The format of one chip character: `base` (the field's text format) with
// the chip's object type and node.
QTextCharFormat chipFormat(const ComposerChip::Node& node, const QTextCharFormat& base);
// The node a chip character's format carries, if any.
std::optional<ComposerChip::Node> nodeOf(const QTextFormat& format);

// Replaces the document's text with `text`, each chip whose token stands
// at its start (and doesn't overlap the one before) as one chip character;
// other chips stay plain text.
void renderText(QTextDocument& document, const QString& text, const QList<ComposerChip>& chips,
                const QTextCharFormat& base);

// The plain text and chips of the document between two positions (the
// whole of it by default): chips as their tokens, other object
// characters dropped.
ComposerDocument::Content readField(const QTextDocument& document, int from = 0, int to = -1);

// Whether the field, read back, still shows the sent text: equal after
// trimming, or a tail of it of at least two characters.
bool showsSent(const QString& fieldText, const QString& sentTrimmed);

// Paints chips in a document; register it on the document's layout.
class ChipPainter final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    ChipPainter(const Look& look, const AgentRoster* store, QObject* parent = nullptr);

    void setLook(const Look& look) { m_look = look; }
    // Registers a painter owned by the document for its chips.
    static ChipPainter* install(QTextDocument& document, const Look& look, const AgentRoster* store);

    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;

    // The chip's title: a mention's or workflow's label, "#" and a pull
    // request's number.
    static QString title(const ComposerChip::Node& node);

private:
    Look m_look;
    const AgentRoster* m_store = nullptr;
};

} // namespace FieldChips

} // namespace pelmar

Q_DECLARE_METATYPE(pelmar::ComposerChip::Node)
