#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

namespace pelmar {

class FilmPlayerView;
class PlayerModule;

// A film in the player module's video view with its inline controls, paused
// at the start; taking it down pauses it. Without the module it stays
// black. `modules` says where players come from (none: the multimedia
// module; tests leave it out).
class FilmPlayer final : public QWidget {
    Q_OBJECT

public:
    using ModuleSource = std::function<PlayerModule*()>;
    FilmPlayer(const QUrl& url, ModuleSource modules, QWidget* parent = nullptr);
    ~FilmPlayer() override;

    QUrl url() const { return m_url; }
    // Another film replaces the player; the same one keeps it.
    void setUrl(const QUrl& url);
    bool playing() const;
    void pause();
    // The module's player, if it loaded.
    FilmPlayerView* view() const { return m_view.get(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QUrl m_url;
    ModuleSource m_modules;
    std::unique_ptr<FilmPlayerView> m_view;
};

} // namespace pelmar
