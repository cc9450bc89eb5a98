/*
 * Ends the process with a readable type name when an empty or expired reference is followed.
 */
#include "platform/core/Object.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/InstanceSlot.h"

namespace {
std::string Readable(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // Falls back to the raw type name if demangling fails.
  std::string out = status == 0 && name ? name : type.name();
  // __cxa_demangle allocates its result with malloc, so it's released with free; null is harmless.
  std::free(name);
  return out;
}
}  // namespace

void ref_checks::FailedAccess(const std::type_info& type, bool destroyed) {
  // Straight to stderr: the log sinks may belong to the very objects that are gone.
  std::fprintf(stderr, "Ref<%s> dereferenced while %s\n", Readable(type).c_str(),
               destroyed ? "its object is destroyed" : "empty");
  // Flushed explicitly, since abort need not flush open streams.
  std::fflush(stderr);
  std::abort();
}

void instance_checks::Missing(const std::type_info& type) {
  const std::string name = Readable(type);
  std::fprintf(stderr, "%s::Instance read while empty: no %s has woken in this scene (or it was destroyed)\n",
               name.c_str(), name.c_str());
  std::fflush(stderr);
  std::abort();
}
