#pragma once

#include "app/ui/Controls.h"

#include <QFrame>

class QVBoxLayout;

namespace pelmar {

class Theme;

// The card that holds settings rows: a rounded panel in the tile grey; rows
// are added one under another (a row draws its own divider).
class SettingsGroup final : public QFrame {
    Q_OBJECT

public:
    explicit SettingsGroup(Theme& theme, QWidget* parent = nullptr);

    void addRow(QWidget* row);
    QVBoxLayout* rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QVBoxLayout* m_rows;
};

// The capsule button of settings pages and sheets, its title at 13 points:
// the main button of a group filled with the ink, the others with the wash;
// dimmed and inert while disabled.
class SettingsPill final : public HandButton {
    Q_OBJECT

public:
    SettingsPill(Theme& theme, const QString& title, bool primary, QWidget* parent = nullptr);

    bool isPrimary() const { return m_primary; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    bool m_primary;
};

} // namespace pelmar
