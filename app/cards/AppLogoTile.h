#pragma once

#include <QWidget>

namespace pelmar {

class Theme;

// An app's logo tile: its brand mark on a light rounded square when the
// application knows one, else the name's first letter. `side` in points.
class AppLogoTile : public QWidget {
    Q_OBJECT

public:
    AppLogoTile(Theme& theme, QString name, qreal side, QWidget* parent = nullptr);

    const QString& name() const { return m_name; }
    // The bundled mark drawn, or empty for the letter.
    const QString& markFile() const { return m_file; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme& m_theme;
    QString m_name;
    QString m_file;
    qreal m_side;
};

} // namespace pelmar
