#pragma once

#include "app/ui/Look.h"

#include <QScrollArea>

#include <memory>

namespace pelmar {

class MessageBlocks;

// A Markdown file as a document: the message renderer's blocks in 15 pt
// prose on 24 pt lines, in a centred column at most 624 pt wide.
class MarkdownPage final : public QScrollArea {
    Q_OBJECT

public:
    MarkdownPage(QString text, const Look& look, QWidget* parent = nullptr);
    ~MarkdownPage() override;

    void setText(const QString& text);
    void setLook(const Look& look);
    // The column's width and left edge (pixels, in the page's viewport).
    QRect column() const;
    const MessageBlocks* blocks() const { return m_blocks.get(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class MarkdownPageSheet;
    void rebuild();
    void relayout();

    QString m_text;
    Look m_look;
    std::unique_ptr<MessageBlocks> m_blocks;
    QWidget* m_sheet = nullptr;
};

} // namespace pelmar
