// Compiled by the tests beside it under the DOS program's forced header. As it stands it is
// DOS-side code as the program writes it, using the virtual PC's own open and remove, and must
// compile; each TARNIX_PROBE_* macro adds one direct host call, which must not.

#include <cstdint>
#include <string>

#include "pc/dos.h"

int probe() {
  const int handle = pc::dos::open("C:\\PROBE.DAT", pc::dos::OpenMode::kRead);
  pc::dos::remove("C:\\PROBE.DAT");
  int result = handle;
#if defined(TARNIX_PROBE_FOPEN)
  result += std::fopen("probe.dat", "rb") != nullptr;
#elif defined(TARNIX_PROBE_IFSTREAM)
  std::ifstream in("probe.dat");
  result += in.good();
#elif defined(TARNIX_PROBE_OFSTREAM)
  std::ofstream out("probe.dat");
  result += out.good();
#elif defined(TARNIX_PROBE_FILESYSTEM)
  result += std::filesystem::exists("probe.dat");
#elif defined(TARNIX_PROBE_OPENDIR)
  result += opendir(".") != nullptr;
#elif defined(TARNIX_PROBE_GETENV)
  result += std::getenv("HOME") != nullptr;
#elif defined(TARNIX_PROBE_SETENV)
  result += setenv("DOS4G", "QUIET", 1);
#elif defined(TARNIX_PROBE_PUTENV)
  static char entry[] = "DOS4G=QUIET";
  result += putenv(entry);
#elif defined(TARNIX_PROBE_SYSTEM)
  result += std::system("true");
#elif defined(TARNIX_PROBE_POPEN)
  result += popen("true", "r") != nullptr;
#elif defined(TARNIX_PROBE_FORK)
  result += fork();
#elif defined(TARNIX_PROBE_EXECV)
  char* const argv[] = {nullptr};
  result += execv("/bin/true", argv);
#elif defined(TARNIX_PROBE_EXIT)
  std::exit(result);
#elif defined(TARNIX_PROBE_PRINTF)
  result += std::printf("probe\n");
#elif defined(TARNIX_PROBE_COUT)
  std::cout << "probe\n";
#endif
  return result;
}
