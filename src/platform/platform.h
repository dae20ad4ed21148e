// What src/platform offers the rest of the program: the only code that knows
// SDL, and the desktop's side of the GL device. Include this header from outside the folder; the headers it
// names hold the details.
//
//  - The platform services on SDL2 (sdl_platform.h): the window, its event
//    queue turned into window messages, the millisecond timer, relative mouse
//    motion, message boxes, and the factories of the two devices below.
//  - The graphics device on OpenGL 3.3 core (gl_device.h): createGlDevice for
//    each attempt of start-up, releaseGlDevice, readBackBuffer for tools and
//    tests. It draws through the GL core shared with the browser (gl/gl.h, in
//    the desktop's profile, gl_desktop_profile) and adds the desktop's own:
//      gl_context        the context and the drawing thread's claim on it
//      gl_present        the back buffer, Present's scaling, swap and pacing
//      gl_present_rules  the arithmetic of that: picture area, vsync verdict (no GL)
//      gl_variants       the game's draw variants, built during start-up (no GL)
//      gl_window         each attempt's plan and the full-screen policy
//  - The sound device on SDL audio (sdl_audio.h): one output device whose
//    callback mixes the software sound device's buffers.
//  - The stop signals (stop_signals.h): SIGTERM, SIGINT and SIGHUP turned into
//    a request to stop that reaches every phase, a message box included.
#pragma once

#include "platform/gl_device.h"
#include "platform/sdl_audio.h"
#include "platform/sdl_platform.h"
#include "platform/stop_signals.h"
