#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

struct WriteResult {
    bool ok = false;
    std::string reason;  // the system's text for the cause, GBK; empty when ok
};

// Replaces a file whole: a temporary file with a unique name in the target's
// folder gets all the bytes, is synced and is renamed over the target, so a
// failure at any point (a full disk, a kill) leaves the earlier file as it was.
//
// - Mode: an existing target keeps its own; a new one gets `mode`, or, without
//   it, what a newly created file gets (0666 less the umask).
// - Symbolic link: the link is followed (link after link) and the file it
//   finally names is replaced, or created when it is missing; the link stays.
// - A target without any write permission bit, or one the system will not
//   let this process write, is left alone and the write fails (also for the
//   superuser, whom the system would let through).
// - A target that exists but is no regular file is not replaced: a directory
//   fails, anything else (a device, a pipe) gets the bytes written into it.
// - Temporary files that a killed write left behind for this target are
//   removed by the next write to it; those of a write still running are not.
WriteResult replace_file(const std::filesystem::path& target, std::string_view bytes,
                         std::optional<std::filesystem::perms> mode = std::nullopt);

// The system's text for an error number, GBK.
std::string system_error_text(int error);

}  // namespace qm
