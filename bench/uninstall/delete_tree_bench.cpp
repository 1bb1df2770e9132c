// delete_tree_bench DIRECTORY: deletes DIRECTORY with everything below it through the
// launcher's own DeleteTree on the host's files, as Uninstall does. Exit code 0 when the
// directory is gone afterwards, 1 when anything of it is left, 2 for a wrong command line.

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "launcher/posix_host_files.h"
#include "launcher/uninstall.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: delete_tree_bench DIRECTORY\n");
    return 2;
  }
  launcher::PosixHostFiles files;
  const std::string directory = argv[1];
  launcher::DeleteTree(files, directory);
  struct stat st {};
  if (::lstat(directory.c_str(), &st) == 0) {
    std::fprintf(stderr, "delete_tree_bench: %s is still there\n", directory.c_str());
    return 1;
  }
  return 0;
}
