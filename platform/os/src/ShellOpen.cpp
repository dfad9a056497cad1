/*
 * Checks an address or a file path, then passes it as a URL to the installed opener or, with none,
 * to QDesktopServices. A refused request is logged and gives false without reaching the opener.
 */
#include "os/ShellOpen.h"

#include "yr_core/R_System.h"

#include <QDesktopServices>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <strings.h>

namespace fs = std::filesystem;

namespace {

bool desktopOpen(const std::string& url)
{
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

ShellOpener g_opener = nullptr;

bool open(const std::string& url)
{
    return g_opener ? g_opener(url) : desktopOpen(url);
}

}  // namespace

ShellOpener setShellOpener(ShellOpener opener)
{
    ShellOpener before = g_opener;
    g_opener = opener;
    return before;
}

bool shellOpenAddress(const std::string& address)
{
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) {
        Sys->verbose("Not opened (not an http or https address): %s\n", address.c_str());
        return false;
    }
    return open(address);
}

bool shellOpenFile(const std::string& path, const std::string& folder, const std::vector<std::string>& extensions)
{
    std::error_code error;
    const fs::path file = fs::canonical(path, error);
    // Both paths are resolved, so that the comparison below sees where links and ".." really lead.
    // If the first call fails, the second is skipped and the error stays set.
    const fs::path root = error ? fs::path() : fs::canonical(folder, error);
    const auto extensionListed = [&] {
        const std::string extension = file.extension().string();
        return std::any_of(extensions.begin(), extensions.end(),
                           [&](const std::string& e) { return strcasecmp(e.c_str(), extension.c_str()) == 0; });
    };
    const auto inside = [&] {
        // Compares whole path components: /docs does not match the start of /docs2/a.htm, while
        // /docs/sub/a.htm counts as inside.
        const auto mismatch = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
        return mismatch.first == root.end();
    };
    if (error || !fs::is_regular_file(file, error) || !extensionListed() || !inside()) {
        Sys->verbose("Not opened (not a listed file of %s): %s\n", folder.c_str(), path.c_str());
        return false;
    }
    return open(QUrl::fromLocalFile(QString::fromStdString(file.string())).toString().toStdString());
}
