/*
 * Reads content folders in name order and writes single output files without showing a
 * half-written one. ReadJsonFiles takes its list from SortedFiles, checks each size and then reads
 * the text; a refused file stays in the result with its reason. WriteOutputFile resolves links
 * first, then either writes straight through a device or pipe, or fills a temporary neighbour and
 * renames it over the target.
 */
#include "platform/base/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Mirrors what a shell's redirection would write to: the end of a chain of symlinks.
fs::path FollowLinks(fs::path path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        // lstat looks at the link itself, not at what it points to. A path that does not exist
        // also ends the walk, so a dangling link yields its missing target, which the writer can
        // then create.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::error_code ec;
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) return path;
        // A relative target counts from the link's own folder: /a/link pointing to b/c becomes
        // /a/b/c.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;  // a loop: the open below reports it
}

// write may accept just part of the bytes, so the loop goes on from where it stopped; a call
// interrupted by a signal is repeated.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool WriteOutputFile(const std::string& path, const std::string& bytes, std::string& error) {
    auto fail = [&](const std::string& what, int err) {
        error = "cannot write " + path + ": " + what + (err ? std::string(": ") + std::strerror(err) : "");
        return false;
    };
    const fs::path target = FollowLinks(path);
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) return fail("not a regular file", 0);
        const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return fail("cannot open it", errno);
        const bool ok = WriteAll(fd, bytes);
        // Saved before close, which may change errno.
        const int err = errno;
        ::close(fd);
        return ok || fail("write failed", err);
    }
    // A name of its own beside the target, made by mkstemp: never someone else's file or link.
    std::string temp = target.string() + ".part-XXXXXX";
    // mkostemp replaces the X's inside temp, so temp holds the real name for the rename or unlink
    // below. Being in the target's folder keeps both on one file system, which rename needs.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail("cannot create a file beside it", errno);
    // The bytes are synced before the rename, so that after a crash the target's name does not
    // stand for data that never reached the disk.
    bool ok = ::fchmod(fd, 0600) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int err = errno;
    // close comes first in the condition so that the descriptor is released even when an earlier
    // step failed.
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return fail("write failed", err);
    }
    return true;
}

std::vector<fs::path> SortedFiles(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return files;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == extension) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadTextFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<TextFile> ReadJsonFiles(const std::string& directory, std::uintmax_t maxBytes) {
    std::vector<TextFile> out;
    for (const auto& f : SortedFiles(directory, ".json")) {
        TextFile file{f.stem().string(), f.filename().string(), {}, {}};
        std::error_code ec;
        // The size is asked for before any reading, so an oversized file costs no memory; one of
        // exactly maxBytes is still read.
        const auto size = fs::file_size(f, ec);
        if (ec)
            file.refused = "cannot read: " + ec.message();
        else if (size > maxBytes)
            file.refused = "larger than " + std::to_string(maxBytes) + " bytes";
        else
            file.text = ReadTextFile(f);
        out.push_back(std::move(file));
    }
    return out;
}

}  // namespace engine
