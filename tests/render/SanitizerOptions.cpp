// Mesa's drivers are unloaded at exit with allocations the leak checker cannot attribute to any
// module, so the GL tests keep the address and undefined-behaviour checks without the leak report.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}
#endif
