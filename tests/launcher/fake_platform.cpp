/*
 * Runs the launcher's logic against a map from host path to node instead of a disk, so a test can
 * build a tree, let the logic act and then read what changed. DOS paths become host paths through
 * host(). Lookups that should see through links then go by follow(), while describing or removing
 * an entry uses the exact path, so that a link stays a link. Requests that leave the tree, such as
 * program starts and message boxes, are recorded and answered from callbacks or queues filled
 * beforehand. An image is a file node with entries below it, and openImages decides whether it
 * counts as a directory.
 */
#include "fake_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "launcher/pif.h"
#include "machine/pif_format.h"

namespace launcher::testing {

namespace {

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string ParentOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

}  // namespace

FakePlatform::FakePlatform() {
  mapDrive('C');
  mapDrive('D');
}

// The path needs at least a letter and a colon, since substr(2) throws on anything shorter. Runs
// of backslashes count as one and a trailing one adds nothing, so "C:\" and "C:" both give "/C".
// The names "." and ".." are kept as they are, and nothing checks that the entry exists.
std::string FakePlatform::host(std::string_view dosPath) const {
  const char letter = static_cast<char>(std::toupper(dosPath[0]));
  const auto root = roots.find(letter);
  std::string out = root != roots.end() ? root->second : std::string{'/', letter};
  std::string_view rest = dosPath.substr(2);
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && rest[i] == '\\') ++i;
    std::size_t end = rest.find('\\', i);
    if (end == std::string_view::npos) end = rest.size();
    if (end > i) out += '/' + Upper(rest.substr(i, end - i));
    i = end;
  }
  return out;
}

void FakePlatform::mapDrive(char letter) {
  drives.insert(letter);
  Node root;
  root.type = EntryType::kDirectory;
  nodes[std::string{'/', letter}] = root;
}

// Goes up to the first ancestor that has a node, or to "/", which gets none here. An existing
// ancestor is left as it is whatever its type, which lets entries be placed below an image's file
// node.
void FakePlatform::makeParents(const std::string& path) {
  const std::string parent = ParentOf(path);
  if (parent == "/" || nodes.count(parent)) return;
  makeParents(parent);
  Node dir;
  dir.type = EntryType::kDirectory;
  nodes[parent] = dir;
}

void FakePlatform::addFile(std::string_view dosPath, std::string_view content, bool readOnly) {
  // This replaces the whole node, so the read-only flag has to be set after it.
  addFileBytes(dosPath, std::vector<uint8_t>(content.begin(), content.end()));
  node(dosPath).readOnly = readOnly;
}

void FakePlatform::addFileBytes(std::string_view dosPath, std::vector<uint8_t> bytes) {
  const std::string path = host(dosPath);
  makeParents(path);
  Node file;
  file.bytes = std::move(bytes);
  nodes[path] = file;
}

void FakePlatform::addDirectory(std::string_view dosPath, bool readOnly) {
  const std::string path = host(dosPath);
  makeParents(path);
  Node dir;
  dir.type = EntryType::kDirectory;
  dir.readOnly = readOnly;
  nodes[path] = dir;
}

void FakePlatform::addLink(std::string_view dosPath, const std::string& target) {
  const std::string path = host(dosPath);
  makeParents(path);
  Node link;
  link.type = EntryType::kSymlink;
  link.linkTarget = target;
  nodes[path] = link;
}

void FakePlatform::addHostFile(const std::string& hostPath, std::string_view content) {
  makeParents(hostPath);
  Node file;
  file.bytes.assign(content.begin(), content.end());
  nodes[hostPath] = file;
}

void FakePlatform::addImage(const std::string& hostPath, char letter) {
  addHostFile(hostPath, "CD001");
  imageFiles.insert(hostPath);
  // Letter 0 leaves the image closed, and it counts as a plain file until openImage or useCd opens
  // it. With a letter, the image's path becomes the drive's root, so for drive D "D:\A" turns into
  // hostPath + "/A".
  if (letter != 0) {
    drives.insert(letter);
    roots[letter] = hostPath;
    openImages.insert(hostPath);
  }
}

std::string FakePlatform::imageOf(const std::string& path) const {
  for (const std::string& image : openImages) {
    // The added slash keeps "/X.ISO2" from matching the image "/X.ISO".
    if (path == image || path.rfind(image + "/", 0) == 0) return image;
  }
  return {};
}

FakePlatform::Node& FakePlatform::node(std::string_view dosPath) {
  return nodes.at(host(dosPath));
}

