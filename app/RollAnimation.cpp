/*
 * Computes the roll as plain numbers, without timer or widgets: the owner calls tick for each step
 * and places the pictures by layout.
 */
#include "app/RollAnimation.h"

#include <cmath>

namespace tvn::app {

void RollAnimation::setDirection(int direction)
{
    // Reversing during a roll keeps the current position, so the picture does not jump.
    if (direction_ == 0 && direction != 0)
        setPosition(direction < 0 ? 0 : kFull);
    direction_ = direction;
    running_ = direction_ != 0;
}

void RollAnimation::tick()
{
    if (direction_ > 0 && position_ > 0)
        setPosition(position_ - 1);
    else if (direction_ < 0)
        setPosition(position_ + 1);
}

void RollAnimation::setPosition(int position)
{
    if (position < 0) {
        position_ = 0;
        running_ = false;
    } else if (position > kFull) {
        position_ = kFull;
        running_ = false;
    } else {
        position_ = position;
        running_ = true;
    }
}

double RollAnimation::aboutFraction() const
{
    const double p = double(position_) / kFull;
    return p * p;
}

RollAnimation::Layout RollAnimation::layout(int fullHeight) const
{
    // With height 96 at position 10 the fraction is 0.25, giving 24 and 72; subtracting keeps the
    // sum exact despite rounding.
    const int about = int(std::lround(fullHeight * aboutFraction()));
    return { about, about, fullHeight - about, position_ < kFull };
}

} // namespace tvn::app
