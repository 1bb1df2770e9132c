#pragma once

// Real inputs for the codec benchmark, read at run time from files every Debian build machine
// has, so that nothing of them is kept in the tree: text is the C headers under /usr/include,
// machine code the programs and libraries under /usr/bin and /usr/lib.
//
// The files are taken in sorted path order, spread evenly over the whole list (every k-th file,
// k chosen so that the list yields about the size wanted), so that a small corpus is not just
// the headers of whichever package sorts first. The same machine always gives the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dclbench {

enum class CorpusKind { kText, kMachineCode };

struct Corpus {
  std::string name;  // "text-1M", "code-32M"
  std::vector<uint8_t> bytes;
  std::size_t fileCount = 0;
};

// Exactly `size_bytes` bytes of the kind, or an error message on stderr and exit(1) when the
// machine does not have that much.
Corpus loadCorpus(CorpusKind kind, std::size_t size_bytes);

}  // namespace dclbench
