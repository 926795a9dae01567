// Paths from the command line as Windows needs them. Under Wine a Unix path
// ("/home/...") names a file by its Unix location; Wine converts it to the
// DOS path of the same file. Every other path, and every path on Windows
// itself, stays as it is.
#pragma once

#include <filesystem>
#include <string>

namespace tarvi::host {

std::filesystem::path hostPath(const std::string& path);

// The same in the process's 8-bit code page, for the file functions that
// take narrow paths.
std::string narrowHostPath(const std::string& path);

}  // namespace tarvi::host
