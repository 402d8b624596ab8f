// The properties of a shell link that the taskbar and the Start menu read
// from its property store (Windows 7 and later).
#ifndef QUILLMARK_WIN32_APP_USER_MODEL_H
#define QUILLMARK_WIN32_APP_USER_MODEL_H

#include "win32/windows_api.h"
// After windows.h, which it builds on.
#include <propsys.h>

namespace qm::platform::win32 {

inline constexpr GUID kAppUserModelFormat = {
    0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}};
// The program's identity on the taskbar (a text).
inline constexpr PROPERTYKEY kAppUserModelId = {kAppUserModelFormat, 5};
// Whether the New mark of the Start menu leaves the program out (Windows 7).
inline constexpr PROPERTYKEY kExcludeFromShowInNewInstall = {kAppUserModelFormat, 8};
inline constexpr PROPERTYKEY kPreventPinning = {kAppUserModelFormat, 9};
// How the Start screen pins the program on installation (Windows 8).
inline constexpr PROPERTYKEY kStartPinOption = {kAppUserModelFormat, 12};

}  // namespace qm::platform::win32

#endif
