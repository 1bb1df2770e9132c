#pragma once

// A drive whose CD is an image file (machine/config.h): its directories as DOS sees them, with
// the names under the same 8.3 rules as a host directory's (machine/dos_path.h). Built once
// when the drive table is made; the image itself is read only for file bytes.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cdimage/image.h"

namespace machine {

struct ImageDosEntry {
  std::string dosName;  // upper case
  const cdimage::Entry* entry = nullptr;
  bool hidden = false;  // the record's existence bit
};

class ImageView {
 public:
  explicit ImageView(std::shared_ptr<const cdimage::Image> image);

  const cdimage::Image& image() const { return *image_; }
  // The visible entries of an image directory, in the order of their image names; an image name
  // that does not fit 8.3 is invisible, and of names that differ only in case the first wins.
  const std::vector<ImageDosEntry>& list(const cdimage::Entry& directory) const;
  // The entry of `directory` that the DOS component `name` names (any case), or nullptr.
  const ImageDosEntry* find(const cdimage::Entry& directory, std::string_view name) const;

 private:
  std::shared_ptr<const cdimage::Image> image_;
  // Per directory: its entries in image order, and the same sorted by DOS name for look-ups.
  std::unordered_map<const cdimage::Entry*, std::vector<ImageDosEntry>> listings_;
  std::unordered_map<const cdimage::Entry*, std::vector<ImageDosEntry>> byName_;
};

}  // namespace machine
