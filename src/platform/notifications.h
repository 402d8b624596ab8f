// What the engine shows outside its windows: the setup's icon and balloons
// in the notification area, and the progress and overlay on a window's
// taskbar button.
#ifndef QUILLMARK_PLATFORM_NOTIFICATIONS_H
#define QUILLMARK_PLATFORM_NOTIFICATIONS_H

#include <cstdint>
#include <functional>
#include <string>

#include "platform/window_handle.h"

namespace qm::platform {

// The progress states of a taskbar button.
enum class TaskbarState { kNormal, kIndeterminate, kError, kPaused };

enum class BalloonIcon { kNone, kInfo, kWarning, kError };

struct Balloon {
  std::string title;
  std::string text;
  BalloonIcon icon = BalloonIcon::kNone;
  uint32_t milliseconds = 10000;
  // Systems before Windows Me show balloons through a separate component.
  bool legacy = false;
};

class Notifications {
 public:
  virtual ~Notifications() = default;
  // The setup's icon in the notification area. `onClick` runs (while
  // messages are processed) when the user clicks or double-clicks it.
  virtual void ShowTrayIcon(const std::string& tooltip, std::function<void()> onClick) = 0;
  virtual void HideTrayIcon() = 0;
  // A balloon at the tray icon, which must be visible.
  virtual void ShowBalloon(const Balloon& balloon) = 0;

  // The taskbar button of a window: whether the system offers progress and
  // overlays on it (Windows 7 and later), its progress state, and the
  // overlay icon that marks a wizard living in the tray.
  virtual bool TaskbarAvailable() = 0;
  virtual void SetTaskbarState(WindowHandle window, TaskbarState state) = 0;
  // The completed part of the progress on the button, out of `total`.
  virtual void SetTaskbarProgress(WindowHandle window, uint64_t completed, uint64_t total) = 0;
  virtual void SetTaskbarOverlay(WindowHandle window, bool on, const std::string& description) = 0;
};

}  // namespace qm::platform

#endif
