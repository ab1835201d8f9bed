/*
 * Replaces a small file durably. writeFlushed writes the bytes to a ".tmp" file beside the target
 * and fsyncs it. replaceDurably then renames that file over the target and fsyncs the folder so
 * the rename itself is recorded. On a write or rename failure the temporary file is removed and
 * the target keeps its old content. The answer is the error text, or nothing on success.
 */
#include "durable_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "failure.hpp"

namespace kavrol::host {

namespace fs = std::filesystem;

namespace {

// Writes the file and flushes it to the disk. Answers 0 or the errno of the failure.
int writeFlushed(const fs::path& file, std::span<const std::uint8_t> bytes) {
  // Mode 0600 gives a newly created file owner-only permissions.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  std::size_t done = 0;
  int error = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 makes no progress, so it counts as EIO and ends the loop.
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // A close error is kept only when nothing failed before, so the first errno is the one reported.
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

// Makes a rename inside the folder durable; best effort.
void syncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::optional<std::string> replaceDurably(const fs::path& file, std::span<const std::uint8_t> bytes) {
  fs::path temporary = file;
  temporary += ".tmp";
  if (const int error = writeFlushed(temporary, bytes)) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return systemErrorText(error);
  }
  std::error_code ec;
  fs::rename(temporary, file, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return ec.message();
  }
  // A failed folder sync is ignored, because the file content has already been flushed.
  syncFolder(file.parent_path());
  return std::nullopt;
}

}  // namespace kavrol::host
