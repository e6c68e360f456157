#pragma once

namespace tvn::app {

// The hidden animation of the main menu's About picture: a second picture
// rolls up over it from below and back. Position 20 shows the About picture
// whole, 0 the second picture whole; direction +1 rolls towards the second
// picture, -1 back, 0 stands.
class RollAnimation {
public:
    static constexpr int kFull = 20;

    int position() const { return position_; }
    int direction() const { return direction_; }
    // Whether the step timer (tmrScr) runs.
    bool running() const { return running_; }

    // Setting a direction: from a standstill, the position starts at 0 for
    // -1 and at 20 for +1; the timer runs while the direction is not 0.
    void setDirection(int direction);
    // One timer tick: +1 moves the position down (while above 0), -1 up.
    void tick();
    // Clamps to 0..20; the timer stops at either end and runs between.
    void setPosition(int position);

    // The share of the picture height that the About picture keeps:
    // (position / 20) squared, so the roll speeds up towards its end.
    double aboutFraction() const;
    // The two pictures' geometry for a full height h (pixels): the About
    // picture's height, the second picture's top (relative to the About
    // picture's top) and height, and whether the second picture shows.
    struct Layout {
        int aboutHeight;
        int secondTop;
        int secondHeight;
        bool secondVisible;
    };
    Layout layout(int fullHeight) const;

private:
    int position_ = kFull;
    int direction_ = 0;
    bool running_ = false;
};

} // namespace tvn::app
