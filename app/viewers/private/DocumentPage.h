#pragma once

#include "app/ui/Look.h"
#include "core/viewers/WordDocument.h"

#include <QTextEdit>

#include <memory>

class QTimer;

namespace pelmar {

// A word-processor document as a readable page: its headings, paragraphs,
// lists and tables in the Markdown page's column (at most 624 pt wide,
// centred, 15 pt prose on 24 pt lines), as plain text that can be selected
// and copied but not edited. The page is built in steps of a few
// milliseconds each, so no document holds the window up however much of it
// the reader kept; a large table goes in a few rows at a time.
class DocumentPage final : public QTextEdit {
    Q_OBJECT

public:
    DocumentPage(WordDocument document, const Look& look, QWidget* parent = nullptr);
    ~DocumentPage() override;

    void setLook(const Look& look);
    const WordDocument& wordDocument() const { return m_document; }
    // The page's text as a reader sees it (blocks on lines of their own).
    QString plainText() const { return toPlainText(); }
    // Whether every block is on the page.
    bool built() const;

    // The most one step spends putting blocks on the page.
    static constexpr int stepMilliseconds = 6;
    // A table of more cells than this goes in as pieces of about this many
    // (a row at least).
    static constexpr int tableCellsPerPiece = 120;

Q_SIGNALS:
    // The last block went on the page.
    void finished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Build;
    void rebuild();
    void step();
    void piece();
    void placeColumn();

    WordDocument m_document;
    Look m_look;
    std::unique_ptr<Build> m_build;
    QTimer* m_steps = nullptr;
};

} // namespace pelmar
