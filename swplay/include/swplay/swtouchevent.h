#pragma once

// Input towards the device. Every call is non-blocking: it queues one message for the
// connection's network thread and returns. While no connection is up the input is dropped.
// Callable from any thread; calls from several threads are serialised, but callers that need a
// fixed order across threads must order them themselves.
class SWTouchEvent
{
public:
    virtual ~SWTouchEvent() = default;

    // A touch change: action 0 down, 1 up, 2 move; count >= 1 pointers, x and y in device pixels
    // of the portrait screen (the pair (-1, -1) means "no pointer"), pressure 0..1 per pointer
    // (null: all 0). At most 32 pointers are sent. Returns 0, or -1 when nothing was queued.
    virtual int sendTouchEvent(int action, int count, const int* x, const int* y, const float* pressure) = 0;

    // A key: action 1 down, 2 up, 3 click; keyCode a Linux input-event key code (Keyboard::getKeyCode
    // translates Windows virtual keys). Returns 0, or -1 when nothing was queued.
    virtual int sendKeyEvent(int action, int keyCode) = 0;

    // Committed text: length bytes of UTF-8 at text; trailing zero bytes are not sent. Returns 0,
    // or -1 when nothing was queued (also for invalid UTF-8).
    virtual int sendInputString(const char* text, int length) = 0;
};
