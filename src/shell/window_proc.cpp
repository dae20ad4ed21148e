// windowProc: keys wait in a queue for the next frame, which takes them whole
// (readFrameInput); focus and window close go to RunControl at once, as the
// frames' thread must see them between frames.
#include <deque>
#include <mutex>

#include "shell/shell.h"

namespace {

std::mutex keysLock;
std::deque<KeyEvent> pendingKeys;

void queueKey(bool down, uint32_t key)
{
    if (key > 0xFF)
        return; // no key the game reads
    std::lock_guard<std::mutex> hold(keysLock);
    pendingKeys.push_back({uint8_t(down ? 1 : 0), uint8_t(key)});
}

} // namespace

void windowProc(WindowMessage message, uint32_t wParam)
{
    switch (message) {
    case MessageDestroy:
        runControl.quitFlags.fetch_or(QuitByWindow);
        break;
    case MessageActivateApp:
        runControl.windowActive = static_cast<int32_t>(wParam);
        break;
    case MessageKeyDown:
        queueKey(true, wParam);
        break;
    case MessageKeyUp:
        queueKey(false, wParam);
        break;
    default:
        break;
    }
}

void takeQueuedKeys(FrameInput& input)
{
    std::lock_guard<std::mutex> hold(keysLock);
    input.keyCount = 0;
    while (!pendingKeys.empty() && input.keyCount < maxKeysPerFrame) {
        input.keys[input.keyCount++] = pendingKeys.front();
        pendingKeys.pop_front();
    }
}

void dropQueuedKeys()
{
    std::lock_guard<std::mutex> hold(keysLock);
    pendingKeys.clear();
}
