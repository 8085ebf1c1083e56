#pragma once

#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <memory>

namespace pelmar {

// The sound of one voice sample: starts playing an address and tells once
// when it played to its end. Dropping it stops the sound.
class SampleOutput {
public:
    virtual ~SampleOutput() = default;
    virtual void play(const QUrl& url, std::function<void()> ended) = 0;
};

// QtMultimedia's player for voice samples, in a module of its own (see
// HeavyModules): nothing of it loads until a sample plays.
class SampleModule {
public:
    virtual ~SampleModule() = default;
    virtual std::unique_ptr<SampleOutput> output() = 0;

    // The loaded module, or null when it is not there.
    static SampleModule* shared();
};

} // namespace pelmar

#define PelmarSampleModule_iid "ai.pelmar.desktop.SampleModule/1"
Q_DECLARE_INTERFACE(pelmar::SampleModule, PelmarSampleModule_iid)
