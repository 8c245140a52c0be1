#pragma once
// The file-system syncs of staged writes and of whole-file writes, made to
// fail for a test.

#include <cerrno>
#include <filesystem>

#include "platform/FileSystem.h"
#include "platform/StagedWrites.h"

namespace pallix::test {

// From now on the sync call fails with an I/O error at its `failing`-th
// call (a commit's first sync covers its contents, its second its
// renames); 0: never. FileSystemSync::SetSyncCall(nullptr) ends it.
inline void FailSyncAt(int failing) {
    FileSystemSync::SetSyncCall([failing, calls = 0](int) mutable {
        if (++calls != failing) return 0;
        errno = EIO;
        return -1;
    });
}

// From now on the sync of `folder` after a file was renamed into it (a
// whole-file write's last step) fails with an I/O error.
// SetFolderSyncCall(nullptr) ends it.
inline void FailFolderSync(const std::filesystem::path& folder) {
    SetFolderSyncCall([folder = folder.lexically_normal()](int, const std::filesystem::path& synced) {
        if (synced.lexically_normal() != folder) return 0;
        errno = EIO;
        return -1;
    });
}

}  // namespace pallix::test
