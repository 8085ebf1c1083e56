#pragma once

#include "core/plugins/PluginWords.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace pelmar {

class Theme;
struct Look;

// The small controls and marks at the end of a connectors row or in a page
// head. Each shows what its owner passes in and keeps only hover and
// animation state of its own; its action is its `clicked` signal.

// A text button in a capsule. `label` and `soon` pills are tags: they take
// no clicks but keep full opacity; `disabled` dims a pill to 0.56.
class PluginPill : public QAbstractButton {
    Q_OBJECT

public:
    enum class Kind : quint8 { secondary, primary, label, soon };

    explicit PluginPill(Theme& theme, QWidget* parent = nullptr);
    PluginPill(Theme& theme, const QString& title, Kind kind, bool disabled, QWidget* parent = nullptr);

    void set(const QString& title, Kind kind, bool disabled);
    void setDisabled(bool disabled) { set(text(), m_kind, disabled); }
    Kind kind() const { return m_kind; }
    bool isDisabled() const { return m_disabled; }

    static bool takesClicks(Kind kind, bool disabled) { return !disabled && (kind == Kind::secondary || kind == Kind::primary); }
    static double opacity(bool disabled) { return disabled ? 0.56 : 1.0; }
    static QColor textColour(Kind kind, const Look& look);
    static QColor fill(Kind kind, bool lit, const Look& look);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Theme& m_theme;
    Kind m_kind = Kind::secondary;
    bool m_disabled = false;
};

// The large filled "Connect" button of a page head: a plus and the word on a
// capsule of ink, 85 % under the pointer unless disabled.
class ConnectPill : public QAbstractButton {
    Q_OBJECT

public:
    explicit ConnectPill(Theme& theme, QWidget* parent = nullptr);
    void setDisabled(bool disabled);
    bool isDisabled() const { return !isEnabled(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Theme& m_theme;
};

// The round add button of a row: a plus on a circle lit under the pointer,
// 0.45 opacity when disabled; tooltip "Connect".
class PlusMark : public QAbstractButton {
    Q_OBJECT

public:
    explicit PlusMark(Theme& theme, QWidget* parent = nullptr);
    void setDisabled(bool disabled) { setEnabled(!disabled); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Theme& m_theme;
};

// The ring that turns once every 0.7 s while an entry is being added; it
// stands still under Reduce Motion.
class AddingSpinner : public QWidget {
    Q_OBJECT

public:
    AddingSpinner(Theme& theme, const QString& name, QWidget* parent = nullptr);
    void setName(const QString& name);
    bool isTurning() const;
    qreal angle() const { return m_angle; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Theme& m_theme;
    QVariantAnimation* m_turn;
    qreal m_angle = 0;
};

// A green check; its title is its tooltip ("Added", "Connected").
class AddedMark : public QWidget {
    Q_OBJECT

public:
    AddedMark(Theme& theme, const QString& title, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
};

// The word of an installed server's status in its tone's colour, with the
// status detail as tooltip for an error only.
namespace StatusWord {
QColor colour(Plugins::Tone tone, const Look& look);
QString tooltip(const QString& status, const std::optional<QString>& detail);
} // namespace StatusWord

// "Team" with a people symbol on a faint capsule; `tip` is its tooltip.
class TeamBadge : public QWidget {
    Q_OBJECT

public:
    TeamBadge(Theme& theme, QWidget* parent = nullptr);
    void setTip(const QString& tip) { setToolTip(tip); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
};

// An on/off switch that shows what its owner says: a click asks the owner
// (`flipped`) and the switch moves only when the owner passes a new state.
class PluginSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit PluginSwitch(Theme& theme, QWidget* parent = nullptr);
    void set(bool on, const QString& label, bool disabled);
    bool isOn() const { return m_on; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void flipped();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    bool m_on = false;
};

// The square icon of a skill: compact below 50 pt (faint fill, smaller
// secondary symbol), large with a border from 50 pt.
class SkillTile : public QWidget {
    Q_OBJECT

public:
    SkillTile(Theme& theme, qreal side, QWidget* parent = nullptr);
    static bool isCompact(qreal side) { return side < 50; }
    qreal side() const { return m_side; }
    void setOpacity(double opacity);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    qreal m_side;
    double m_opacity = 1.0;
};

} // namespace pelmar
