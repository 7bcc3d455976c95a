/*
 * Keeps the promotion's state in two places: name, link, display count and click flag as keys in
 * the save store, the picture as a file in the data folder. The functions hold no state of their
 * own, so each call reads the store or the disk afresh.
 */
#include "platform/promo/PromoStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/core/Runtime.h"
#include "platform/promo/PromoDescriptor.h"
#include "platform/promo/PromoKeys.h"
#include "platform/store/SaveStore.h"

namespace engine {

void PromoStore::SaveDescriptor(SaveStore& prefs, const PromoDescriptor& descriptor) {
    // Compared before the name is overwritten below, or a change could not be noticed. With no
    // name saved yet, count and flag are left as they are.
    if (prefs.HasKey(PROMO_KEY_GAME_NAME) && prefs.GetString(PROMO_KEY_GAME_NAME) != descriptor.gameName) {
        prefs.SetInt(PROMO_KEY_GAME_EXTRIES, 0);
        prefs.SetInt(PROMO_KEY_PROMO_CLICKED, 0);
    }
    prefs.SetString(PROMO_KEY_GAME_NAME, descriptor.gameName);
    prefs.SetString(PROMO_KEY_GAME_URL, descriptor.storeLink);
}

bool PromoStore::HasLink(SaveStore& prefs) {
    return prefs.HasKey(PROMO_KEY_GAME_URL) && !prefs.GetString(PROMO_KEY_GAME_URL).empty();
}

int PromoStore::Displays(SaveStore& prefs) {
    return prefs.GetInt(PROMO_KEY_GAME_EXTRIES);
}

void PromoStore::AddDisplay(SaveStore& prefs) {
    // A missing key counts as no displays, so the first call stores 1.
    prefs.SetInt(PROMO_KEY_GAME_EXTRIES, prefs.HasKey(PROMO_KEY_GAME_EXTRIES) ? Displays(prefs) + 1 : 1);
}

bool PromoStore::Clicked(SaveStore& prefs) {
    return prefs.GetInt(PROMO_KEY_PROMO_CLICKED) == 1;
}

std::string PromoStore::ImagePath(const Runtime& runtime) {
    const std::string dir = runtime.Setting("dataDir");
    return dir.empty() ? std::string() : (std::filesystem::path(dir) / PROMO_IMAGE_FILE).string();
}

bool PromoStore::HasImage(const Runtime& runtime) {
    const std::string path = ImagePath(runtime);
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing; a directory of
    // that name does not count either.
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

bool PromoStore::StoreImage(const Runtime& runtime, const std::string& png, std::string& error) {
    const std::string path = ImagePath(runtime);
    if (path.empty()) {
        error = "no data folder for the promotion image";
        return false;
    }
    const std::string temp = path + ".part";
    // O_TRUNC drops what an interrupted earlier write left, and O_NOFOLLOW makes the open fail if
    // the temporary name is a symbolic link.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = "cannot write " + temp + ": " + std::strerror(errno);
        return false;
    }
    std::size_t written = 0;
    while (written < png.size()) {
        ssize_t n = ::write(fd, png.data() + written, png.size() - written);
        // A signal may interrupt the write before any byte is taken; the same range is then tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    // The data is synced before the rename, so the final name is not given to bytes still waiting
    // to reach the disk.
    const bool ok = written == png.size() && ::fsync(fd) == 0;
    // Taken now because close may overwrite errno.
    const int saved = errno;
    ::close(fd);
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot store " + path + ": " + std::strerror(ok ? errno : saved);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::string PromoStore::LastPathSegment(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    const std::size_t scheme = path.find("://");
    // The search starts after "://", so the host is not mistaken for a file name; a URL without a
    // path gives an empty result, as does one ending in a slash.
    const std::size_t pathStart = path.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (pathStart == std::string::npos) return {};
    return path.substr(path.rfind('/') + 1);
}

}  // namespace engine
