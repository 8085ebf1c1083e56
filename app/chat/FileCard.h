#pragma once

#include "app/render/RowSpots.h"
#include "app/state/Viewers.h"
#include "app/ui/PlainLine.h"

#include <QString>

#include <optional>

namespace pelmar {

class FileReads;

// A file in the conversation: its icon, a readable title, its size line
// and a save button; the title opens it in the in-app viewers.
namespace FileCard {

// Whether the card opens: text-like files (JSON, Markdown, text) only once
// the store said they read as text; unknown kinds never; the rest always.
bool canOpen(FilePreview::Kind kind, std::optional<bool> readsAsText);
// The card's width (points) for a transcript `widthPt` wide and its two
// lines' measured widths.
double cardWidth(double widthPt, double titleWidthPt, double metaWidthPt);
// The name the save dialog suggests: the file's name, with the address's
// extension when the name has none; "download" and "bin" when neither
// says.
QString suggestedName(const QString& name, const QString& url);

// Reads the file from the agent's computer (at most 60 MiB), asks where
// to put it (from the Downloads folder) and writes it there atomically,
// off the GUI thread. Nothing read, or a failed write: "Couldn't save this
// file".
void save(FileReads& files, const QString& url, const QString& agentId, const QString& name, QWidget* parent);

} // namespace FileCard

class FileCardLayout final : public SpottedLayout {
public:
    FileCardLayout(const RowInput& input, const QString& name, const QString& url);

    qreal height() const override { return m_height; }
    qreal contentWidth() const override { return m_width; }
    void paint(QPainter& painter, const Look& look) const override;
    QString accessibleText() const override;

    const QString& title() const { return m_title; }
    const QString& meta() const { return m_meta; }
    bool openable() const { return m_openable; }
    const QRectF& cardRect() const { return m_card; }

private:
    QString m_name;
    QString m_title;
    QString m_meta;
    bool m_openable = false;
    QRectF m_card;
    QRectF m_icon;
    QRectF m_titleRect;
    QRectF m_metaRect;
    mutable PlainLine m_titleLine;
    mutable PlainLine m_metaLine;
    QRectF m_save;
    qreal m_width = 0;
    qreal m_height = 0;
};

class FileCardKind final : public RowKind {
public:
    std::unique_ptr<RowLayout> layout(const RowInput& input) const override;
    qreal estimate(const RowInput& input) const override;
    double guessPt(const ChatRow& row, double widthPt) const override;
};

} // namespace pelmar
