#pragma once

namespace engine {

// Where the reference canvas lands in a window: scaled uniformly and centred, with bars on the
// sides that do not fit (letterboxing).
struct Viewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    float scale = 1.f;
};

// The UI and the world are laid out on one 1280x720 landscape canvas; the window shows it scaled.
class Canvas {
public:
    static constexpr int Width = 1280;
    static constexpr int Height = 720;

    // The viewport of a window of that size (a window of size 0 gets an empty viewport).
    static Viewport Fit(int windowWidth, int windowHeight);
    // A window point on the canvas; false when it falls on a bar.
    static bool ToCanvas(const Viewport& viewport, float windowX, float windowY, float& canvasX,
                         float& canvasY);
};

}  // namespace engine
