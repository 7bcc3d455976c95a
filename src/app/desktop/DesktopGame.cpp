/*
 * Runs the game in an SDL window: events become named inputs on the shared InputStream, the stream
 * steps the game, and a SceneDrawer paints the result through an SdlPainter. Run opens the window
 * and loops by itself, while Open followed by Present or Frame leaves the pace to the caller.
 * Opening must come first, because the window, renderer and painter do not exist before it.
 * Keyboard, controller and wheel share one path by key name, and mouse and touch share another by
 * canvas point. RenderPng stands apart and draws to a memory surface without a window.
 */
#include "app/desktop/DesktopGame.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <stdexcept>
#include <thread>

#include "app/desktop/KeyMap.h"
#include "app/desktop/PointerInput.h"
#include "app/desktop/RendererChoice.h"
#include "app/session/InputStream.h"
#include "app/session/Replay.h"
#include "platform/base/Files.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/images/ImageCodec.h"
#include "platform/render/Canvas.h"
#include "platform/render/SceneDrawer.h"
#include "platform/render/SdlPainter.h"
#include "platform/ui/Button.h"

namespace game {

namespace {

// The longest step, in seconds, that Loop hands to the game for one frame.
constexpr float MaxFrameTime = 0.1f;
// The frame length Loop sleeps up to when the display does not set the pace, about 16.7 ms.
constexpr double FallbackFrameSeconds = 1.0 / 60.0;

// The controller's buttons as keyboard keys, so one table says what every input does.
const char* ControllerKey(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return "Left";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return "Right";
        case SDL_CONTROLLER_BUTTON_A:
            return "Space";
        case SDL_CONTROLLER_BUTTON_X:
            return "J";
        case SDL_CONTROLLER_BUTTON_B:
            return "S";
        case SDL_CONTROLLER_BUTTON_Y:
            return "1";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return "H";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return "M";
        case SDL_CONTROLLER_BUTTON_START:
            return "Escape";
        default:
            // Buttons without a key give null, and Handle then ignores the event.
            return nullptr;
    }
}

// The order of the names is the priority: the first one that exists, has a Button and is usable
// wins. Null when none qualifies.
engine::Button* UsableButton(engine::Runtime& runtime, const std::vector<std::string>& names) {
    for (const auto& name : names)
        if (auto* o = runtime.Find(name))
            if (auto* b = o->GetComponent<engine::Button>(); b && b->Usable()) return b;
    return nullptr;
}

}  // namespace

// Owns all the SDL objects. The pointers stay null until Open has made them, so the destructor
// also copes with an Open that threw halfway.
struct DesktopGame::Impl {
    engine::Runtime& runtime;
    DesktopOptions options;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool vsync = false;
    bool software = false;
    // Set by window events only. While false, neither Loop nor Frame steps the game, though both
    // go on drawing.
    bool focused = true;
    bool quit = false;
    std::unique_ptr<engine::SdlPainter> painter;
    std::unique_ptr<engine::SceneDrawer> drawer;
    InputStream& stream;  // the run's, made by its session
    PointerInput pointer;
    // Keys whose press worked a button, so their release releases that button.
    std::map<std::string, engine::ObjectRef> heldControls;
    // Opened as devices are announced, and closed in the destructor.
    std::vector<SDL_GameController*> controllers;
    int windowedWidth = 0, windowedHeight = 0;  // the window's size before full screen
    // Starts at -1, which no real size equals, so the first Resized always sets the viewport.
    int outputWidth = -1, outputHeight = -1;    // what the viewport is fitted to

    Impl(InputStream& s, DesktopOptions o)
        : runtime(s.runtime()), options(std::move(o)), stream(s), pointer(s.runtime(), s) {}

    ~Impl() {
        // Taken down in reverse order of making: the drawer refers to the painter, the painter
        // draws with the renderer, and the renderer belongs to the window.
        drawer.reset();
        painter.reset();
        for (auto* c : controllers) SDL_GameControllerClose(c);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        // Only what this window started: the sound output ends on its own, later.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
    }

