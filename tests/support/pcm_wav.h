#pragma once

#include <QByteArray>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

namespace qv::test {

// A mono 16-bit PCM WAV file of `samples` (little-endian) at `sampleRate`. Header-only, so that the
// demo service can use it without linking the test support.
inline QByteArray pcmWav(const QByteArray& samples, int sampleRate)
{
    QByteArray wav;
    const auto put32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    const auto put16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav.append("RIFF");
    put32(quint32(36 + samples.size()));
    wav.append("WAVEfmt ");
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(quint32(sampleRate));
    put32(quint32(sampleRate * 2));
    put16(2);
    put16(16);
    wav.append("data");
    put32(quint32(samples.size()));
    wav.append(samples);
    return wav;
}

// `length` of sound whose value at each time (seconds) is `wave` (-1..1), as a WAV file.
inline QByteArray synthesizedWav(std::chrono::milliseconds length, const std::function<double(double)>& wave,
                                 int sampleRate = 22050)
{
    const int count = int(qint64(sampleRate) * length.count() / 1000);
    QByteArray samples(count * 2, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        const double value = std::clamp(wave(double(i) / sampleRate), -1.0, 1.0);
        qToLittleEndian(qint16(std::lround(32767.0 * value)), samples.data() + 2 * i);
    }
    return pcmWav(samples, sampleRate);
}

} // namespace qv::test
