#pragma once

// What the build puts inside Quellan: the dialog resources and, when the CD's art was there
// to build from, bitmap 138 and icon 128. An empty blob means the build had none.

#include <cstddef>

namespace launcher::resources {

struct Blob {
  const unsigned char* data;
  std::size_t size;
  bool empty() const { return size == 0; }
};

Blob DialogResources();  // the XRC of dialogs 102 and 100
Blob PictureBitmap();    // bitmap 138, a BMP file
Blob Icon16();           // icon 128, PNG files
Blob Icon32();

}  // namespace launcher::resources
