#pragma once
// The whole text of a file the test wrote or a run left behind; empty when it cannot be read.
#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
