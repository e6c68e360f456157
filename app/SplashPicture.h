#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <random>

namespace tvn::app {

// The splash pictures: files "tvcimg*.bmp" in the folder "img" of the
// program's folder, in the order the file system lists them (none when the
// folder is missing).
QStringList splashPictureFiles(const QString& appPath);

// Which of count pictures to show: start with the first; while a random
// number in [0, 1) is 0.5 or more and another file follows, move on. The
// k-th of n is thus taken with probability 1/2^k, the last with the rest.
// -1 when count is 0.
int chooseSplashPicture(int count, const std::function<double()>& random01);

// The splash's random numbers, seeded with the minutes and seconds of the
// start as the four-digit number mmss.
class SplashRandom {
public:
    explicit SplashRandom(int mmss)
        : engine_(static_cast<unsigned>(mmss))
    {
    }
    double operator()() { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

private:
    std::mt19937 engine_;
};

} // namespace tvn::app
