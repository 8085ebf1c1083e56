#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <vector>

class QTextDocument;
class QTextEdit;

namespace pelmar {

// A text view's repaint after a typed key, narrowed to the lines the key
// changed. Qt repaints an edited paragraph whole, and a translucent view has
// everything under it painted again too: for a draft of several lines over
// the transcript, the rows under every line of it with each key. While a
// `Narrowing` is held (around a key's handling), the layout's repaint of an
// insertion or a deletion is held back; when it ends, only the lines that
// differ from before and the lines of the caret before and after are
// repainted. Any other
// change (a format, a replaced selection, several edits, an empty text
// before or after, a paragraph not laid out) repaints all that Qt asked.
class EditRepaint final : public QObject {
    Q_OBJECT

public:
    // Takes over the view's repaint requests; inactive when Qt's text
    // control can't be reached, and the view repaints as Qt does.
    explicit EditRepaint(QTextEdit& view);

    bool active() const { return m_active; }

    class Narrowing {
    public:
        explicit Narrowing(EditRepaint& repaint);
        ~Narrowing();
        Narrowing(const Narrowing&) = delete;
        Narrowing& operator=(const Narrowing&) = delete;

    private:
        EditRepaint* m_repaint = nullptr;
    };

private Q_SLOTS:
    void repaintContents(const QRectF& contents);

private:
    // One laid-out line: its characters in the document and its band in
    // the document's coordinates.
    struct Line {
        int start = 0;
        int length = 0;
        qreal top = 0;
        qreal height = 0;
    };
    struct Edit {
        int position = 0;
        int removed = 0;
        int added = 0;
    };

    bool begin();
    void end();
    // Every line of the document; none when a paragraph isn't laid out.
    std::vector<Line> lines() const;
    // How far the view is scrolled: the document's point at the viewport's
    // top left.
    QPoint scrolled() const;
    static QRectF band(const Line& line);
    static QRectF caretLines(const std::vector<Line>& lines, int position);
    QRectF changedLines(const std::vector<Line>& after, const Edit& edit) const;
    // Repaints a rectangle of the document, as the view itself does.
    void update(const QRectF& contents);

    QTextEdit& m_view;
    QPointer<QTextDocument> m_document;
    bool m_active = false;
    bool m_holding = false;
    bool m_heldAll = false;
    QRectF m_held;
    std::vector<Line> m_before;
    int m_caretBefore = 0;
    // The edits while held, and the first of them.
    int m_edits = 0;
    Edit m_edit;
};

} // namespace pelmar
