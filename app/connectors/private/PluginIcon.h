#pragma once

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace pelmar {

class PluginsModel;
class Theme;

// The square icon of a connector, plugin or app: the app's bundled icon
// (found by id, else by name), else a tile with the brand mark of the name,
// the model's loaded logo of `iconUrl`, or the name's first letter. A logo
// not loaded yet is asked for once; the same widget shows it when it lands.
class PluginIcon : public QWidget {
    Q_OBJECT

public:
    struct Picture {
        enum class Kind : quint8 { appIcon, brandMark, logo, letter };
        Kind kind = Kind::letter;
        // The bundled file of an app icon or brand mark.
        QString file;
        // The upper-cased first character; empty for an empty name.
        QString letter;
        bool operator==(const Picture&) const = default;
    };
    // What the icon shows for these inputs and the loaded logos.
    static Picture pick(const QString& name, const std::optional<QString>& iconUrl, const std::optional<QString>& id,
                        const QHash<QString, QImage>& logos);
    // Whether a logo must be asked for: a tile without a brand mark whose
    // address is not loaded yet.
    static bool wantsLogo(const QString& name, const std::optional<QString>& iconUrl, const std::optional<QString>& id,
                          const QHash<QString, QImage>& logos);

    PluginIcon(Theme& theme, PluginsModel* model, qreal side, QWidget* parent = nullptr);

    void set(const QString& name, const std::optional<QString>& iconUrl, const std::optional<QString>& id);
    const Picture& picture() const { return m_picture; }
    void setOpacity(double opacity);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void repick();

    Theme& m_theme;
    QPointer<PluginsModel> m_model;
    qreal m_side;
    QString m_name;
    std::optional<QString> m_iconUrl;
    std::optional<QString> m_id;
    Picture m_picture;
    QPixmap m_logo;
    QSize m_logoFor;
    double m_opacity = 1.0;
};

} // namespace pelmar
