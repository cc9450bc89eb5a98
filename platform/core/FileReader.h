#pragma once
#include <cstddef>
#include <string>
#include <system_error>

/// Reads whole asset and data files. Only regular files are read, and at most kMaxSize bytes of
/// them, so a device (/dev/zero), a pipe or a runaway file can neither hold the game nor fill its
/// memory. Every file the game and its tools load goes through Read.
class FileReader {
 public:
  /// Far above any real asset (the largest scene is well under a megabyte).
  static constexpr size_t kMaxSize = size_t{64} << 20;

  /// Faults of FileReader's own, in Category().
  enum Fault { kNotRegularFile = 1001, kTooLarge = 1002 };

  /// The bytes of `path` into `text` (untouched on failure). ENOENT when the file is missing, the
  /// faults above, or the system's error (generic category).
  static std::error_code Read(const std::string& path, std::string& text, size_t maxSize = kMaxSize);

  /// "<path>: <what went wrong>", for an error line.
  static std::string Describe(const std::string& path, const std::error_code& error);

  static const std::error_category& Category();
};
