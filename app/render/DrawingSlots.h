#pragma once

#include "app/render/Drawing.h"
#include "app/render/DrawingMemory.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>

#include <vector>

class QWidget;

namespace pelmar {

class DrawingPool;
class DrawingView;

// Fills the drawing holes of painted messages (the transcript's rows, the
// exchange view's bubbles, the Markdown page's blocks). The owner tells it
// after every layout and scroll which holes are in view; each hole whose
// drawing has no picture yet at its width gets a web view of the pool,
// placed over it, until the page has drawn and held still. The page's
// height and failure go into the memory the message layouts read (the
// owner lays those messages out again on `settled`), its picture too (the
// owner paints again on `drawn`), and the view moves on to the next hole.
// Nothing here waits for a page: a hole without a picture paints nothing
// until its view has drawn, and at most `DrawingPool::capacity` views are
// ever made.
class DrawingSlots final : public QObject {
    Q_OBJECT

public:
    struct Hole {
        // Who lays the hole out (a row id, a message id), told on `settled`.
        QString owner;
        Drawing drawing;
        // In the host's pixels.
        QRectF rect;
        bool operator==(const Hole&) const = default;
    };

    // The views are children of `host`, under its other children, and let
    // the pointer through to it.
    explicit DrawingSlots(QWidget* host, QObject* parent = nullptr);
    ~DrawingSlots() override;

    DrawingMemory& memory() { return m_memory; }
    const DrawingMemory& memory() const { return m_memory; }
    const DrawingPool& pool() const { return *m_pool; }

    // The holes in view now, nearest the reader first; `zoom` is pixels per
    // point and `dark` the appearance they are drawn in.
    void place(QList<Hole> holes, qreal zoom, bool dark);
    // The holes last placed.
    const QList<Hole>& holes() const { return m_holes; }
    // The view drawing a hole now, or null.
    DrawingView* viewFor(const QString& owner, const Drawing& drawing) const;
    // Whether the drawing of a hole still waits for its picture.
    bool waits(const Hole& hole) const;

Q_SIGNALS:
    // A drawing's height or failure became known: the owner lays it out
    // again.
    void settled(const QString& owner);
    // A picture arrived: the owner paints again.
    void drawn();

private:
    struct Slot {
        QPointer<DrawingView> view;
        Hole hole;
    };

    void assign();
    void follow(DrawingView* view);
    void onHeight(DrawingView* view, qreal height);
    void onFailed(DrawingView* view);
    void onDrawn(DrawingView* view, const QImage& picture);
    // The owners of the holes in view that show a drawing.
    QStringList ownersOf(const Drawing& drawing) const;
    void fit(DrawingView* view, const QRectF& rect);

    QPointer<QWidget> m_host;
    DrawingPool* m_pool = nullptr;
    DrawingMemory m_memory;
    QList<Hole> m_holes;
    std::vector<Slot> m_slots;
    qreal m_zoom = 1;
    bool m_dark = false;
    bool m_assigning = false;
    bool m_again = false;
};

} // namespace pelmar
