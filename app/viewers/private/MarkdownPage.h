#pragma once

#include "app/ui/Look.h"

#include <QScrollArea>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace pelmar {

class DrawingSlots;
class MessageBlocks;
class TranscriptSelection;

// A Markdown file as a document: the message renderer's blocks in 15 pt
// prose on 24 pt lines, in a centred column at most 624 pt wide. Its text
// is chosen by dragging and copied with Ctrl+C or the context menu; links
// open, code blocks copy from their button, diagrams and maths are drawn
// by web views (a click on a diagram opens it large).
class MarkdownPage final : public QScrollArea {
    Q_OBJECT

public:
    MarkdownPage(QString text, const Look& look, QWidget* parent = nullptr);
    ~MarkdownPage() override;

    void setText(const QString& text);
    void setLook(const Look& look);
    // What a click on a link and on a diagram does (nothing until set).
    void setOpenLink(std::function<void(const QUrl&)> open) { m_openLink = std::move(open); }
    void setOpenDiagram(std::function<void(const QString& source)> open) { m_openDiagram = std::move(open); }

    // The column's width and left edge (pixels, in the page's viewport).
    QRect column() const;
    const MessageBlocks* blocks() const { return m_blocks.get(); }
    QWidget* sheet() const { return m_sheet; }
    DrawingSlots* drawings() const { return m_drawings; }
    TranscriptSelection* selection() const { return m_selection; }
    // The chosen text, none when nothing is chosen; copying puts it on the
    // clipboard (whether there was any).
    std::optional<QString> selectedText() const;
    bool copySelection() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class MarkdownPageSheet;
    void rebuild();
    void relayout();
    void placeDrawings();

    QString m_text;
    Look m_look;
    std::unique_ptr<MessageBlocks> m_blocks;
    QWidget* m_sheet = nullptr;
    DrawingSlots* m_drawings = nullptr;
    TranscriptSelection* m_selection = nullptr;
    bool m_selecting = false;
    std::function<void(const QUrl&)> m_openLink;
    std::function<void(const QString&)> m_openDiagram;
};

} // namespace pelmar
