/*
 * Shows and hides a window by switching its game object; Reflect registers both operations under
 * their names.
 */
#include "platform/ui/Window.h"

#include "platform/core/GameObject.h"

namespace engine {

void Window::Reflect(TypeBuilder<Window>& b) {
    b.Op("Open", &Window::Open).Op("Close", &Window::Close);
}

void Window::Open() {
    gameObject().SetActive(true);
}
void Window::Close() {
    gameObject().SetActive(false);
}

}  // namespace engine