    void Open() {
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive once, as touches
        // Linear filtering. SDL reads this hint when a texture is created, so it has to be set
        // before any picture is loaded.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0)
            throw std::runtime_error(std::string("cannot start SDL: ") + SDL_GetError());
        // With high DPI allowed, the renderer's output may have more pixels than the window has
        // units, which is why ToCanvas and CanvasToWindow scale between the two.
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window = SDL_CreateWindow("Tollivar", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                  options.height, flags);
        if (!window) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
        renderer = CreateWindowRenderer(window);
        if (!renderer) throw std::runtime_error(std::string("cannot create a renderer: ") + SDL_GetError());
        // Asks what the renderer really got: vsync decides whether Loop must sleep, and software
        // whether Draw hands over the window's surface.
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer, &info);
        vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        painter = std::make_unique<engine::SdlPainter>(renderer, options.fontPath, options.fallbackFontPaths);
        drawer = std::make_unique<engine::SceneDrawer>(*painter);
        Resized();
        // SDL sends typed characters as SDL_TEXTINPUT events only while text input is on; text
        // fields are filled from those.
        SDL_StartTextInput();
    }

    // The canvas fitted to what the renderer draws into now. Checked every frame, since a switch
    // to full screen and back may settle a few frames later, or without a size event at all.
    void Resized() {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        // Nothing to do while the output size stands, which keeps the check in every Draw cheap.
        if (w == outputWidth && h == outputHeight) return;
        outputWidth = w;
        outputHeight = h;
        painter->SetViewport(engine::Canvas::Fit(w, h));
    }

    // Window pixels to canvas pixels with y up, as the UI rects are.
    bool ToCanvas(float wx, float wy, float& cx, float& cy) const {
        int ww = 0, wh = 0, ow = 0, oh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
        // Window units to output pixels: a 1280 wide window with 2560 pixels of output gives 2, so
        // x 100 becomes 200 before the viewport is undone. A zero size falls back to 1 rather than
        // dividing by it.
        const float sx = ww > 0 ? static_cast<float>(ow) / ww : 1.f;
        const float sy = wh > 0 ? static_cast<float>(oh) / wh : 1.f;
        if (!engine::Canvas::ToCanvas(painter->viewport(), wx * sx, wy * sy, cx, cy)) return false;
        // The canvas conversion counts y from the top, so it is turned over here. A point it
        // rejects returns false before this, and callers must not use its coordinates.
        cy = engine::Canvas::Height - cy;
        return true;
    }

    // Common entry for keyboard, controller and wheel; KeyMap decides by name what the key does.
    // Repeats are dropped for every kind, so holding a key acts once.
    void Key(const std::string& name, bool down, bool repeat) {
        const KeyAction action = KeyMap::Lookup(name);
        switch (action.kind) {
            case KeyAction::Kind::HeldKey:
                if (!repeat)
                    stream.Apply(
                        {down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, action.heldKey, {}});
                break;
            case KeyAction::Kind::Control:
                if (repeat) break;
                if (down) {
                    // When no listed button is usable nothing is stored, and the later release
                    // finds no entry and does nothing.
                    if (auto* b = UsableButton(runtime, action.controls)) {
                        heldControls[name] = b->gameObject().ref();
                        // The path is copied before any input is applied, so the button itself is
                        // not touched again after the game has reacted to the press.
                        const std::string path = b->gameObject().Path();
                        stream.Apply({InputEvent::Kind::Press, path, {}});
                        // The click follows the press at once, so a key acts on going down; only
                        // the release waits for the key to come up.
                        stream.Apply({InputEvent::Kind::Click, path, {}});
                    }
                } else if (auto it = heldControls.find(name); it != heldControls.end()) {
                    // The button may be gone by the time the key is released. Then no release is
                    // sent, but the entry is still removed.
                    if (auto* o = it->second.get()) stream.Apply({InputEvent::Kind::Release, o->Path(), {}});
                    heldControls.erase(it);
                }
                break;
            case KeyAction::Kind::ToggleFullscreen:
                if (down && !repeat) {
                    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
                    // Saved only on the way into full screen. A game started in full screen has 0
                    // by 0 here, and the restore below is skipped.
                    if (!full) SDL_GetWindowSize(window, &windowedWidth, &windowedHeight);
                    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                    // Back to the size it had: without a window manager nobody else restores it.
                    if (full && windowedWidth > 0 && windowedHeight > 0)
                        SDL_SetWindowSize(window, windowedWidth, windowedHeight);
                    Resized();
                }
                break;
            case KeyAction::Kind::None:
                break;
        }
    }

    // A press or release of the pointer at a canvas point.
    void Tap(bool down, bool inside, float cx, float cy) {
        if (down) {
            // A press outside the canvas is ignored.
            if (inside) pointer.Down(cx, cy);
        } else {
            // A release is passed on even from outside, as the point (-1, -1), so the pointer
            // learns that the press has ended.
            pointer.Up(inside ? cx : -1.f, inside ? cy : -1.f);
        }
    }

    void Handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                quit = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    focused = false;
                    // A key or button let go while away must not stay held.
                    heldControls.clear();
                    pointer.Cancel();
                    stream.Apply({InputEvent::Kind::FocusLost, {}, {}});
                    runtime.audio().Pause(true);
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    focused = true;
                    runtime.audio().Pause(false);
                } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    Resized();
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const bool down = e.type == SDL_KEYDOWN;
                // Return and Backspace act on the field; every other key event, releases included,
                // stops here. The characters themselves arrive as SDL_TEXTINPUT.
                if (pointer.editing()) {
                    // An open text field takes the keyboard: no running while typing a name.
                    if (down && e.key.keysym.sym == SDLK_BACKSPACE) pointer.Backspace();
                    if (down && (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER))
                        pointer.Return();
                    break;
                }
                // The name comes from the key's symbol, so it follows the player's keyboard layout
                // and not the physical position.
                Key(SDL_GetKeyName(e.key.keysym.sym), down, e.key.repeat != 0);
                break;
            }
            case SDL_TEXTINPUT:
                pointer.Text(e.text.text);
                break;
            case SDL_MOUSEWHEEL:
                if (e.wheel.y != 0) {
                    // A flipped wheel reports the opposite sign, so y of 1 counts as WheelUp
                    // normally and as WheelDown when flipped.
                    const char* key = (e.wheel.y > 0) != (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                                          ? "WheelUp"
                                          : "WheelDown";
                    // A wheel notch has no release of its own, so press and release are sent
                    // together and nothing stays held.
                    Key(key, true, false);
                    Key(key, false, false);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.button != SDL_BUTTON_LEFT) break;
                float cx = 0, cy = 0;
                const bool inside =
                    ToCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y), cx, cy);
                Tap(e.type == SDL_MOUSEBUTTONDOWN, inside, cx, cy);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERUP: {
                // SDL gives touch positions as fractions of the window: 0.5 across a 1280 wide
                // window is 640. After that they go the way of the mouse.
                int ww = 0, wh = 0;
                SDL_GetWindowSize(window, &ww, &wh);
                float cx = 0, cy = 0;
                const bool inside = ToCanvas(e.tfinger.x * ww, e.tfinger.y * wh, cx, cy);
                Tap(e.type == SDL_FINGERDOWN, inside, cx, cy);
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                // SDL also announces controllers that were plugged in before the start, so this
                // one place opens them all. Button events come only from opened controllers.
                if (auto* c = SDL_GameControllerOpen(e.cdevice.which)) controllers.push_back(c);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                if (const char* key = ControllerKey(e.cbutton.button))
                    Key(key, e.type == SDL_CONTROLLERBUTTONDOWN, false);
                break;
            default:
                break;
        }
    }

    void Draw() {
        Resized();
        // On the software renderer, cached pictures go straight into the window's pixels (the
        // surface is made anew when the window's size changes).
        if (software) painter->SetSoftwareTarget(SDL_GetWindowSurface(window));
        // The text being typed lives in the pointer input until it is finished, so the drawer gets
        // the field and its text separately.
        drawer->Draw(runtime, pointer.editing(), pointer.editText());
        SDL_RenderPresent(renderer);
    }

    // Empties the whole queue, so all input that is waiting reaches the game before the next step.
    void Poll() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) Handle(e);
    }

    int Loop() {
        using Clock = std::chrono::steady_clock;
        auto last = Clock::now();
        runtime.FlushSceneLoad();
        // Two ways out: the window was closed, or the game itself asked to quit.
        while (!quit && !runtime.quitRequested()) {
            const auto frameStart = Clock::now();
            Poll();
            const float real = std::chrono::duration<float>(frameStart - last).count();
            // Moved on even while the window is away, so the time spent away does not arrive as
            // one long step on return.
            last = frameStart;
            // Away from the window the game stands still, as a phone game does in the background.
            if (focused) stream.Step(std::clamp(real, 0.f, MaxFrameTime));
            Draw();
            // After the frame: the first one is on screen before the sound device opens.
            runtime.audio().Pump();
            // With vsync, presenting sets the pace. Otherwise, and whenever the window is away,
            // the rest of the frame is slept: after 4 ms of work, about 12.7 ms.
            if (!vsync || !focused) {
                const auto budget = std::chrono::duration<double>(FallbackFrameSeconds);
                const auto spent = Clock::now() - frameStart;
                if (spent < budget) std::this_thread::sleep_for(budget - spent);
            }
        }
        return 0;
    }
};

