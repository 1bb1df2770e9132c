/*
 * Separates the host's own --cd option from the arguments passed on to the DOS installer, and
 * resolves the directory it names. parseHostOptions accepts --cd only ahead of the other arguments
 * and keeps those in order; resolveCdDirectory then checks the path against the host's file
 * system. Bad input comes back as a base::Error holding the message.
 */
#include "app/host_options.h"

#include <filesystem>
#include <string_view>

#include "cdimage/image.h"

namespace app {

namespace {

constexpr std::string_view kCdOption = "--cd";

// The value of "--cd=DIR", or nothing when `argument` is not that form.
std::optional<std::string> joinedValue(std::string_view argument) {
  // The length test guards the index below. "--cd" alone is refused here, while "--cd=" passes
  // with an empty value that parseHostOptions rejects.
  if (argument.size() <= kCdOption.size() || !argument.starts_with(kCdOption) ||
      argument[kCdOption.size()] != '=') {
    return std::nullopt;
  }
  return std::string(argument.substr(kCdOption.size() + 1));
}

bool isCdOption(std::string_view argument) {
  return argument == kCdOption || joinedValue(argument).has_value();
}

}  // namespace

base::Expected<HostOptions> parseHostOptions(const std::vector<std::string>& arguments) {
  HostOptions options;
  std::size_t i = 0;
  // Stops at the first argument that is not --cd: for "--cd", "/mnt", "/u" it ends with i at 2,
  // and the second loop passes on "/u".
  for (; i < arguments.size(); ++i) {
    std::optional<std::string> value;
    if (arguments[i] == kCdOption) {
      if (i + 1 == arguments.size()) return base::Error{"--cd needs the CD's directory: --cd DIR"};
      value = arguments[++i];
    } else {
      value = joinedValue(arguments[i]);
      if (!value) break;
    }
    if (value->empty()) return base::Error{"--cd needs the CD's directory: --cd DIR"};
    if (options.cdDirectory) return base::Error{"--cd is given twice"};
    options.cdDirectory = *value;
  }
  for (; i < arguments.size(); ++i) {
    if (isCdOption(arguments[i])) {
      return base::Error{"--cd must come before the installer's own arguments (install --cd DIR " +
                         arguments.front() + ")"};
    }
    options.dosArguments.push_back(arguments[i]);
  }
  return options;
}

base::Expected<std::string> resolveCdDirectory(const std::string& given,
                                               const std::string& currentDirectory) {
  namespace fs = std::filesystem;
  fs::path path(given);
  if (path.is_relative()) path = fs::path(currentDirectory) / path;
  // Works on the text alone: "disc/../cd/" under "/home" becomes "/home/cd/", then loses its final
  // slash. The size test keeps the root "/" intact.
  std::string tidy = path.lexically_normal().string();
  while (tidy.size() > 1 && tidy.back() == '/') tidy.pop_back();
  std::error_code ec;
  // With the error_code form a failed lookup shows in the status instead of throwing.
  const fs::file_status status = fs::status(tidy, ec);
  if (!fs::exists(status)) return base::Error{"--cd " + given + ": there is no such directory"};
  if (fs::is_regular_file(status) && cdimage::probe(tidy)) return tidy;
  if (!fs::is_directory(status)) {
    return base::Error{"--cd " + given + ": neither a directory nor a CD image"};
  }
  return tidy;
}

}  // namespace app