bool FakePlatform::exists(std::string_view dosPath) const {
  return nodes.count(host(dosPath)) != 0;
}

std::vector<std::string> FakePlatform::below(std::string_view dosPath) const {
  const std::string root = host(dosPath);
  std::vector<std::string> out;
  for (const auto& [path, n] : nodes) {
    if (path == root || path.rfind(root + "/", 0) == 0) out.push_back(path);
  }
  return out;
}

FakePlatform::Node* FakePlatform::find(const std::string& path) {
  const auto it = nodes.find(path);
  return it == nodes.end() ? nullptr : &it->second;
}

// Gives the path with no links left in it, or nothing when a component has no node or the links go
// round in a loop. Types are not checked, so a path can run through an image's file node. A
// trailing slash makes an empty last component, which has no node, so such a path does not
// resolve.
std::optional<std::string> FakePlatform::follow(const std::string& path) {
  // Resolves links component by component, the way a host resolves a path.
  std::string done;
  std::string rest = path;
  for (int hops = 0; hops < 40; ++hops) {
    done.clear();
    std::size_t i = 1;
    bool replaced = false;
    while (i <= rest.size()) {
      std::size_t end = rest.find('/', i);
      if (end == std::string::npos) end = rest.size();
      done += '/' + rest.substr(i, end - i);
      Node* n = find(done);
      if (!n) return std::nullopt;
      if (n->type == EntryType::kSymlink) {
        // The target replaces everything up to the link, and the walk starts again because the
        // target may hold links too. With "/C/LINK" leading to "/ELSEWHERE", "/C/LINK/A" becomes
        // "/ELSEWHERE/A".
        rest = n->linkTarget + rest.substr(end);
        replaced = true;
        break;
      }
      i = end + 1;
    }
    if (!replaced) return done;
  }
  return std::nullopt;
}

// The parent may be reached through links, and one that does not resolve counts as not writable.
// Since "/" does not resolve, a drive's root such as "/C" cannot be removed.
bool FakePlatform::parentWritable(const std::string& path) {
  const auto parent = follow(ParentOf(path));
  Node* n = parent ? find(*parent) : nullptr;
  return n && !n->readOnly;
}

std::optional<std::string> FakePlatform::hostPath(std::string_view dosPath) {
  if (dosPath.size() < 2 || dosPath[1] != ':') {
    ADD_FAILURE() << "the logic passed a DOS path without drive: " << dosPath;
    return std::nullopt;
  }
  if (!drives.count(static_cast<char>(std::toupper(dosPath[0])))) return std::nullopt;
  return host(dosPath);
}

bool FakePlatform::isFile(const std::string& path) {
  const auto real = follow(path);
  // An open image is its root directory.
  return real && find(*real)->type == EntryType::kFile && !openImages.count(*real);
}

bool FakePlatform::isDirectory(const std::string& path) {
  const auto real = follow(path);
  return real && (find(*real)->type == EntryType::kDirectory || openImages.count(*real));
}

base::Expected<std::vector<uint8_t>> FakePlatform::readFileStart(const std::string& path,
                                                                 std::size_t maxBytes) {
  const auto real = follow(path);
  Node* n = real ? find(*real) : nullptr;
  if (!n || n->type != EntryType::kFile) return base::Error{path + ": no such file"};
  if (n->unreadable) return base::Error{path + ": permission denied"};
  const std::size_t count = std::min(maxBytes, n->bytes.size());
  return std::vector<uint8_t>(n->bytes.begin(), n->bytes.begin() + static_cast<long>(count));
}

// Looks up the exact path, so a link is reported as a link and a path that runs through one is not
// found.
base::Expected<FileEntry> FakePlatform::entryInfo(const std::string& path) {
  Node* n = find(path);
  if (!n) return base::Error{path + ": no such file or directory"};
  return FileEntry{NameOf(path), n->type, n->readOnly, n->device};
}

base::Expected<std::vector<FileEntry>> FakePlatform::listDirectory(const std::string& path) {
  const auto real = follow(path);
  if (!real || !isDirectory(*real)) return base::Error{path + ": not a directory"};
  std::vector<FileEntry> entries;
  const std::string prefix = *real + "/";
  for (const auto& [p, n] : nodes) {
    // Keeps direct children only: below "/C/TARNIX/", "MAPS" passes, while "MAPS/A.MAP" holds
    // another slash and does not.
    if (p.rfind(prefix, 0) == 0 && p.find('/', prefix.size()) == std::string::npos) {
      entries.push_back(FileEntry{NameOf(p), n.type, n.readOnly, n.device});
    }
  }
  return entries;
}

