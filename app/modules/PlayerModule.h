#pragma once

#include <QByteArray>
#include <QColor>
#include <QUrl>
#include <QtPlugin>

#include <memory>

class QWidget;

namespace pelmar {

// A small player of one sound file's bytes: play and pause, where it is,
// and how long it runs.
class AudioPlayerView {
public:
    virtual ~AudioPlayerView() = default;
    virtual QWidget* widget() const = 0;
    virtual void setColours(const QColor& ink, const QColor& faint) = 0;
    virtual bool playing() const = 0;
};

// A film player with its own inline controls (play and pause, where it
// is), paused at the start until the user plays it.
class FilmPlayerView {
public:
    virtual ~FilmPlayerView() = default;
    virtual QWidget* widget() const = 0;
    virtual QUrl url() const = 0;
    virtual bool playing() const = 0;
    virtual void pause() = 0;
    // Where it is in the film (ms).
    virtual qint64 position() const = 0;
};

// QtMultimedia's player for the file viewer, in a module of its own (see
// HeavyModules): nothing of it loads until a sound file is opened.
class PlayerModule {
public:
    virtual ~PlayerModule() = default;
    // `name` tells the decoder the file's type by its extension.
    virtual std::unique_ptr<AudioPlayerView> audio(const QByteArray& bytes, const QString& name, QWidget* parent) = 0;
    // A film from a local file, or a stream on this computer.
    virtual std::unique_ptr<FilmPlayerView> film(const QUrl& url, QWidget* parent) = 0;

    static PlayerModule* shared();
};

} // namespace pelmar

#define PelmarPlayerModule_iid "ai.pelmar.desktop.PlayerModule/3"
Q_DECLARE_INTERFACE(pelmar::PlayerModule, PelmarPlayerModule_iid)
