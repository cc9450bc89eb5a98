#pragma once
#include <stdexcept>
#include <string>

/// A scene, template or asset file that cannot be used: names the file and the JSON path.
class SceneFileError : public std::runtime_error {
 public:
  SceneFileError(const std::string& fileName, const std::string& at, const std::string& what)
      : std::runtime_error(fileName + ": " + (at.empty() ? std::string("/") : at) + ": " + what),
        file(fileName),
        jsonPath(at) {}
  std::string file;
  std::string jsonPath;
};
