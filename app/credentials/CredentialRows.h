#pragma once

#include "core/requests/StoredCredential.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcorotask.h>

class QHBoxLayout;

namespace pelmar {

class Theme;
struct Look;

// Where a tile's site picture comes from: the bytes of the site's icon, or
// none. The application's site-icon cache by default.
using SiteIconLookup = std::function<QCoro::Task<std::optional<QByteArray>>(QString site)>;
SiteIconLookup defaultSiteIconLookup();

// The square picture of a stored entry: the site's icon on white once it
// has come, else the person symbol for a contact card, else the title's
// first letter. The icon is asked for when the tile is first painted, so
// rows far out of view never ask.
class DesktopSiteIconTile final : public QWidget {
    Q_OBJECT

public:
    DesktopSiteIconTile(Theme& theme, qreal side, QWidget* parent = nullptr);

    void set(std::optional<QString> site, QString title, bool contact);
    void setLookup(SiteIconLookup lookup) { m_lookup = std::move(lookup); }
    const std::optional<QString>& site() const { return m_site; }
    bool hasIcon() const { return !m_icon.isNull(); }
    // Whether a lookup was started for the current site.
    bool asked() const { return m_asked; }
    // The letter drawn without an icon ("" for a contact card or none).
    QString mark() const;
    // Asks for the icon now (painting does it when needed).
    void lookUp();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QCoro::Task<> fetch(QPointer<DesktopSiteIconTile> self, SiteIconLookup lookup, QString site,
                               quint64 generation);

    Theme& m_theme;
    qreal m_side;
    std::optional<QString> m_site;
    QString m_title;
    bool m_contact = false;
    QImage m_icon;
    SiteIconLookup m_lookup;
    bool m_asked = false;
    quint64 m_generation = 0;
};

// A clickable row of the credentials page: the caller's leading content, a
// flexible space and a chevron; padded 18/10, at least 56 high, the hover
// fill under the pointer and a divider over its top edge when divided.
class DesktopStoreLine : public QAbstractButton {
    Q_OBJECT

public:
    explicit DesktopStoreLine(Theme& theme, QWidget* parent = nullptr);

    // Where the leading content goes.
    QHBoxLayout* leading() const { return m_leading; }
    void setDivided(bool divided);
    bool divided() const { return m_divided; }
    bool isHovering() const { return m_hovering; }

    QSize sizeHint() const override;
    // As narrow as the row's fixed parts: the words give way (they end in
    // an ellipsis), so the row fits a small window's settings.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    virtual void restyle();
    Theme& theme() const { return m_theme; }
    // The chevron's rectangle; none for rows without one.
    virtual bool hasChevron() const { return true; }
    QHBoxLayout* row() const { return m_row; }

private:
    Theme& m_theme;
    QHBoxLayout* m_row = nullptr;
    QHBoxLayout* m_leading = nullptr;
    bool m_divided = false;
    bool m_hovering = false;
};

// "Add Login", "Add Contact Info": the plus symbol and the title in the
// action colour, no chevron, padded 18/14.
class DesktopStoreAddRow final : public DesktopStoreLine {
    Q_OBJECT

public:
    DesktopStoreAddRow(Theme& theme, QString title, QWidget* parent = nullptr);
    const QString& title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hasChevron() const override { return false; }
    void restyle() override;

private:
    QString m_title;
};

// One stored login or contact card: its tile, its title and, when there is
// one, its subtitle.
class DesktopCredentialLine final : public DesktopStoreLine {
    Q_OBJECT

public:
    DesktopCredentialLine(Theme& theme, StoredCredential entry, QWidget* parent = nullptr);

    const StoredCredential& entry() const { return m_entry; }
    void setEntry(StoredCredential entry);
    DesktopSiteIconTile* tile() const { return m_tile; }
    QString titleText() const { return m_entry.title(); }
    QString subtitleText() const { return m_entry.subtitle(); }

private:
    class Words;
    void restyle() override;

    StoredCredential m_entry;
    DesktopSiteIconTile* m_tile = nullptr;
    Words* m_words = nullptr;
};

} // namespace pelmar
