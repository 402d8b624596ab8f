// The engine's own picture for the start-up progress form, drawn in code:
// what the form shows beside its text until a package brings its own
// quillmark.png.
#ifndef QUILLMARK_DIALOGS_BUILT_IN_PICTURE_H
#define QUILLMARK_DIALOGS_BUILT_IN_PICTURE_H

#include <cstdint>
#include <string>

namespace qm {

inline constexpr int kBuiltInPictureSize = 32;

// The picture as a PNG file with its transparency, for the glowing form of
// Windows XP and later.
std::string BuiltInPicturePng();

// The same picture as a 24-bit bitmap file laid on `background` (0x00RRGGBB),
// for the plain form of older systems, which draw no transparency.
std::string BuiltInPictureBitmap(uint32_t background);

}  // namespace qm

#endif
