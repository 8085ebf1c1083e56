#pragma once

#include "app/render/TranscriptRules.h"
#include "core/store/StoreValues.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

namespace pelmar {

class TranscriptLayouts;
class TranscriptPainter;
class TranscriptScroller;

// How a transcript's own copy of its rows follows the store. The store
// announces a rebuild as a series of changes after its list is already the
// new one: the rows and heights follow each change in place, rows taken
// from the store's list by the change's range, and the series ends once
// the two lists line up again; a row replaced alone is painted again alone.
// The rows come since the last change are handed to the arrivals, which
// say which of them enter. It reads the store's rows for what the view
// shows and where the view stands; the rest it asks of the view.
class TranscriptFollower {
public:
    struct Reads {
        // The store's rows for what the view shows, and which chat or
        // thread that is.
        std::function<QList<ChatRow>()> rows;
        std::function<QString()> key;
    };
    struct Asks {
        // Another chat or thread is shown.
        std::function<void()> chatChanged;
        // The rows are about to change in place.
        std::function<void()> changing;
        // What the view derives from the rows is stale.
        std::function<void()> derived;
        // After the rows changed: the arrivals to tell (`freshChat`: the
        // rows are another chat's), then the view laid out anew with the
        // last row from before.
        std::function<void(bool freshChat)> arrived;
        std::function<void(const QString& oldLastId)> changed;
    };

    TranscriptFollower(TranscriptLayouts& rows, TranscriptPainter& painter, const TranscriptScroller& scroll,
                       Reads reads, Asks asks);

    // Reads the rows again whole.
    void reload();
    void follow(const RowsChange& change);
    // The next rows are read as a chat just opened.
    void forgetChat() { m_rowsKey.clear(); }

private:
    // Tells the arrivals what the chat shows before its first change.
    void noteBaseline();
    void finish(const QString& oldLast, bool idsChanged);

    TranscriptLayouts& m_layouts;
    TranscriptPainter& m_painter;
    const TranscriptScroller& m_scroll;
    Reads m_reads;
    Asks m_asks;
    // The arrivals learn what a chat shows only when its list of ids first
    // changes.
    Transcript::Arrivals m_arrivals;
    bool m_arrivalsNoted = false;
    // The ids of the rows come since the arrivals were last noted.
    QStringList m_arrivalsBrought;
    QString m_rowsKey;
    // A change announced in several parts: the last row before it began.
    std::optional<QString> m_seriesLast;
    bool m_seriesIdsChanged = false;
    QList<qsizetype> m_replaced;
};

} // namespace pelmar