std::optional<std::string> FakePlatform::canonicalPath(const std::string& path) {
  return follow(path);
}

// Erases a link itself and leaves its target alone. Nothing in an open image can be removed, nor
// the image's own file.
bool FakePlatform::removeFile(const std::string& path) {
  if (!imageOf(path).empty()) return false;
  Node* n = find(path);
  if (!n || n->type == EntryType::kDirectory) return false;
  if (n->readOnly || n->undeletable || !parentWritable(path)) return false;
  nodes.erase(path);
  return true;
}

bool FakePlatform::removeEmptyDirectory(const std::string& path) {
  if (!imageOf(path).empty()) return false;
  Node* n = find(path);
  // The directory's own read-only flag is not tested here: it guards the entries inside, while
  // removing the directory depends on its parent.
  if (!n || n->type != EntryType::kDirectory || n->undeletable || !parentWritable(path)) {
    return false;
  }
  const std::string prefix = path + "/";
  for (const auto& [p, other] : nodes) {
    if (p.rfind(prefix, 0) == 0) return false;
  }
  nodes.erase(path);
  return true;
}

// A handle is an index into openDirectories. With a bad handle the test is marked as failed but
// goes on, using a path that normally has no node, so the caller's lookup fails in the ordinary
// way.
std::string FakePlatform::at(int directory, const std::string& name) {
  if (directory < 0 || static_cast<std::size_t>(directory) >= openDirectories.size() ||
      openDirectories[static_cast<std::size_t>(directory)].empty()) {
    ADD_FAILURE() << "directory handle " << directory << " is not open";
    return "/NOT-OPEN/" + name;
  }
  return openDirectories[static_cast<std::size_t>(directory)] + "/" + name;
}

// A link at the end of the path is followed here, unlike in openDirectoryAt, and the handle stands
// for the resolved path. An open image is refused because its node is still a file.
base::Expected<FakePlatform::OpenedDirectory> FakePlatform::openDirectory(const std::string& path) {
  const auto real = follow(path);
  Node* n = real ? find(*real) : nullptr;
  if (!n || n->type != EntryType::kDirectory) return base::Error{path + ": not a directory"};
  openDirectories.push_back(*real);
  return OpenedDirectory{static_cast<int>(openDirectories.size() - 1), n->readOnly, n->device};
}

base::Expected<FakePlatform::OpenedDirectory> FakePlatform::openDirectoryAt(
    int directory, const std::string& name) {
  const std::string path = at(directory, name);
  Node* n = find(path);  // a link is not followed
  if (!n || n->type != EntryType::kDirectory) return base::Error{path + ": not a directory"};
  openDirectories.push_back(path);
  return OpenedDirectory{static_cast<int>(openDirectories.size() - 1), n->readOnly, n->device};
}

void FakePlatform::closeDirectory(int directory) {
  // Called for its check alone, so closing a handle twice fails the test.
  at(directory, "");
  if (directory >= 0 && static_cast<std::size_t>(directory) < openDirectories.size()) {
    // The slot is cleared and not erased, so other handles keep their index and a closed number is
    // not given out again.
    openDirectories[static_cast<std::size_t>(directory)].clear();
  }
}

base::Expected<std::vector<FileEntry>> FakePlatform::listOpenDirectory(int directory) {
  std::string path = at(directory, "");
  // With an empty name at() ends in a slash, and follow() would not resolve such a path.
  path.pop_back();
  auto entries = listDirectory(path);
  if (!entries) return entries;
  // Only what a directory itself tells.
  for (FileEntry& entry : *entries) {
    entry.readOnly = false;
    entry.device = 0;
  }
  return entries;
}

base::Expected<FileEntry> FakePlatform::entryInfoAt(int directory, const std::string& name) {
  return entryInfo(at(directory, name));
}

// Refusing a link keeps its target's flag untouched. On a directory, clearing the flag is what
// lets its entries be removed afterwards.
bool FakePlatform::makeWritableAt(int directory, const std::string& name) {
  Node* n = find(at(directory, name));
  if (!n || n->type == EntryType::kSymlink) return false;
  n->readOnly = false;
  return true;
}

bool FakePlatform::removeAt(int directory, const std::string& name, bool isDirectory) {
  const std::string path = at(directory, name);
  return isDirectory ? removeEmptyDirectory(path) : removeFile(path);
}

base::Expected<int> FakePlatform::startProgram(const ProgramStart& request) {
  started.push_back(request);
  if (onStart) return onStart(request);
  return 0;
}

