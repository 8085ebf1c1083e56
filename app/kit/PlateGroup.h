#pragma once

#include "app/ui/Controls.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>

class QLabel;
class QPainter;
class QVBoxLayout;

namespace pelmar {

class Theme;
struct Look;

// The hairline between two rows of a settings card, drawn along a row's top
// edge.
namespace PlateDivider {
void paint(QPainter& painter, const QRect& row, const Look& look);
}

// A card of rows: an optional title above a rounded plate (16 pt corners,
// grey 38 dark, 244 light) that holds the rows one under the other, and an
// optional footer under it.
class PlateGroup : public QWidget {
    Q_OBJECT

public:
    PlateGroup(Theme& theme, const std::optional<QString>& title, QWidget* parent = nullptr);

    void addRow(QWidget* row);
    QVBoxLayout* rows() const { return m_rows; }
    QWidget* plate() const { return m_plate; }
    void setTitle(const std::optional<QString>& title);
    void setFooter(const std::optional<QString>& footer);
    QString title() const;

private:
    Theme& m_theme;
    QLabel* m_title;
    QWidget* m_plate;
    QVBoxLayout* m_rows;
    QLabel* m_footer;
};

// A full-width button row of a settings card: its title in the danger
// colour when destructive, else the action colour, faded when disabled; a
// hover grey unless disabled; at least 56 pt high.
class PlateActionRow : public QAbstractButton {
    Q_OBJECT

public:
    PlateActionRow(Theme& theme, const QString& title, bool destructive, bool divided, QWidget* parent = nullptr);

    void setDivided(bool divided);
    bool isDestructive() const { return m_destructive; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Theme& m_theme;
    bool m_destructive;
    bool m_divided;
};

// The capsule button of settings pages and sheets, its title at 13 points:
// the main button of a group filled with the ink, the others with the wash;
// dimmed and inert while disabled.
class PlatePill final : public HandButton {
    Q_OBJECT

public:
    PlatePill(Theme& theme, const QString& title, bool primary, QWidget* parent = nullptr);

    bool isPrimary() const { return m_primary; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    bool m_primary;
};

} // namespace pelmar
