#pragma once

#include "app/modules/SampleModule.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace pelmar {

// Plays one voice sample at a time: a new one stops the one before, and a
// sample's end stops it. `playing` is the voice whose sample plays.
class SamplePlayer final : public QObject {
    Q_OBJECT

public:
    using OutputMaker = std::function<std::unique_ptr<SampleOutput>()>;

    // Without a maker, samples play through the sample module.
    explicit SamplePlayer(OutputMaker maker = {}, QObject* parent = nullptr);
    ~SamplePlayer() override;

    const std::optional<QString>& playing() const { return m_playing; }
    void play(const QUrl& url, const QString& voiceId);
    void stop();

Q_SIGNALS:
    void playingChanged();

private:
    OutputMaker m_maker;
    std::unique_ptr<SampleOutput> m_output;
    std::optional<QString> m_playing;
    // Which play an end belongs to: an end of an older sample is ignored.
    int m_serial = 0;
};

} // namespace pelmar