DesktopGame::DesktopGame(InputStream& stream, DesktopOptions options)
    : _impl(std::make_unique<Impl>(stream, std::move(options))) {}

DesktopGame::~DesktopGame() = default;

int DesktopGame::Run() {
    try {
        // Only opening is guarded. An exception out of the loop goes on to the caller.
        _impl->Open();
    } catch (const std::exception& e) {
        std::cerr << "tollivar: " << e.what() << "\n"
                  << "tollivar: no display? Run under xvfb-run, or use --screenshot FILE or --headless.\n";
        return 1;
    }
    return _impl->Loop();
}

bool DesktopGame::Open(std::string& error) {
    try {
        _impl->Open();
        // Finishes a pending scene load, so the first Present has a scene to draw. A failure in it
        // is reported as a failure to open.
        _impl->runtime.FlushSceneLoad();
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

InputStream& DesktopGame::stream() {
    return _impl->stream;
}

// Does not step the game: the caller does that through the stream, between calls.
bool DesktopGame::Present() {
    _impl->Poll();
    _impl->Draw();
    _impl->runtime.audio().Pump();
    return !_impl->quit;
}

// Takes dt as given, without the limit Loop applies, so the caller chooses the exact step.
bool DesktopGame::Frame(float dt) {
    _impl->Poll();
    if (_impl->focused) _impl->stream.Step(dt);
    _impl->Draw();
    _impl->runtime.audio().Pump();
    return !_impl->quit;
}

// The reverse of ToCanvas: y is turned over, the viewport's scale and offset applied, then output
// pixels scaled to window units. With scale 2, no offset and output twice the window, x 100
// becomes 200 and then 100 again.
void DesktopGame::CanvasToWindow(float canvasX, float canvasY, int& windowX, int& windowY) const {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(_impl->window, &ww, &wh);
    SDL_GetRendererOutputSize(_impl->renderer, &ow, &oh);
    const engine::Viewport& v = _impl->painter->viewport();
    const float px = v.x + canvasX * v.scale;
    const float py = v.y + (engine::Canvas::Height - canvasY) * v.scale;
    windowX = static_cast<int>(std::lround(px * (ow > 0 ? static_cast<float>(ww) / ow : 1.f)));
    windowY = static_cast<int>(std::lround(py * (oh > 0 ? static_cast<float>(wh) / oh : 1.f)));
}

void DesktopGame::WindowSize(int& width, int& height) const {
    SDL_GetWindowSize(_impl->window, &width, &height);
}

bool DesktopGame::RenderPng(const engine::Runtime& runtime, const DesktopOptions& options,
                            const std::string& file, std::string& error, const engine::GameObject* editing,
                            const std::string& editText) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, options.width, options.height, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!surface) {
        error = std::string("cannot make a surface: ") + SDL_GetError();
        return false;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    bool ok = false;
    if (!renderer) {
        error = std::string("cannot make a renderer: ") + SDL_GetError();
    } else {
        try {
            // Painter and drawer live inside the try block, so they are gone before the renderer
            // they draw with is destroyed below, also after an exception.
            engine::SdlPainter painter(renderer, options.fontPath, options.fallbackFontPaths);
            painter.SetViewport(engine::Canvas::Fit(options.width, options.height));
            painter.SetSoftwareTarget(surface);
            engine::SceneDrawer drawer(painter);
            drawer.Draw(runtime, editing, editText);
            // Carries out drawing the renderer has still queued, so the surface is complete before
            // its pixels are read.
            SDL_RenderPresent(renderer);
            engine::RgbaImage image;
            image.width = surface->w;
            image.height = surface->h;
            image.pixels.resize(static_cast<std::size_t>(surface->w) * surface->h * 4);
            SDL_LockSurface(surface);
            // Copied row by row, because a surface row may be padded: pitch can be more than width
            // times 4, while the image is packed tight.
            for (int y = 0; y < surface->h; ++y)
                std::memcpy(
                    image.pixels.data() + static_cast<std::size_t>(y) * surface->w * 4,
                    static_cast<const Uint8*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch,
                    static_cast<std::size_t>(surface->w) * 4);
            SDL_UnlockSurface(surface);
            std::string png;
            // True only when both encoding and writing succeed; whichever fails is given error to
            // fill in.
            if (engine::ImageCodec::EncodePng(image, png, error))
                ok = engine::WriteOutputFile(file, png, error);
        } catch (const std::exception& e) {
            error = e.what();
        }
        SDL_DestroyRenderer(renderer);
    }
    // Reached on every path once the surface exists, and after the renderer that draws into it is
    // gone.
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace game
