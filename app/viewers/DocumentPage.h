#pragma once

#include "app/ui/Look.h"
#include "core/viewers/WordDocument.h"

#include <QTextEdit>

namespace pelmar {

// A word-processor document as a readable page: its headings, paragraphs,
// lists and tables in the Markdown page's column (at most 624 pt wide,
// centred, 15 pt prose on 24 pt lines), as plain text that can be selected
// and copied but not edited.
class DocumentPage final : public QTextEdit {
    Q_OBJECT

public:
    DocumentPage(WordDocument document, const Look& look, QWidget* parent = nullptr);

    void setLook(const Look& look);
    const WordDocument& wordDocument() const { return m_document; }
    // The page's text as a reader sees it (blocks on lines of their own).
    QString plainText() const { return toPlainText(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void placeColumn();

    WordDocument m_document;
    Look m_look;
};

} // namespace pelmar
