#pragma once

// The audio module's one reading of a device's sample format, for the
// converter that turns it into the form a consumer wants.

#include "desktop/PcmConvert.h"

#include <QAudioFormat>

namespace pelmar {

inline PcmConvert::Format pcmFormatOf(const QAudioFormat& format)
{
    PcmConvert::Sample sample = PcmConvert::Sample::Int16;
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
        sample = PcmConvert::Sample::UInt8;
        break;
    case QAudioFormat::Int32:
        sample = PcmConvert::Sample::Int32;
        break;
    case QAudioFormat::Float:
        sample = PcmConvert::Sample::Float;
        break;
    default:
        break;
    }
    return {sample, format.channelCount(), format.sampleRate()};
}

} // namespace pelmar
