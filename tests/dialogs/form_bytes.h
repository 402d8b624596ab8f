// Hand-made form streams: the pieces of the stream format as bytes, so that
// tests state exactly what a designer would have written.
#ifndef QUILLMARK_TESTS_DIALOGS_FORM_BYTES_H
#define QUILLMARK_TESTS_DIALOGS_FORM_BYTES_H

#include <cstdint>
#include <string>

namespace qm::test {

inline std::string Le(uint64_t value, int size) {
  std::string out;
  for (int i = 0; i < size; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

inline std::string Short(const std::string& text) {
  return std::string(1, static_cast<char>(text.size())) + text;
}

inline std::string Tag(int type) { return std::string(1, static_cast<char>(type)); }

// "TPF0", an object with one property and no children.
inline std::string OneProperty(const std::string& valueBytes, const std::string& property = "P") {
  return "TPF0" + Short("TForm") + Short("F") + Short(property) + valueBytes + std::string(2, '\0');
}

// A definition file: resource header in front of the stream.
inline std::string Resource(const std::string& stream, const std::string& name = "TFORM") {
  return std::string("\xFF") + Le(10, 2) + name + std::string(1, '\0') + Le(0x1030, 2) +
         Le(stream.size(), 4) + stream;
}

}  // namespace qm::test

#endif
