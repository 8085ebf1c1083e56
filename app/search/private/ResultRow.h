#pragma once

#include "app/state/SearchState.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

class QPainter;
class QRectF;
class QTextLayout;

namespace pelmar {

struct Look;

// The page titles of links, learnt as their tiles read the pages, for the
// whole run: a link's row shows its page's title once one is known. One
// table for the process; entries are never removed.
class LinkTitle final : public QObject {
    Q_OBJECT

public:
    static LinkTitle& shared();

    const QHash<QString, QString>& titles() const { return m_titles; }
    std::optional<QString> title(const QString& url) const;
    // Keeps a page's title (trimmed) for a link, keyed by the link exactly
    // as its row holds it; a blank title is not kept. Signals only when the
    // table changes.
    void learn(const QString& url, const QString& title);

Q_SIGNALS:
    void titlesChanged();
    // A link's site icon arrived (see `LinkTile::icon`).
    void iconsChanged();

private:
    QHash<QString, QString> m_titles;
};

// A key cap of the rows' number shortcuts ("Ctrl", "3"): at least 20 × 20
// points, with 4 points each side for a text of two or more characters.
namespace Keycap {
QSizeF size(const QString& text, const Look& look);
void paint(QPainter& painter, const QRectF& rect, const QString& text, const Look& look);
} // namespace Keycap

// The tile of a file hit's kind: its symbol in the kind's tint (grey
// without one) over a fill of the same colour.
namespace FileKindTile {
void paint(QPainter& painter, const QRectF& rect, const QString& kind, const Look& look);
}

// The tile of a link: the site's icon when one is known, else the link
// symbol, on the card face.
namespace LinkTile {
void paint(QPainter& painter, const QRectF& rect, const QPixmap& icon, const Look& look);
// The site icon of a link, once its preview is read: the first ask starts
// the read through the shared link-preview reader, which also teaches
// `LinkTitle` the page's title.
QPixmap icon(const QString& link);
}

// The 36-point mark a row leads with, by the row's kind.
namespace Leading {
// The symbol the mark shows; empty where it is the agent's own mark.
QString symbol(const Jump::Row& row, const SearchState::Listing& listing);
void paint(QPainter& painter, const QRectF& rect, const Jump::Row& row, const SearchState::Listing& listing,
           const Look& look);
}

// One row of the palette's results: the leading mark, the title with the
// query's matches in semibold, the secondary line, the badges and, at the
// trailing end, the Ctrl-digit caps, the row's kind or a routine's date.
// Painted from a layout made once per row, width, query and look.
class ResultRow {
public:
    static constexpr qreal height = 60;

    struct Input {
        const Jump::Row* row = nullptr;
        int index = 0;
        bool lit = false;
        const SearchState::Listing* listing = nullptr;
        QString query;
        SearchTab tab = SearchTab::All;
        bool shortcuts = false;
        QDateTime now;
    };

    ResultRow();
    ~ResultRow();

    // Lays the row out for `input` at `width` pixels unless the layout
    // already fits them.
    void prepare(const Input& input, qreal width, const Look& look);
    void paint(QPainter& painter, const QRectF& rect, const Input& input, const Look& look) const;

    // What the layout shows (for tests).
    QString title() const;
    // The title's runs set semibold.
    QStringList boldRuns() const;
    const QString& subtitle() const { return m_subtitle; }
    const QString& agentTitle() const { return m_agentTitle; }
    const QStringList& caps() const { return m_caps; }
    const QString& trailingText() const { return m_trailing; }
    bool hiddenBadge() const { return m_hidden; }
    bool checkmark() const { return m_checkmark; }

private:
    struct Key {
        qreal width = 0;
        quint64 generation = 0;
        double scale = 0;
        bool dark = false;
        QString query;
        SearchTab tab = SearchTab::All;
        bool shortcuts = false;
        int index = 0;
        // What the row shows, so a row whose content changes under the
        // same id (an agent renamed or hidden, a member renamed in a
        // group's line) is laid out again.
        Jump::Row row;
        QString subtitle;
        QString linkTitle;
        qint64 minute = 0;
        bool operator==(const Key&) const = default;
    };
    std::optional<Key> m_key;
    std::unique_ptr<QTextLayout> m_title;
    QString m_agentTitle;
    qreal m_agentTitleX = 0;
    QString m_subtitle;
    QString m_trailing;
    QStringList m_caps;
    bool m_hidden = false;
    bool m_checkmark = false;
    qreal m_textWidth = 0;
};

} // namespace pelmar
