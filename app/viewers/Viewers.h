#pragma once

#include <QObject>
#include <QUrl>

#include <optional>

namespace pelmar {

// What the full-window viewer shows: a file, media from a start index, or a
// diagram.
class Viewers final : public QObject {
    Q_OBJECT

public:
    struct Shown {
        enum class Kind { file, media, diagram };
        Kind kind = Kind::file;
        QUrl url;
        QString name;
        // A diagram's Mermaid source.
        QString text;
        bool operator==(const Shown&) const = default;
    };

    using QObject::QObject;

    const std::optional<Shown>& shown() const { return m_shown; }
    void setShown(const std::optional<Shown>& shown)
    {
        if (m_shown == shown)
            return;
        m_shown = shown;
        Q_EMIT shownChanged();
    }

Q_SIGNALS:
    void shownChanged();

private:
    std::optional<Shown> m_shown;
};

} // namespace pelmar
