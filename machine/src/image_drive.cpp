/*
 * Presents a CD image as a drive with DOS names. The constructor walks the whole image once and
 * builds two listings for each directory, one in the image's order for list() and one sorted by
 * name for find(). DriveTable::resolveInImage() then goes down a path from the root, one find()
 * for each component. The listings are keyed by the addresses of the image's own entries, so the
 * view shares ownership of the image, and lookups must be made with those entries and not with
 * copies.
 */
#include "machine/image_drive.h"

#include <algorithm>
#include <unordered_set>

#include "machine/dos_path.h"

namespace machine {

namespace {

std::string upperText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool byDosName(const ImageDosEntry& a, const ImageDosEntry& b) {
  return a.dosName < b.dosName;
}

const std::vector<ImageDosEntry> kNoEntries;

}  // namespace

ImageView::ImageView(std::shared_ptr<const cdimage::Image> image) : image_(std::move(image)) {
  std::vector<const cdimage::Entry*> pending{&image_->root()};
  while (!pending.empty()) {
    const cdimage::Entry* directory = pending.back();
    pending.pop_back();
    std::vector<ImageDosEntry>& listing = listings_[directory];
    std::unordered_set<std::string> taken;
    for (const cdimage::Entry& e : image_->children(*directory)) {
      // A subdirectory is queued before its name is judged, so it gets listings even if it has no
      // DOS name or a taken one. The first entry to claim a DOS name keeps it.
      if (e.directory) pending.push_back(&e);
      const std::optional<DosName> dos = dosNameForHost(e.name);
      if (!dos || !taken.insert(dos->name).second) continue;
      listing.push_back({dos->name, &e, e.hidden || dos->hidden});
    }
    std::vector<ImageDosEntry>& sorted = byName_[directory];
    sorted = listing;
    std::sort(sorted.begin(), sorted.end(), byDosName);
  }
}

const std::vector<ImageDosEntry>& ImageView::list(const cdimage::Entry& directory) const {
  const auto it = listings_.find(&directory);
  return it == listings_.end() ? kNoEntries : it->second;
}

const ImageDosEntry* ImageView::find(const cdimage::Entry& directory, std::string_view name) const {
  const auto it = byName_.find(&directory);
  if (it == byName_.end()) return nullptr;
  ImageDosEntry wanted;
  wanted.dosName = upperText(name);
  // The binary search needs the same byDosName order that the constructor sorted with.
  const auto at = std::lower_bound(it->second.begin(), it->second.end(), wanted, byDosName);
  return at != it->second.end() && at->dosName == wanted.dosName ? &*at : nullptr;
}

Resolution DriveTable::resolveInImage(const Drive& drive, const DosPath& path) const {
  Resolution out;
  out.dosPath.drive = path.drive;
  const cdimage::Entry* at = &drive.imageView->image().root();
  std::string host = drive.hostRoot;
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    const bool last = i + 1 == path.components.size();
    const ImageDosEntry* entry = drive.imageView->find(*at, path.components[i]);
    if (entry == nullptr || (!last && !entry->entry->directory)) {
      // For A\B\C, a missing C gives kMissing, while a missing B, or a B that is a file, gives
      // kParentMissing. Either way the remaining components are appended as they were asked for.
      out.lookup = last ? Lookup::kMissing : Lookup::kParentMissing;
      for (std::size_t k = i; k < path.components.size(); ++k) {
        host += "/" + path.components[k];
        out.dosPath.components.push_back(path.components[k]);
      }
      out.hostPath = host;
      return out;
    }
    at = entry->entry;
    host += "/" + entry->dosName;
    out.dosPath.components.push_back(entry->dosName);
  }
  out.lookup = Lookup::kFound;
  out.hostPath = host;
  out.isDirectory = at->directory;
  out.imageEntry = at;
  return out;
}

}  // namespace machine
