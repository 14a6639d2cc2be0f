// The Qt display of the window layer, as the host program sees it (no Qt types here).
//
//   std::string why;
//   if (!window::qt::InstallBackend(argc, argv, &why)) { fprintf(stderr, "%s\n", why.c_str()); return 1; }
//   ... create windows ...
//   int code = window::qt::RunLoop();      // until QuitLoop or the core's PostQuitMessage
//   window::qt::Shutdown();                // before main returns
//
// InstallBackend makes the Qt application on the calling thread (which becomes the window thread)
// and sets the Qt backend (window::SetBackend). It first checks that a display can be reached:
// QT_QPA_PLATFORM set (for example "offscreen"), a Wayland socket of WAYLAND_DISPLAY, or an X
// display of DISPLAY; without one it answers false with the reason and makes nothing, so a
// program without a display can say so and end instead of aborting inside Qt. argc and argv must
// outlive the application (main's own do).
#pragma once

#include <functional>
#include <string>

namespace window::qt {

// Whether a display can be reached; the reason when not.
bool DisplayAvailable(std::string* why = nullptr);
// Makes the Qt application and sets the Qt backend; false (with the reason) when no display can be
// reached. Installing twice answers true and changes nothing.
bool InstallBackend(int& argc, char** argv, std::string* why = nullptr);
bool Installed();
// Runs the Qt event loop (which drives the window thread's message queue, its timers and paints)
// until QuitLoop or a WM_QUIT of the window thread; answers the exit code. Can be run again.
int RunLoop();
// Ends RunLoop with code. Any thread.
void QuitLoop(int code);
// Runs task on the window thread, in order with its posted messages. Any thread.
void PostToLoop(std::function<void()> task);
// Calls handler on the window thread with each line read from the file descriptor (no line end),
// and end() once when it closes. One input at a time; a negative fd stops watching.
void WatchInput(int fd, std::function<void(const std::string&)> line, std::function<void()> end);
// Destroys the windows left, restores the headless backend and ends the Qt application.
void Shutdown();

}  // namespace window::qt
