// Preloaded into the game by the kill-at-every-save test: dies by SIGKILL at one save of the
// store, just before or just after the rename that replaces prefs.json.
//   BRICKYARD_KILL_AT_SAVE=N:before   (or N:after)   N = 1 for the first save of the run
// Other renames, and every save once N has passed, go through untouched.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {
int saves = 0;

bool IsStoreFile(const char* path) {
  const char* name = "prefs.json";
  size_t n = std::strlen(path), m = std::strlen(name);
  return n >= m && std::strcmp(path + n - m, name) == 0 && (n == m || path[n - m - 1] == '/');
}

}  // namespace

extern "C" int rename(const char* from, const char* to) noexcept {
  using Rename = int (*)(const char*, const char*);
  static Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  const char* plan = std::getenv("BRICKYARD_KILL_AT_SAVE");
  if (!plan || !IsStoreFile(to)) return real(from, to);
  const int at = std::atoi(plan);
  const bool after = std::strstr(plan, ":after") != nullptr;
  if (++saves != at) return real(from, to);
  if (!after) kill(getpid(), SIGKILL);
  int result = real(from, to);
  kill(getpid(), SIGKILL);
  return result;
}