base::Expected<int> FakePlatform::startHostProgram(const std::vector<std::string>& argv) {
  startedHost.push_back(argv);
  if (onHostStart) return onHostStart(argv);
  return 0;
}

bool FakePlatform::insideImage(const std::string& path) {
  return !imageOf(path).empty();
}

base::Expected<std::string> FakePlatform::copyToTemporary(const std::string& path) {
  if (!insideImage(path) || !isFile(path)) {
    ADD_FAILURE() << "a copy of what is no file inside an image: " << path;
    return base::Error{path + ": not in an image"};
  }
  if (copyError) return base::Error{*copyError};
  // Numbered from the copies made so far, a list that removal does not shorten, so a second copy
  // goes to "/TMP/COPY2" even after the first is gone.
  const std::string copy = "/TMP/COPY" + std::to_string(copies.size() + 1) + "/" + NameOf(path);
  makeParents(copy);
  nodes[copy] = nodes.at(path);
  copies.push_back(copy);
  return copy;
}

void FakePlatform::removeTemporary(const std::string& copy) {
  removedCopies.push_back(copy);
  nodes.erase(copy);
  nodes.erase(ParentOf(copy));
}

std::optional<std::string> FakePlatform::findOnPath(std::string_view program) {
  const auto it = onPath.find(std::string(program));
  if (it == onPath.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> FakePlatform::chooseCd(std::string_view prompt) {
  prompts.emplace_back(prompt);
  if (choices.empty()) return std::nullopt;
  auto choice = choices.front();
  choices.pop_front();
  return choice;
}

base::Status FakePlatform::openImage(const std::string& path) {
  if (!imageFiles.count(path))
    return base::Error{path + " is not a CD image: no volume descriptor"};
  openImages.insert(path);
  return base::okStatus();
}

base::Status FakePlatform::useCd(const std::string& hostPath) {
  roots[cdLetter] = hostPath;
  drives.insert(cdLetter);
  if (imageFiles.count(hostPath)) openImages.insert(hostPath);
  remembered.push_back(hostPath);
  // Checked last, so when remembering fails the CD is already in the drive and the call is
  // recorded.
  if (rememberError) return base::Error{*rememberError};
  return base::okStatus();
}

bool FakePlatform::isDosProgram(const std::string& path) {
  auto bytes = readFileStart(path, 2);
  return bytes && bytes->size() == 2 && (*bytes)[0] == 'M' && (*bytes)[1] == 'Z';
}

base::Expected<int> FakePlatform::startOwnInstaller(const std::vector<std::string>& arguments) {
  ownInstaller.push_back(arguments);
  if (!onOwnInstaller) return base::Error{"tarnix-install is neither beside Quellan nor on PATH"};
  return onOwnInstaller(arguments);
}

Answer FakePlatform::messageBox(std::string_view text, std::string_view caption, MessageKind kind) {
  messages.push_back({std::string(text), std::string(caption), kind});
  // Other kinds of box take nothing from the queue, so a test lists answers for yes/no questions
  // alone.
  if (kind != MessageKind::kQuestionYesNo) return Answer::kOk;
  if (answers.empty()) {
    ADD_FAILURE() << "unexpected question: " << text;
    return Answer::kNo;
  }
  const Answer answer = answers.front();
  answers.pop_front();
  return answer;
}

std::vector<uint8_t> MakePif(std::string_view program, std::string_view directory,
                             std::string_view parameters) {
  std::vector<uint8_t> pif(machine::pif::kFileBytes, 0);
  pif[1] = 0x78;
  std::memcpy(&pif[2], "Tarnix                        ", 30);
  // Low byte first: 640 is 0x280, stored as 0x80 and then 0x02.
  pif[0x20] = 640 & 0xFF;
  pif[0x21] = 640 >> 8;
  const auto put = [&](std::size_t offset, std::size_t size, std::string_view text) {
    // Longer text is cut to the field, and shorter text leaves the zeros behind it. Text that
    // fills the field has no terminator.
    std::memcpy(&pif[offset], text.data(), std::min(text.size(), size));
  };
  put(machine::pif::kProgram.offset, machine::pif::kProgram.bytes, program);
  put(machine::pif::kStartDirectory.offset, machine::pif::kStartDirectory.bytes, directory);
  put(machine::pif::kParameters.offset, machine::pif::kParameters.bytes, parameters);
  pif[0x63] = 0x10;
  // The text has 15 characters, so the last of the 16 bytes stays zero.
  put(0x171, 16, "MICROSOFT PIFEX");
  return pif;
}

}  // namespace launcher::testing
