#pragma once
// The file-system sync of staged writes, made to fail for a test.

#include <cerrno>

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

}  // namespace pallix::test
