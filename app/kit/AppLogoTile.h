#pragma once

#include "app/ui/Look.h"

#include <QPixmap>
#include <QWidget>

#include <optional>

class QPainter;

namespace pelmar {

class Theme;

// The logo of a connector or brand by name, from the bundled marks: the
// connector mark under the name's slug, else under its connector icon,
// else the mark of the first brand row of that name (the search ends
// there); none otherwise. Gives the mark's resource path.
std::optional<QString> brandLogo(const QString& name);
// An app's own icon for an icon name, when one is bundled.
std::optional<QString> appIconFile(const QString& iconName);
// A bundled mark drawn at a size in pixels, cached per mark, size and
// scheme.
QPixmap logoPixmap(const QString& file, QSize pixels, bool dark);

// An app icon at `rect`: filled to the square, rounded (0.2237 of the
// side) and lined with ink at 0.16 dark, 0.08 light, 0.5 pt inside.
void paintAppIconImage(QPainter& painter, const QRectF& rect, const QString& file, const Look& look);
// An app's logo tile at `rect`: its own icon when one is bundled; else its
// brand or connector mark, or the name's first letter, on the tile grey
// with corners of 11/40 of the side. `id` is looked up before the name.
void paintAppLogoTile(QPainter& painter, const QRectF& rect, const QString& name, const Look& look,
                      const std::optional<QString>& id = std::nullopt);

// The logo tile as a widget, `side` points square.
class AppLogoTile : public QWidget {
    Q_OBJECT

public:
    AppLogoTile(Theme& theme, QString name, qreal side, QWidget* parent = nullptr,
                std::optional<QString> id = std::nullopt);

    const QString& name() const { return m_name; }
    void setName(const QString& name, const std::optional<QString>& id = std::nullopt);
    // The bundled mark drawn, or empty for the letter.
    QString markFile() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QString m_name;
    std::optional<QString> m_id;
    qreal m_side;
};

} // namespace pelmar
